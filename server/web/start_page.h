// The start page: texts in the browser's language, the program selector that
// the white list allows, the viewport size.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace qe {

// Fills in the start page `page` for language `language`; its new length.
size_t httpd_send_page(std::string& page, const char* language);

// `text` escaped for HTML text and attribute values.
std::string html_escape(std::string_view text);
// `text` escaped for the inside of a JavaScript string in double quotes that
// stands in a script element.
std::string js_escape(std::string_view text);

}  // namespace qe
