// A real server that records, before its own handlers run, every property
// block a client sends to an object (command 128, kind 8), every caption it
// sets (command 191), every message box (160), the arguments of the
// object-size, attribute and font calls (130, 156, 44) and the sizes of the
// window descriptions it writes (76): one line each in the file named by
// QE_RECORD_FILE.
//   props <tree> <object> NAME=value ...
//   caption <tree> <object> <text>
//   dialog <text>
//   call <command> <argument> ...
//   title <text>     (the text of object 10 of tree 0, command 52)
//   desc <tree> <width> <height>
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <map>

#include "server/core/command_table.h"
#include "server/core/dialog_commands.h"
#include "server/core/main_loop.h"
#include "server/core/server.h"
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

inline std::map<int32_t, Handler>& recorded_call_handlers() {
  static std::map<int32_t, Handler> h;
  return h;
}

inline int32_t record_call(Call& c) {
  std::string line = "call " + std::to_string(c.command);
  for (int i = 0; i < 7; ++i) line += " " + std::to_string(c.arg[i]);
  record_line(line);
  return recorded_call_handlers()[c.command](c);
}

// The box's text comes in the request's bulk phase: taken here, then the box drawn.
inline int32_t record_dialog(Call& c) {
  std::u16string text;
  const bool whole = receive_chunked_phase(true, [&](const uint8_t* chunk, int32_t items, size_t room) {
    if (items < 0 || size_t(items) * 2 > room) return false;
    const size_t at = text.size();
    text.resize(at + size_t(items));
    std::memcpy(text.data() + at, chunk, size_t(items) * 2);
    return true;
  });
  if (!whole) return -1;
  text = text.c_str();
  std::string narrow;
  for (char16_t u : text) narrow.push_back(u == '\n' ? '|' : u < 0x80 ? char(u) : '?');
  record_line("dialog " + narrow);
  return draw_dialogbox(text.c_str(), c.arg[1], c.arg[2], c.arg[3], c.arg[4], u"", c.task, 0, c.arg[9]);
}

inline Handler& recorded_text_handler() {
  static Handler h = nullptr;
  return h;
}

inline int32_t record_title(Call& c) {
  std::u16string text;
  if (c.arg[0] == 0 && c.arg[1] == 10 && c.arg[2] != 0 && client_wide(c, c.arg[2], &text)) {
    std::string narrow;
    for (char16_t u : text) narrow.push_back(u < 0x80 ? char(u) : '?');
    record_line("title " + narrow);
  }
  return recorded_text_handler()(c);
}

inline Handler& recorded_desc_handler() {
  static Handler h = nullptr;
  return h;
}

inline int32_t record_desc(Call& c) {
  const auto* d = static_cast<const Object*>(c.resolve(c.arg[1] == -1 ? c.arg[2] : 0, sizeof(Object)));
  if (d)
    record_line("desc " + std::to_string(c.arg[0]) + " " + std::to_string(d->width) + " " + std::to_string(d->height));
  return recorded_desc_handler()(c);
}

inline void install_recorders() {
  recorded_desc_handler() = set_command_handler(76, record_desc);
  recorded_text_handler() = set_command_handler(52, record_title);
  recorded_bitmap_handler() = set_command_handler(128, record_properties);
  recorded_caption_handler() = set_command_handler(191, record_caption);
  set_command_handler(160, record_dialog);
  for (int32_t command : {130, 156, 44}) recorded_call_handlers()[command] = set_command_handler(command, record_call);
}

// Runs a recording server (never returns), with the API protocol on when `proto`.
// `screen` ("-vga=240x320") sizes the display in memory.
[[noreturn]] inline void run_recording_server(bool proto, const char* screen = nullptr) {
  main_loop_hooks().poll_input = [] {
    static bool built = false;
    if (!built) {
      built = true;
      install_recorders();
    }
    return 0;
  };
  static char name[] = "Sarvint9", noinfo[] = "-noinfo", trace[] = "-proto";
  static std::string size;
  size = screen ? screen : "";
  char* args[5] = {name, noinfo, nullptr, nullptr, nullptr};
  int n = 2;
  if (proto) args[n++] = trace;
  if (screen) args[n++] = size.data();
  server_main(n, args);
}

// The values of one recorded property line, by name; -1 for a name not there.
inline int recorded_value(const std::string& line, const std::string& name) {
  const size_t at = line.find(" " + name + "=");
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + name.size() + 2);
}

}  // namespace qe::test
