// A real server that records, before its own handlers run, every property
// block a client sends to an object (command 128, kind 8) and every caption it
// sets (command 191): one line each in the file named by QE_RECORD_FILE.
//   props <tree> <object> NAME=value ...
//   caption <tree> <object> <text>
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/core/command_table.h"
#include "server/objects/client_args.h"
#include "server/objects/image_setters.h"
#include "server/objects/task_registration.h"
#include "tests/server/objects/fixture_server.h"

namespace qe::test {

inline Handler& recorded_caption_handler() {
  static Handler h = nullptr;
  return h;
}
inline Handler& recorded_bitmap_handler() {
  static Handler h = nullptr;
  return h;
}

inline void record_line(const std::string& line) {
  const char* path = std::getenv("QE_RECORD_FILE");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fputs((line + "\n").c_str(), f);
    std::fclose(f);
  }
}

inline int32_t record_properties(Call& c) {
  const int32_t kind = c.arg[2], size = c.arg[4];
  const bool plain = kind != -1 && (kind & 0xff) == 8 && !(kind & (kBitmapSharedKind | kBitmapServerPointer)) &&
                     size > 0 && size < (1 << 20);
  if (!plain) return recorded_bitmap_handler()(c);
  std::vector<uint8_t> block(static_cast<size_t>(size));
  if (!receive_bulk_data(block.data(), size, 1)) return -1;
  std::string line = "props " + std::to_string(c.arg[0]) + " " + std::to_string(c.arg[1]);
  for (size_t at = 0; at + 44 <= block.size();) {
    char name[37] = {};
    std::memcpy(name, block.data() + at, 36);
    int32_t length = 0, value = 0;
    std::memcpy(&length, block.data() + at + 40, 4);
    if (length < 0 || at + 44 + size_t(length) > block.size()) break;
    if (length >= 4) std::memcpy(&value, block.data() + at + 44, 4);
    line += " " + std::string(name) + "=" + std::to_string(value);
    at += 44 + size_t(length);
  }
  record_line(line);
  // The server's own handling of the same bytes.
  return set_bitmap(c.arg[0], c.arg[1], kind, block.data(), size);
}

inline int32_t record_caption(Call& c) {
  std::u16string text;
  if (c.arg[2] != 0 && client_wide(c, c.arg[2], &text)) {
    std::string narrow;
    for (char16_t u : text) narrow.push_back(u < 0x80 ? char(u) : '?');
    record_line("caption " + std::to_string(c.arg[0]) + " " + std::to_string(c.arg[1]) + " " + narrow);
  }
  return recorded_caption_handler()(c);
}

inline void install_recorders() {
  recorded_bitmap_handler() = set_command_handler(128, record_properties);
  recorded_caption_handler() = set_command_handler(191, record_caption);
}

// The values of one recorded property line, by name; -1 for a name not there.
inline int recorded_value(const std::string& line, const std::string& name) {
  const size_t at = line.find(" " + name + "=");
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + name.size() + 2);
}

}  // namespace qe::test
