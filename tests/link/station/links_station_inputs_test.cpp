// Crafted link input through the station fuzz harness's entry, in every
// build: records of every command number whose fields claim more than the
// frame holds, cut at several places, and bulk records of every kind, in both
// byte orders. Nothing may crash, hang or read out of bounds (the sanitizer
// builds check the last).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "link/frames/command_layouts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

Bytes w32(uint32_t v, bool other) {
  if (other) v = __builtin_bswap32(v);
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// Fields that lie: huge and negative counts, -1 words, element records of
// the texted kinds, a text without its terminator at the end.
Bytes lying_fields(bool other) {
  Bytes b;
  for (uint32_t v : {0x7fffffffu, 2u, 0xffffffffu, 0x80000000u, 3u, 1u, 0x10000u, 5u}) append(b, w32(v, other));
  for (uint8_t kind : {6, 10, 29, 37, 25})
    append(b, {kind, 0, 0, 0, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f});
  append(b, {'a', 0, 'b', 0, 'c'});
  return b;
}

TEST(StationInputs, RecordsOfEveryCommandStayInTheirFrame) {
  for (const bool other : {false, true}) {
    const Bytes fields = lying_fields(other);
    for (uint32_t command = 0; command <= 255; ++command) {
      for (const size_t cut : {size_t(0), size_t(1), size_t(6), size_t(33), fields.size()}) {
        SCOPED_TRACE(testing::Message() << "command " << command << ", " << cut << " bytes" << (other ? ", swapped" : ""));
        Bytes in{uint8_t(other ? 1 : 0)};
        append(in, w32(command, other));
        in.insert(in.end(), fields.begin(), fields.begin() + long(cut));
        EXPECT_EQ(LLVMFuzzerTestOneInput(in.data(), in.size()), 0);
      }
    }
  }
}

TEST(StationInputs, BulkRecordsOfEveryKind) {
  for (const bool other : {false, true}) {
    for (uint8_t kind = 0; kind < 6; ++kind) {
      SCOPED_TRACE(testing::Message() << "kind " << int(kind) << (other ? ", swapped" : ""));
      // A record claiming more than it holds with the more flag set, then
      // one cut inside its count word.
      Bytes in{uint8_t(2 | (other ? 1 : 0)), kind, 0, 0, 0};
      append(in, w32(9, other));
      append(in, w32(0x7fffffff, other));
      append(in, w32(1, other));
      append(in, lying_fields(other));
      EXPECT_EQ(LLVMFuzzerTestOneInput(in.data(), in.size()), 0);
      in.resize(10);
      EXPECT_EQ(LLVMFuzzerTestOneInput(in.data(), in.size()), 0);
    }
  }
}

// A record of each command as its row lays it out, with counts far past
// what follows, and the offsets where each field ends.
struct Laid {
  Bytes bytes;
  std::vector<size_t> ends;
};

Laid laid_out(uint32_t command, bool other) {
  using qe::link::FieldKind;
  Laid r;
  append(r.bytes, w32(command, other));
  r.ends.push_back(r.bytes.size());
  const qe::link::CommandLayout* row = qe::link::command_layout(int32_t(command));
  const bool fields = row && !row->all_slots;
  for (int k = 0; k < (fields ? 14 : 12); ++k) {
    const FieldKind kind = fields ? row->request[k].kind : FieldKind::kI32;
    if (kind == FieldKind::kEnd) break;
    switch (kind) {
      case FieldKind::kI16: append(r.bytes, {0xff, 0x7f}); break;
      case FieldKind::kI8: r.bytes.push_back(0x7f); break;
      case FieldKind::kText8: append(r.bytes, {'a', 'b', 0}); break;
      case FieldKind::kText16:
      case FieldKind::kText16Null: append(r.bytes, {'a', 0, 'b', 0, 0, 0}); break;
      case FieldKind::kBytes:
      case FieldKind::kBytesOrI32: append(r.bytes, Bytes(10, 0x41)); break;
      default: append(r.bytes, w32(k % 3 == 0 ? 100000u : k % 3 == 1 ? 0xffffffffu : 3u, other)); break;
    }
    r.ends.push_back(r.bytes.size());
  }
  // Whatever a special reader takes beyond its row: counted entries,
  // pixel records, a cursor shape.
  append(r.bytes, lying_fields(other));
  r.ends.push_back(r.bytes.size());
  return r;
}

// Every command's record cut behind each of its fields: the station answers
// or ends through its own paths, and its readers stay inside the frame.
TEST(StationInputs, RecordsCutAtEveryField) {
  for (const bool other : {false, true}) {
    for (uint32_t command = 1; command <= 255; ++command) {
      const Laid r = laid_out(command, other);
      for (const size_t cut : r.ends) {
        SCOPED_TRACE(testing::Message() << "command " << command << ", " << cut << " bytes" << (other ? ", swapped" : ""));
        Bytes in{uint8_t(other ? 1 : 0)};
        in.insert(in.end(), r.bytes.begin(), r.bytes.begin() + long(cut));
        EXPECT_EQ(LLVMFuzzerTestOneInput(in.data(), in.size()), 0);
      }
    }
  }
}

}  // namespace
