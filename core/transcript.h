// What a stage prints: lines of the run's transcript, added to the console text that the run writes in one piece.
#pragma once

#include <string>
#include <string_view>

namespace dwg2sld {

class Transcript {
 public:
  explicit Transcript(std::string& text) : text_(text) {}
  void Print(std::string_view text) { text_.append(text); }

 private:
  std::string& text_;
};

}  // namespace dwg2sld
