// Text-list contents and their marks, cells and elements: the typed entry
// points for callers inside the server.
#pragma once
#include <cstdint>

#include "server/objects/object.h"

namespace qe {

// A list keeps at most this many lines.
inline constexpr int32_t kMostListLines = 32768;

// Lines from a bulk text (LF, CR or CR LF end a line) into lines[*index]
// onwards, at most `n` (the rest of the text is taken and dropped); each old
// entry is freed. `text` null takes the text from the current request's
// chunks. *index ends behind the last stored line; *widest grows to the
// widest line in pixels of the current font. false when a chunk did not come
// (the lines that came are kept).
bool store_list_texts(char16_t** lines, int32_t* index, int32_t n, const char16_t* text, int32_t* widest);

// What set_list takes the lines from.
struct ListSource {
  const char16_t* const* array = nullptr;  // `count` strings in server memory; a null entry ends them
  int32_t count = 0;                       // -1: a bulk text of `text_lines` lines
  const char16_t* text = nullptr;          // the bulk text; null: the request's chunks
  int32_t text_lines = 0;
};
// The caption or "first shown, current" text of a set_list call.
struct ListText {
  bool given = false;  // false: leave the caption as it is
  const char16_t* text = nullptr;
};
// Replaces, inserts (20), overwrites (21) or deletes (22) lines of a text list,
// or fills its cell tables (10..15); 0 or -1 with the error word set.
int32_t set_list(obj_rec* list, const ListSource& lines, int32_t position, ListText text, int32_t mode);

// Field n (0 the first) of a tab-separated text replaced by `field`; a text
// with fewer fields is padded with tabs. The old text is freed; a new block,
// or the old text when there is no memory.
char16_t* replace_tab_field(char16_t* text, int32_t n, const char16_t* field);
// The same for column `column` of line `line` of a list.
void replace_tab_field(obj_rec* list, int32_t line, int32_t column, const char16_t* text);

// One selection bit of a list line or element; the value, also when the line
// is out of range (error word set).
int32_t set_marke(obj_rec* obj, int32_t line, int32_t on);

}  // namespace qe
