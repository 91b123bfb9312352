// The slide file: written through a temporary file beside its name (or straight into a special file), stamped
// through its handle, and renamed into place.
#pragma once

#include "core/conversion_context.h"
#include "core/error.h"
#include "core/slide_sink.h"

namespace dwg2sld {

// The slide file of the run, named SlideName; its state is the context's SlideOutput.
class SlideFile final : public SlideSink {
 public:
  explicit SlideFile(ConversionContext& context) : context_(context) {}

  Error Begin(Location where) override;
  Error Write(const std::uint8_t* data, std::size_t size, Location where) override;
  // Stamps a slide written through a temporary file before it is renamed, so that it appears under its name
  // complete and stamped, and no other run's slide that takes the name later can get this run's stamp.
  Error Commit(Location where) override;

 private:
  ConversionContext& context_;
};

}  // namespace dwg2sld
