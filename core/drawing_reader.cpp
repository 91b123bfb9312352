// The drawing opened for reading: every read and seek of it, each checked at a known place.
#include "core/drawing_reader.h"

namespace dwg2sld {

Error OpenDrawing(Platform& platform, DrawingReader& drawing, const std::string& name, Location openStep,
                  Location sizeStep) {
  drawing = DrawingReader{};
  DWG2SLD_TRY(CheckedOperation(platform.OpenRead(name, &drawing.File, /*readAhead=*/true), openStep));
  return CheckedOperation(platform.Size(drawing.File, &drawing.Size), sizeStep);
}

Error CloseDrawing(Platform& platform, DrawingReader& drawing, Location where) {
  const FileHandle file = drawing.File;
  drawing.File = kNoFile;
  return CheckedOperation(platform.Close(file), where);
}

Error SeekDrawing(Platform& platform, DrawingReader& drawing, std::int64_t offset, Location where) {
  if (offset < 0) {
    // No file offset lies before the start: the position is kept there, and the next read comes up short.
    drawing.Position = offset;
    return kOk;
  }
  DWG2SLD_TRY(CheckedOperation(platform.Seek(drawing.File, offset), where));
  drawing.Position = offset;
  return kOk;
}

Error ReadDrawing(Platform& platform, DrawingReader& drawing, std::uint8_t* data, std::size_t size, Location where) {
  if (drawing.Position < 0) return CheckedOperation(size == 0 ? kErrorNone : kErrorShortRead, where);
  DWG2SLD_TRY(CheckedOperation(platform.Read(drawing.File, data, size), where));
  drawing.Position += static_cast<std::int64_t>(size);
  return kOk;
}

}  // namespace dwg2sld
