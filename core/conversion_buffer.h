// A block of working memory from the platform, given back when it goes out of scope.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace dwg2sld {

// A buffer of the conversion, given back to the platform when it goes out of scope.
class ConversionBuffer {
 public:
  explicit ConversionBuffer(Platform& platform) : platform_(platform) {}
  ConversionBuffer(const ConversionBuffer&) = delete;
  ConversionBuffer& operator=(const ConversionBuffer&) = delete;
  ~ConversionBuffer() { Release(); }

  // One byte at least, so that an empty buffer is not mistaken for exhausted memory.
  std::uint8_t* Allocate(std::size_t size) {
    block_ = static_cast<std::uint8_t*>(platform_.Allocate(size == 0 ? 1 : size));
    return block_;
  }
  // Allocate, every byte 0.
  std::uint8_t* AllocateZeroed(std::size_t size) {
    block_ = static_cast<std::uint8_t*>(platform_.AllocateZeroed(size == 0 ? 1 : size));
    return block_;
  }
  void Release() {
    if (block_ != nullptr) platform_.Release(block_);
    block_ = nullptr;
  }

 private:
  Platform& platform_;
  std::uint8_t* block_ = nullptr;
};

}  // namespace dwg2sld
