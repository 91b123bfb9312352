// Bounded reads of the drawing.
#include "drawing/drawing_reader.h"

namespace dwg2sld {

Error SeekDrawing(ConversionContext& context, std::int64_t offset, Location where) {
  context.DrawingPastEnd = offset < 0;
  if (context.DrawingPastEnd) return kOk;
  return CheckedOperation(context.System.Seek(context.DrawingFile, offset), where);
}

Error ReadDrawing(ConversionContext& context, std::uint8_t* data, std::size_t size, Location where) {
  if (context.DrawingPastEnd) return CheckedOperation(size == 0 ? kErrorNone : kErrorShortRead, where);
  return CheckedOperation(context.System.Read(context.DrawingFile, data, size), where);
}

}  // namespace dwg2sld
