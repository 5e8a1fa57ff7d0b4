// Text as other X clients exchange it: UTF-8 and Latin-1 to and from our
// UTF-16. What arrives from another client is outside input, so decoding is
// strict.
#pragma once
#include <string>
#include <string_view>

namespace qe::platform {

// A lone surrogate becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view s);
// Each ill-formed sequence (a stray or missing continuation byte, an overlong
// form, a surrogate, a value above U+10FFFF) becomes one U+FFFD.
std::u16string utf16_from_utf8(std::string_view s);
// Latin-1: characters it cannot hold become '?'.
std::string latin1_from_utf16(std::u16string_view s);
std::u16string utf16_from_latin1(std::string_view s);

}  // namespace qe::platform
