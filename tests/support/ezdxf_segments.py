#!/usr/bin/python3
# The second reader of DXF drawings: ezdxf's drawing add-on draws each model space and this records its lines.
"""Draws the model space of each DXF file with ezdxf's drawing add-on and writes the straight segments it hands the
backend, in world coordinates (X, Y; Z dropped), to OUT_FOLDER/<n>.txt for the n-th file (from 0): one line
"x1 y1 x2 y2" a segment, a point as a segment of length 0, curves flattened to within 1/20000 of the drawing's
larger side, filled polygons as their outlines. Text is not drawn (fonts differ), nor are the kinds a slide is not
drawn from (XLINE, RAY, IMAGE, ...); line types are ignored and polylines drawn without their widths. A file that
ezdxf cannot read gets one line "error: why". Usage: ezdxf_segments.py OUT_FOLDER FILE.dxf...
"""

import logging
import math
import os
import sys

import ezdxf
from ezdxf import bbox, recover
from ezdxf.addons.drawing import Frontend, RenderContext
from ezdxf.addons.drawing.backend import Backend
from ezdxf.addons.drawing.config import Configuration, HatchPolicy, LinePolicy, ProxyGraphicPolicy

# The kinds whose lines are recorded (the parts of a block reference or a dimension are recorded by their own kind).
DRAWN = {"LINE", "POINT", "CIRCLE", "ARC", "ELLIPSE", "LWPOLYLINE", "POLYLINE", "SPLINE", "SOLID", "TRACE",
         "3DFACE", "HATCH"}


class SegmentRecorder(Backend):
    def __init__(self):
        super().__init__()
        self.segments = []

    def _recording(self):
        entity = self.current_entity
        return entity is not None and entity.dxftype() in DRAWN

    def _add(self, a, b):
        self.segments.append((a.x, a.y, b.x, b.y))

    def _polyline(self, points, close):
        points = list(points)
        if not points or not self._recording():
            return
        if len(points) == 1:
            self._add(points[0], points[0])
        for a, b in zip(points, points[1:]):
            self._add(a, b)
        if close and len(points) > 2:
            self._add(points[-1], points[0])

    def set_background(self, color):
        pass

    def draw_point(self, pos, properties):
        if self._recording():
            self._add(pos, pos)

    def draw_line(self, start, end, properties):
        if self._recording():
            self._add(start, end)

    def draw_path(self, path, properties):
        if len(path):
            self._polyline(path.flattening(distance=self.config.max_flattening_distance), False)

    def draw_filled_paths(self, paths, holes, properties):
        for path in list(paths) + list(holes):
            self.draw_path(path, properties)

    def draw_filled_polygon(self, points, properties):
        self._polyline(points, True)

    def draw_text(self, text, transform, properties, cap_height):
        pass

    def get_font_measurements(self, cap_height, font=None):
        from ezdxf.tools.fonts import FontMeasurements

        return FontMeasurements(baseline=0, cap_height=cap_height, x_height=cap_height / 2, descender_height=0)

    def get_text_line_width(self, text, cap_height, font=None):
        return len(text) * cap_height

    def clear(self):
        self.segments = []


def as_in_plan(document):
    """Polylines drawn along their centre lines, as a slide draws them (ezdxf would draw a wide one as a band), and an
    ellipse whose parameters span a whole turn written as 0 to 2 pi (through a block reference ezdxf takes an end of
    6.28318530718, just past 2 pi, as 4e-13, and draws nothing of the ellipse)."""
    for entity in list(document.entitydb.values()):
        kind = entity.dxftype()
        if kind == "ELLIPSE":
            span = entity.dxf.end_param - entity.dxf.start_param
            if abs(span - math.tau) < 1e-9:
                entity.dxf.start_param, entity.dxf.end_param = 0.0, math.tau
        elif kind == "LWPOLYLINE":
            entity.dxf.const_width = 0
            points = [(x, y, 0, 0, b) for x, y, _, _, b in entity.get_points("xyseb")]
            entity.set_points(points, format="xyseb")
        elif kind == "POLYLINE":
            entity.dxf.default_start_width = 0
            entity.dxf.default_end_width = 0
        elif kind == "VERTEX":
            entity.dxf.start_width = 0
            entity.dxf.end_width = 0


def segments_of(path):
    try:
        document, _ = recover.readfile(path)
    except (IOError, ezdxf.DXFStructureError) as error:
        return None, str(error)
    as_in_plan(document)
    model = document.modelspace()
    box = bbox.extents(model)
    size = max(box.size.x, box.size.y) if box.has_data else 1.0
    config = Configuration.defaults().with_changes(
        line_policy=LinePolicy.SOLID,
        hatch_policy=HatchPolicy.SHOW_OUTLINE,
        proxy_graphic_policy=ProxyGraphicPolicy.IGNORE,
        pdsize=1,
        pdmode=0,
        show_defpoints=True,
        max_flattening_distance=(size / 20000) or 1e-9,
    )
    recorder = SegmentRecorder()
    Frontend(RenderContext(document), recorder, config=config).draw_layout(model, finalize=True)
    return recorder.segments, None


def main():
    # Fonts are looked up for the text, which is not drawn: their misses are no news.
    logging.getLogger("matplotlib.font_manager").setLevel(logging.ERROR)
    if len(sys.argv) < 3:
        sys.exit("usage: ezdxf_segments.py OUT_FOLDER FILE.dxf...")
    folder = sys.argv[1]
    for index, path in enumerate(sys.argv[2:]):
        try:
            segments, error = segments_of(path)
        except Exception as failure:  # the second reader's own faults are reported, not fatal to the others
            segments, error = None, "%s: %s" % (type(failure).__name__, failure)
        with open(os.path.join(folder, "%d.txt" % index), "w") as out:
            if segments is None:
                out.write("error: %s\n" % " ".join(error.split()))
                continue
            for x1, y1, x2, y2 in segments:
                out.write("%r %r %r %r\n" % (x1, y1, x2, y2))


if __name__ == "__main__":
    main()
