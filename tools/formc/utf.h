// UTF-8 and UTF-16 of the form's texts.
#pragma once
#include <string>

namespace qe::formc {

// Both expect valid input (the description is checked when read).
std::u16string utf16(const std::string& s);
std::string utf8(const std::u16string& s);

}  // namespace qe::formc
