// Lines of a text list taken from one LF-separated text.
#pragma once
#include <cstdint>

namespace qe {

// Stores up to n lines into lines[*index ..] (the old strings freed), *index
// ending after the last stored line. `text` is a whole text the server holds
// (`length` units); null takes the lines from the current request's chunks,
// starting with the one in its buffer now. LF, CR and CR LF end a line; a
// line split between chunks arrives whole; lines beyond n are taken and
// dropped. 1, or -1 when a chunk did not come (the lines so far are kept).
int32_t store_list_texts(char16_t** lines, int32_t* index, const char16_t* text, int32_t length, int32_t n);

}  // namespace qe
