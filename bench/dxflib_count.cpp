// The benchmark peer of the entity drawing: QCAD's DXF parser (dxflib) reads a DXF file and only counts its
// entities by kind. Usage: dxflib_count DRAWING.dxf
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Counts what the parser hands over, by kind; a polyline's vertices, a spline's points and a hatch's loops and
// edges are parts of their entity and counted apart.
class Counter final : public DL_CreationAdapter {
 public:
  void addPoint(const DL_PointData&) override { ++counts_["POINT"]; }
  void addLine(const DL_LineData&) override { ++counts_["LINE"]; }
  void addXLine(const DL_XLineData&) override { ++counts_["XLINE"]; }
  void addRay(const DL_RayData&) override { ++counts_["RAY"]; }
  void addArc(const DL_ArcData&) override { ++counts_["ARC"]; }
  void addCircle(const DL_CircleData&) override { ++counts_["CIRCLE"]; }
  void addEllipse(const DL_EllipseData&) override { ++counts_["ELLIPSE"]; }
  void addPolyline(const DL_PolylineData&) override { ++counts_["POLYLINE or LWPOLYLINE"]; }
  void addVertex(const DL_VertexData&) override { ++parts_["vertex"]; }
  void addSpline(const DL_SplineData&) override { ++counts_["SPLINE"]; }
  void addControlPoint(const DL_ControlPointData&) override { ++parts_["control point"]; }
  void addFitPoint(const DL_FitPointData&) override { ++parts_["fit point"]; }
  void addKnot(const DL_KnotData&) override { ++parts_["knot"]; }
  void addInsert(const DL_InsertData&) override { ++counts_["INSERT"]; }
  void addMText(const DL_MTextData&) override { ++counts_["MTEXT"]; }
  void addText(const DL_TextData&) override { ++counts_["TEXT"]; }
  void addArcAlignedText(const DL_ArcAlignedTextData&) override { ++counts_["ARCALIGNEDTEXT"]; }
  void addAttribute(const DL_AttributeData&) override { ++counts_["ATTRIB"]; }
  void addDimAlign(const DL_DimensionData&, const DL_DimAlignedData&) override { ++counts_["DIMENSION"]; }
  void addDimLinear(const DL_DimensionData&, const DL_DimLinearData&) override { ++counts_["DIMENSION"]; }
  void addDimRadial(const DL_DimensionData&, const DL_DimRadialData&) override { ++counts_["DIMENSION"]; }
  void addDimDiametric(const DL_DimensionData&, const DL_DimDiametricData&) override { ++counts_["DIMENSION"]; }
  void addDimAngular(const DL_DimensionData&, const DL_DimAngular2LData&) override { ++counts_["DIMENSION"]; }
  void addDimAngular3P(const DL_DimensionData&, const DL_DimAngular3PData&) override { ++counts_["DIMENSION"]; }
  void addDimOrdinate(const DL_DimensionData&, const DL_DimOrdinateData&) override { ++counts_["DIMENSION"]; }
  void addLeader(const DL_LeaderData&) override { ++counts_["LEADER"]; }
  void addHatch(const DL_HatchData&) override { ++counts_["HATCH"]; }
  void addHatchLoop(const DL_HatchLoopData&) override { ++parts_["hatch loop"]; }
  void addHatchEdge(const DL_HatchEdgeData&) override { ++parts_["hatch edge"]; }
  void addTrace(const DL_TraceData&) override { ++counts_["TRACE"]; }
  void add3dFace(const DL_3dFaceData&) override { ++counts_["3DFACE"]; }
  void addSolid(const DL_SolidData&) override { ++counts_["SOLID"]; }
  void addImage(const DL_ImageData&) override { ++counts_["IMAGE"]; }
  void addLayer(const DL_LayerData&) override { ++parts_["layer"]; }
  void addBlock(const DL_BlockData&) override { ++parts_["block"]; }

  void Print() const {
    long total = 0;
    for (const auto& [kind, count] : counts_) total += count;
    std::printf("%ld entities (blocks' included)", total);
    for (const auto& [kind, count] : counts_) std::printf(", %s %ld", kind.c_str(), count);
    for (const auto& [part, count] : parts_) std::printf("; %s %ld", part.c_str(), count);
    std::printf("\n");
  }

 private:
  std::map<std::string, long> counts_;
  std::map<std::string, long> parts_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dxflib_count DRAWING.dxf\n");
    return 2;
  }
  Counter counter;
  DL_Dxf dxf;
  if (!dxf.in(argv[1], &counter)) {
    std::fprintf(stderr, "dxflib_count: %s cannot be read\n", argv[1]);
    return 1;
  }
  counter.Print();
  return 0;
}
