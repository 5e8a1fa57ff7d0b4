#include "link/station/standin_links_executors.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "link/frames/command_layouts.h"
#include "link/station/links_frames.h"

namespace qe::link {
namespace {

// Commands with an executor of their own.
constexpr std::array<uint8_t, 256> executor_commands() {
  std::array<uint8_t, 256> has{};
  const int listed[] = {1,   2,   3,   6,   8,   9,  10,  12,  13,  15,  16,  17,  18,  19,  20,  23,  24,  25,
                         26,  27,  28,  29,  30,  32,  33,  34,  35,  36,  37,  38,  39,  40,  42,  44,  45,  46,
                         47,  48,  49,  50,  51,  52,  60,  61,  62,  64,  66,  67,  68,  69,  71,  72,  73,  74,
                         75,  76,  77,  81,  82,  83,  87,  88,  89,  90,  91,  92,  93,  94,  95,  96,  98,  99,
                        100, 101, 102, 103, 104, 106, 108, 109, 111, 113, 116, 117, 123, 124, 125, 127, 128, 129,
                        130, 131, 133, 135, 136, 137, 138, 139, 140, 141, 143, 144, 147, 151, 155, 156, 157, 160,
                        166, 167, 171, 172, 175, 176, 177, 178, 180, 181, 184, 186, 187, 191, 192, 193, 194, 195,
                        196};
  for (int c : listed) has[size_t(c)] = 1;
  return has;
}
constexpr std::array<uint8_t, 256> kHasExecutor = executor_commands();

// An optional text: a next word of 0 or -1 is no text.
void skip_text(bool wide) {
  const int64_t next = links_peek_u32();
  if (next == 0 || next == -1 || next == -2) {
    if (next != -2) links_get_u32();
    return;
  }
  FrameCursor& in = links().in;
  std::vector<char16_t> t16(size_t(in.left() / 2 + 1));
  std::vector<char> t8(size_t(in.left() + 1));
  if (wide)
    links_get_text16(t16.data(), long(t16.size()));
  else
    links_get_text8(t8.data(), long(t8.size()));
}

int standin() {
  LinksLink& l = links();
  const CommandLayout* row = command_layout(links_dispatch().command);
  if (!row || row->all_slots) {
    l.in.pos = l.in.length;
  } else {
    std::vector<int32_t> slots(16, 0);
    for (const LayoutField& f : row->request) {
      if (f.kind == FieldKind::kEnd) break;
      int32_t v = 0;
      switch (f.kind) {
        case FieldKind::kI16: v = links_get_u16(); break;
        case FieldKind::kI8: v = links_get_u8(); break;
        case FieldKind::kText8: skip_text(false); break;
        case FieldKind::kText16: case FieldKind::kText16Null: skip_text(true); break;
        case FieldKind::kBytes: {
          long n = f.n;
          if (f.count_slot >= 0 && size_t(f.count_slot) < slots.size()) n *= slots[size_t(f.count_slot)];
          l.in.pos += std::clamp<long>(n, 0, l.in.left());
          break;
        }
        default: v = int32_t(links_get_u32()); break;
      }
      if (f.slot >= 0 && size_t(f.slot) < slots.size()) slots[size_t(f.slot)] = v;
    }
  }
  l.result = -1;
  return 0;
}

}  // namespace

LinksExecutor standin_links_executor(int32_t command) {
  return command > 0 && command < 256 && kHasExecutor[size_t(command)] ? standin : nullptr;
}

}  // namespace qe::link
