// Writing archives in the documented calling order, hand-made archive bytes,
// and an interface that records what the format asked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "library/files/files.h"
#include "tests/support/fixtures.h"
#include "tools/QeArchive/archive.h"

namespace qe::test {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kDate = 2026 << 16 | 3 << 8 | 4;
constexpr int32_t kTime = 5 << 8 | 6;

inline ArchiveClock fixed_clock() { return {2026, 3, 4, 5, 6}; }

// One entry to write: a directory (no source) or a file.
struct Item {
  std::string name;    // the record's name
  std::string source;  // empty for a directory
};

class RecordingUi : public ArchiveUi {
 public:
  int report(ArchiveText text, const std::string& argument) override {
    reports.push_back({text, argument});
    return answer;
  }
  bool ask_password(std::string* entered) override {
    ++password_asks;
    if (passwords.empty()) return false;
    *entered = passwords.front();
    passwords.erase(passwords.begin());
    return true;
  }
  OverwriteAnswer ask_overwrite(const std::string&) override { return overwrite; }
  void print(const std::string& text) override { printed += text; }
  bool reported(ArchiveText t) const {
    for (const auto& r : reports)
      if (r.first == t) return true;
    return false;
  }
  std::vector<std::pair<ArchiveText, std::string>> reports;
  std::vector<std::string> passwords;
  int password_asks = 0;
  int answer = kAnswerOk;
  OverwriteAnswer overwrite = OverwriteAnswer::skip;
  std::string printed;
};

// Writes the archive as the archiver does: header, provisional directory,
// data, final header words and directory. The number of entries, or -1.
inline int write_archive(ArchiveSettings& s, const archive_rec& rec, const std::vector<Item>& items) {
  ArchiveWriter w;
  w.settings = &s;
  w.archive = &rec;
  archive_header h;
  long at = 0;
  const int file = archive_create(w, &h, &at, nullptr);
  if (file < 0) return -1;
  auto stat_of = [](const Item& it, int32_t* size, int32_t* mode) {
    *size = 0, *mode = 0;
    if (it.source.empty()) {
      *mode = kModeDirectory | 0x700;
      return;
    }
    qe_getstatA(it.source.c_str(), size, mode, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                nullptr);
  };
  for (const Item& it : items) {
    int32_t size, mode;
    stat_of(it, &size, &mode);
    archive_add_entry(w, it.name, size, mode, kDate, kTime, it.source.empty(), 0);
  }
  h.directory_size = int32_t(archive_directory_size(w));
  h.count = int32_t(items.size());
  qe_lseek(file, at + h.header_size, 0);
  archive_write_directory(w);
  for (const Item& it : items) {
    int32_t size, mode;
    stat_of(it, &size, &mode);
    long stored = 0;
    if (!it.source.empty()) stored = archive_store_file(w, it.source, size, &mode, -1);
    archive_add_entry(w, it.name, size, mode, kDate, kTime, it.source.empty(), int32_t(stored < 0 ? 0 : stored));
  }
  archive_write_header_start(w, at, h);
  qe_lseek(file, at + h.header_size, 0);
  archive_write_directory(w);
  qe_close(file);
  return h.count;
}

inline void put32(Bytes& b, uint32_t v, bool big = false) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (big ? 24 - 8 * i : 8 * i)));
}

// A directory record as bytes.
inline void put_record(Bytes& b, const std::string& name, int32_t size, int32_t mode, int32_t stored,
                       bool big = false, int32_t origin = 0) {
  b.insert(b.end(), name.begin(), name.end());
  b.push_back(0);
  for (int32_t v : {size, mode, kDate, kTime, origin, stored}) put32(b, uint32_t(v), big);
}

// A short-form archive of hand-made records and data.
struct HandArchive {
  Bytes directory, data;
  int count = 0;
  bool big = false;
  void dir(const std::string& name) {
    put_record(directory, name, 0, kModeDirectory | 0x700, 0, big, 1);
    ++count;
  }
  void file(const std::string& name, const Bytes& content, int32_t mode = 0x600, int32_t size = -1) {
    put_record(directory, name, size < 0 ? int32_t(content.size()) : size, mode, int32_t(content.size()), big);
    data.insert(data.end(), content.begin(), content.end());
    ++count;
  }
  Bytes bytes() const {
    Bytes b;
    for (uint32_t v : {1u, uint32_t(count), 16u, uint32_t(directory.size())}) put32(b, v, big);
    b.insert(b.end(), directory.begin(), directory.end());
    b.insert(b.end(), data.begin(), data.end());
    return b;
  }
};

inline archive_rec archive_named(const std::string& name, const std::string& password = "") {
  archive_rec r;
  r.name = name;
  r.password = password;
  return r;
}

inline Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A fake mkdatmod for PATH.
// Writes one argument a line to $QEZ_FAKE_ARGS (one file per run: the name
// gets a number), then by $QEZ_FAKE_MODE: "module" an os9 module of 64 header
// bytes around the input, "nothing" no output, "junk" an output that is no module.
inline constexpr const char* kFakeMkdatmod = R"sh(#!/bin/sh
n=0
while [ -e "$QEZ_FAKE_ARGS.$n" ]; do n=$((n + 1)); done
for a in "$@"; do printf '%s\n' "$a"; done > "$QEZ_FAKE_ARGS.$n"
case "$QEZ_FAKE_MODE" in
  nothing) exit 1 ;;
  junk) echo junk > "$2"; exit 0 ;;
esac
le() { v=$1; i=0; while [ $i -lt 4 ]; do printf "\\$(printf %03o $((v % 256)))"; v=$((v / 256)); i=$((i + 1)); done; }
zeros() { i=0; while [ $i -lt $1 ]; do printf '\000'; i=$((i + 1)); done; }
size=$(( $(wc -c < "$1") + 64 ))
{ printf '\112\374\000\000'; le $size; zeros 40; le 64; zeros 12; cat "$1"; } > "$2"
)sh";

}  // namespace qe::test
