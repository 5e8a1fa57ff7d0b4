// The API protocol of this process read back: the records of a profile saved
// with qe_save_proto, and a guard that switches the protocol on over the
// server area of an in-process fixture and hands back its text lines.
// Each test process has its own namespace for shared objects, so the trace
// area "QeTaskMgr" of one test never meets another's.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "library/trace/trace.h"
#include "server/core/api_area_server.h"
#include "server/core/server_proto.h"
#include "tests/support/fixtures.h"

namespace qe::test {

struct ProtoRecord {
  int kind, writer, byte6, count;
  std::vector<int32_t> words;  // control records
  std::u16string text;         // text lines
  uint32_t tick = 0;           // microseconds when the record was written
};

inline bool operator==(const ProtoRecord& a, const ProtoRecord& b) {
  return a.kind == b.kind && a.writer == b.writer && a.byte6 == b.byte6 && a.words == b.words && a.text == b.text;
}

inline std::ostream& operator<<(std::ostream& o, const ProtoRecord& r) {
  o << "{kind " << r.kind << ", task " << r.byte6;
  for (int32_t w : r.words) o << ", " << w;
  if (!r.text.empty()) o << ", \"" << std::string(r.text.begin(), r.text.end()) << "\"";
  return o << "}";
}

// The records of a profile saved with qe_save_proto; control records of
// three words (a count of 3 words or 12 bytes), text lines and diagnostic
// texts are decoded. Saving stops the
// trace (entry 0's mask becomes 0).
inline std::vector<ProtoRecord> saved_profile() {
  constexpr uint32_t kRecordMarker = 0xFFEEDDCC;
  auto get32 = [](const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  };
  TempDir dir;
  EXPECT_EQ(qe_save_proto(dir.file("p.api").c_str(), nullptr, 0), 1);
  std::vector<unsigned char> f = read_file(dir.file("p.api"));
  std::vector<ProtoRecord> out;
  for (size_t at = 0; at + 12 <= f.size(); ++at) {
    if (get32(&f[at]) != kRecordMarker) continue;
    ProtoRecord r{f[at + 4], f[at + 5], f[at + 6], f[at + 7], {}, {}, get32(&f[at + 8])};
    const unsigned char* payload = &f[at + 12];
    const bool whole = at + 12 + static_cast<size_t>(r.count) <= f.size();
    if (r.kind == kTraceLine && whole) {
      for (int i = 0; i + 1 < r.count; i += 2) r.text.push_back(static_cast<char16_t>(payload[i] | payload[i + 1] << 8));
    } else if (r.kind == kTraceDiagnostic && whole) {
      for (int i = 0; i < r.count && payload[i]; ++i) r.text.push_back(payload[i]);
    } else if ((r.count == 3 || r.count == 12) && at + 24 <= f.size()) {
      for (int i = 0; i < 3; ++i) r.words.push_back(static_cast<int32_t>(get32(payload + 4 * i)));
    }
    out.push_back(r);
  }
  return out;
}

// While it lives the API protocol of the attached server area is on (entry
// 0's switch and default mask, which selects object-event lines) and written
// to a fresh trace area; lines() gives the text lines written since the last
// call, as 8-bit strings (the 0x9D exit marker stays one byte).
class ProtocolLines {
 public:
  ProtocolLines() { restart(); }
  ~ProtocolLines() {
    if (task_entry* e0 = server_area().entry(0)) e0->proto_on = 0;
    trace_connect(nullptr, 0, -1);
    munload("QeTaskMgr");
  }
  ProtocolLines(const ProtocolLines&) = delete;
  ProtocolLines& operator=(const ProtocolLines&) = delete;

  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (const ProtoRecord& r : saved_profile()) {
      if (r.kind != kTraceLine) continue;
      std::string line;
      for (char16_t u : r.text) line.push_back(u < 0x100 ? char(u) : '?');
      out.push_back(line);
    }
    restart();
    return out;
  }
  // Forgets what was written so far.
  void clear() { restart(); }

 private:
  // As the server switches it on, with a fresh trace area. The trace's view
  // of the old area goes first; the connection takes the table of the server
  // area attached now (a fixture's area lives only as long as its test).
  void restart() {
    trace_connect(nullptr, 0, -1);
    auto* area = static_cast<char*>(qe_create_shared_memory("QeTaskMgr", QE_TRACE_AREA_SIZE, QE_MODULE_PLAIN_NAME));
    ASSERT_NE(area, nullptr);
    qe_fifo_init(area + 4, QE_TRACE_CAPACITY);
    task_entry* e0 = server_area().entry(0);
    ASSERT_NE(e0, nullptr);
    e0->proto_on = 13;
    e0->proto_mask = 0xFDFF;
    connect_server_protocol();
  }
};

// Whether `line` begins with `lead`.
inline bool starts_with(const std::string& line, const std::string& lead) { return line.rfind(lead, 0) == 0; }

// Whether `line` is the object-event line `text`: alone, or followed by what
// names the object (", Task=...", ", IconID=...").
inline bool is_event_line(const std::string& line, const std::string& text) {
  return line == text || starts_with(line, text + ", ");
}

// The lines of object event procedures ("...EventProc()" on entry and exit).
inline std::vector<std::string> event_proc_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines)
    if (line.find("EventProc()") != std::string::npos) out.push_back(line);
  return out;
}

// How many transparent copies the lines show made: the first "return=N" exit
// line after each "CreateTransparentCopy()" entry, with N other than -1.
inline int copies_made(const std::vector<std::string>& lines) {
  const std::string exit = "\x9dreturn=";
  int n = 0;
  bool entered = false;
  for (const std::string& line : lines) {
    if (is_event_line(line, "\x0c" "CreateTransparentCopy()")) {
      entered = true;
    } else if (entered && starts_with(line, exit)) {
      n += std::strtol(line.c_str() + exit.size(), nullptr, 10) != -1;
      entered = false;
    }
  }
  return n;
}

}  // namespace qe::test
