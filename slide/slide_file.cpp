// The slide file: a temporary file beside its name, stamped through its handle and renamed into place.
#include "slide/slide_file.h"

#include "slide/release_stamp.h"

namespace dwg2sld {

Error SlideFile::Begin(Location where) {
  return CheckedOperation(context_.System.CreateReplacement(context_.SlideName, context_.Slide.Target,
                                                            &context_.Slide.File, &context_.Slide.InPlace),
                          where);
}

Error SlideFile::Write(const std::uint8_t* data, std::size_t size, Location where) {
  return CheckedOperation(context_.System.Write(context_.Slide.File, data, size), where);
}

Error SlideFile::Commit(Location where) {
  SlideOutput& slide = context_.Slide;
  if (!slide.InPlace) StampSlideFile(context_);
  const FileHandle file = slide.File;
  slide.File = kNoFile;
  DWG2SLD_TRY(CheckedOperation(context_.System.CommitReplacement(file), where));
  slide.Stamped = !slide.InPlace;
  return kOk;
}

}  // namespace dwg2sld
