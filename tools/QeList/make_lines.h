// Colouring and counting compiler and make messages for the list.
#pragma once
#include <string>

namespace qe {

// Carried from one output line to the next during a build.
struct MakeState {
  long errors = 0;
  long warnings = 0;
  bool included_from = false;
  // The head of the last counted line; a message with the same head (the
  // same source line) is not counted again.
  std::string prefix;
};

// The inline colour control the list draws in front of a text.
std::string text_control(int attribute, int colour);
// A line in one colour (colour 0 also bold).
std::string label_line(int colour, const std::string& text);

std::string format_make_line(MakeState& state, const std::string& line);

}  // namespace qe
