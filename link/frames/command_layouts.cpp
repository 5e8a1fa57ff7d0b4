#include "link/frames/command_layouts.h"

#include <array>

namespace qe::link {

namespace {

using F = FieldKind;
using A = AnswerPlace;
using W = AnswerWhen;
using C = LayoutCodec;

constexpr LayoutField i32(int s) { return {F::kI32, int8_t(s)}; }
constexpr LayoutField bytes(int s, int n, int count_slot = -1) {
  return {F::kBytes, int8_t(s), int16_t(n), int8_t(count_slot)};
}
constexpr LayoutField i16(int s) { return {F::kI16, int8_t(s)}; }
constexpr LayoutField i8(int s) { return {F::kI8, int8_t(s)}; }
constexpr LayoutField t8(int s) { return {F::kText8, int8_t(s)}; }
constexpr LayoutField t16(int s) { return {F::kText16, int8_t(s)}; }
constexpr LayoutField t16n(int s) { return {F::kText16Null, int8_t(s)}; }
constexpr LayoutField rsc(int s) { return {F::kRsc, int8_t(s)}; }
constexpr LayoutField rid(int s) { return {F::kRscId, int8_t(s)}; }
constexpr LayoutField zero() { return {F::kZero, 0}; }
constexpr LayoutField nonzero(int s) { return {F::kNonZero, int8_t(s)}; }

constexpr AnswerField to(int s, W w = W::kAlways) { return {A::kToSlot, int8_t(s), w, 0, 0}; }
constexpr AnswerField byte_to(int s) { return {A::kByteToSlot, int8_t(s), W::kAlways, 0, 0}; }
constexpr AnswerField t16_to(int s, W w = W::kAlways) { return {A::kText16To, int8_t(s), w, 0, 0}; }
constexpr AnswerField t8_to(int s) { return {A::kText8To, int8_t(s), W::kAlways, 0, 0}; }
constexpr AnswerField bytes_to(int s, int n, int unit, W w = W::kAlways) {
  return {A::kBytesTo, int8_t(s), w, uint8_t(unit), int16_t(n)};
}
constexpr AnswerField t16_area(int at) { return {A::kText16Area, 0, W::kAlways, 0, int16_t(at)}; }
constexpr AnswerField err_to_s0() { return to(0, W::kFailed); }

// Rows in command order. Commands not here send every slot as int32.
const CommandLayout kRows[] = {
    {{1}, {}, {}, C::kNone, true},
    {{2}, {i32(0), i32(1), t16(2), i32(3)}},
    {{3}, {i16(0), i16(1), i16(4), i16(6), i32(8), i32(9), t16n(7)}, {}, C::kBulk},
    {{5, 21}, {i16(0)}},
    {{8}, {i32(0), i32(1), i32(2), rid(3), t16n(4)}},
    {{9}, {i32(0), i32(1), i32(3)}, {}, C::kBulk},
    {{13}, {i32(0), i32(2), i32(3)}, {}, C::kFormDraw},
    {{14, 40, 41, 113}, {i32(0)}},
    {{16}, {}, {to(0), to(1), to(2)}},
    {{17}, {i32(0)}, {}, C::kEtextValid},
    {{18}, {i16(0), i16(1), i16(3), i16(4)}, {}, C::kMarks},
    {{20}, {i16(1), i16(2), i16(3), i16(4), t16n(0), t16n(9), t16n(10)}, {}, C::kInstallIcon, false, true},
    {{23, 26, 66}, {i16(0), i16(1)}},
    {{24}, {i16(0), i16(1), i16(2), i16(3), i16(4)}},
    {{27}, {}, {}, C::kGetBitmap, true},
    {{29}, {i16(0)}, {bytes_to(1, 512, 2, W::kZero)}},
    {{30}, {t16(0), i32(1), i32(2)}},
    {{33, 175}, {i16(0), i16(1)}, {t8_to(2)}},
    {{36, 178}, {i16(0), i16(1), t8(2)}},
    {{42}, {i16(0), i16(1), i16(2), i16(3), bytes(4, 4, 3)}},
    {{43}, {t8(0)}, {}, C::kRsLoad},
    {{45}, {i16(0), i16(1)}, {to(2), to(3)}},
    {{46}, {i32(0), i32(1), i32(2), i32(3), i32(5), i32(6), i32(7), i32(8), t16n(4), t16n(9), t16n(10)}},
    {{47}, {i16(0), i16(1), i32(4), i16(6), i32(7)}, {}, C::kBulk},
    {{48}, {i16(0), i16(1), i32(2)}},
    {{49}, {i16(0), i16(1)}, {to(2), to(3), to(4), to(5)}},
    {{51, 193}, {i16(0), i16(1), i16(2), i16(3)}},
    {{52}, {i16(0), i16(1), t16(2), i32(3)}},
    {{60}, {i16(0), i16(1)}, {to(2)}, C::kTabs},
    {{61}, {i32(0), i32(1), t16(2), t16(3), t16(4)}},
    {{62}, {}, {to(0), to(1)}},
    {{68}, {i8(0), i8(1)}, {}, C::kFontSize},
    {{69, 143}, {i16(0), i16(1)}, {t16_to(2)}},
    {{72}, {i16(0), i16(1)}, {to(2), to(3), to(4), to(5), to(6)}},
    {{73}, {i32(0), i32(1), i32(3), i32(4), i32(5), zero()}, {}, C::kBulk},
    {{75, 87}, {i16(0), i16(1)}, {bytes_to(2, 80, 0)}},
    {{76}, {i16(0), i16(1), bytes(2, 80)}},
    {{77}, {i32(0)}, {}, C::kTaskIcon},
    {{81}, {i32(0), i32(1)}, {to(2), to(3)}, C::kMouseInfo},
    {{82}, {i32(12)}, {to(8), to(9)}, C::kMoveBox},
    {{88}, {}, {to(1), to(2), to(3), to(4)}, C::kSizeOf},
    {{89}, {i32(0), i32(1), i32(2), i32(3), i32(4), i32(5)}, {to(7), to(8), to(9), to(10)}},
    {{90}, {i16(0)}, {}, C::kRscInfo},
    {{91}, {i16(0), i16(1), i32(3)}, {t16_to(2)}},
    {{92}, {i16(0), i16(1), i16(2), i16(3), i16(4), t16n(5)}},
    {{93}, {i32(1), i32(2)}},
    {{94}, {t16(0)}},
    {{95}, {i32(0), rsc(1), i32(2)}},
    {{98}, {i16(0), i16(1), i16(3), i16(4), bytes(2, 1, 4)}},
    {{99}, {rsc(0), i32(1)}, {}, C::kDialogText},
    {{100}, {i16(0), i16(1)}, {to(2), to(3), to(4), to(5), to(6), to(7), to(8), to(9), to(10), to(11), to(12)}},
    {{101}, {i16(0), i16(1), i32(2)}, {}, C::kLtext},
    {{102}, {i32(0), i32(1), i32(2), i32(3), i32(4)}, {}, C::kBulk},
    {{103}, {i16(0), i16(1)}, {t16_to(2, W::kNotFailed), t16_to(3, W::kNotFailed), t16_to(4, W::kNotFailed)}},
    {{104}, {i32(0), i32(1), i32(2), i32(3), i32(4)}},
    {{105}, {i32(0), i32(1), i32(2), i32(4)}, {}, C::kMemList},
    {{108}, {i16(0), i16(1), i16(4), i16(6), i32(8), i32(10), i32(9), t16n(7)}, {}, C::kBulk},
    {{111}, {i32(0), i32(1), i32(2), i32(3), i32(4), i32(5), i32(7), i32(8)}, {bytes_to(6, 256, 4)}},
    {{116}, {i32(0), i32(1)}, {}, C::kPixels},
    {{117}, {rsc(0), i32(1), i32(2), rsc(3), i32(4), i32(5)}, {}, C::kObjCopy},
    {{123}, {i32(0), i32(1), i32(2), i32(3), i32(4), i32(5), i32(6), t16n(7), t16n(8)}},
    {{124}, {i32(0), rsc(1), rsc(2), i32(3)}},
    {{125}, {}, {to(2), to(3)}, C::kWorkArea},
    {{127, 192}, {i16(0), i16(1)}, {to(2), to(3)}},
    {{128}, {i32(0), i32(1), i32(2), i32(4), nonzero(3)}, {}, C::kBitmap},
    {{129}, {i32(0), i32(1), i32(3)}, {}, C::kBulk},
    {{131, 176}, {i16(0), i16(1)}},
    {{136}, {i32(0), i32(1), bytes(2, 4, 1)}, {}, C::kAllocColors},
    {{137}, {i32(0), i32(2), i32(3), {F::kBytesOrI32, 1, 766}}},
    {{138}, {i32(1), i32(2), i32(3), i32(4)}, {}, C::kPopupMenu},
    {{139}, {i16(0), i16(1), i16(3), bytes(2, 4, 3)}},
    {{141, 191}, {i16(0), i16(1), t16n(2)}},
    {{144}, {i16(0), i16(1), i16(2), i16(3), t16n(4)}},
    {{147}, {i16(0), i16(1)}, {to(2), to(3), t16_area(20)}},
    {{155}, {i16(0), i16(1), t16(2)}},
    {{160}, {i32(1), i32(2), i32(3), i32(4), i32(7), i32(8)}, {}, C::kBulk},
    {{166}, {i32(0), i32(1), i32(3), t8(4)}, {}, C::kObjInsert},
    {{167}, {i32(0), i32(1)}},
    {{168}, {t8(0)}},
    {{169}, {i32(2), t8(0)}},
    {{170}, {}, {}, C::kAreaPath},
    {{173}, {t8(0), i32(1), i32(2)}, {}, C::kStationTask},
    {{174}, {}, {}, C::kDeinit, false, true},
    {{177}, {i16(0), i16(1), i16(2)}},
    {{180}, {i32(0), i32(3), i32(4)}, {}, C::kObjTypes},
    {{181}, {i32(0), i32(1), i32(4), i32(5), i32(7), i32(6)}, {}, C::kParaObj},
    {{184}, {i32(1), i32(2)}, {bytes_to(3, 108, 4)}, C::kBulk},
    {{185}, {i32(3), i32(4), i32(5), i32(6), i32(7), i32(8), i32(9), i32(10), i32(11), t16(1)}, {}, C::kBulk},
    {{186}, {i16(0), i16(1), i16(4), bytes(2, 766), t16n(3)}},
    {{187}, {i16(0), i16(1)}, {bytes_to(2, 766, 0)}},
    {{195}, {i16(0)}, {byte_to(1), byte_to(2), byte_to(3)}},
    {{201}, {t16(1), t16(2), i32(3)}},
    {{204}, {t16(1), t16(2)}},
    {{205}, {i32(1)}, {to(2, W::kNotFailed), to(3, W::kNotFailed), to(4, W::kNotFailed), to(5, W::kNotFailed),
                       to(6, W::kNotFailed), to(7, W::kNotFailed), to(8, W::kNotFailed), to(9, W::kNotFailed),
                       to(10, W::kNotFailed), err_to_s0()}, C::kAreaPath},
    {{207}, {t16(1), t16(2), i32(3)}},
    {{214}, {i32(1), i32(2), i32(3)}, {err_to_s0()}},
    {{217}, {}, {}, C::kNone, true},
    {{219}, {}, {}, C::kNoResult, true},
    {{224}, {i32(0), i32(2), i32(3)}, {}, C::kMessage},
    {{225}, {i32(0), i32(2), i32(3), bytes(1, 1, 3)}},
    {{229}, {i32(1), i32(2), i32(3), i32(4), i32(5)}, {err_to_s0(), to(6, W::kNotFailed), to(7, W::kNotFailed)}, C::kFileList},
    {{230, 235, 239}, {t16(1)}, {err_to_s0()}},
    {{231}, {t16(1), i32(2), i32(3)}, {err_to_s0()}},
    {{232}, {i32(1), i32(3)}, {err_to_s0()}, C::kBulk},
    {{233}, {i32(1)}, {err_to_s0()}},
    {{234}, {i32(1), i32(3), i32(4), i32(5), i32(6), i32(7), i32(8), i32(9), i32(10), t16(2)}, {err_to_s0()}},
    {{236}, {t16(1), i32(2)}, {err_to_s0()}},
    {{237}, {i32(1), i32(3)}, {}, C::kRead},
    {{238}, {t16(1)}, {to(2, W::kNotFailed), to(3, W::kNotFailed)}},
    {{251}, {t16(1), i32(2)}, {err_to_s0()}},
    // Replies to the station's file requests: these fields follow the result
    // (and the error number after -1).
    {{165}, {i32(2), i32(3), i32(4), i32(5), i32(6), i32(7), i32(8), i32(9), i32(10)}, {}, C::kReply},
    {{254}, {i32(2), i32(3), i32(4), i32(5), i32(6), i32(7), i32(8), i32(9), i32(10)}, {}, C::kReply},
    {{198}, {t16(1)}, {}, C::kReply},
    {{249}, {i32(2), i32(3), t16(4)}, {}, C::kReply},
    {{212}, {i32(2), i32(3)}, {}, C::kReply},
    {{188, 202, 206, 215}, {}, {}, C::kReply},
    {{240, 241, 242, 243}, {}, {}, C::kReply},
    {{244, 245, 246, 248}, {}, {}, C::kReply},
    {{250, 252, 253, 255}, {}, {}, C::kReply},
};

std::array<const CommandLayout*, 256> build_index() {
  std::array<const CommandLayout*, 256> index{};
  for (const CommandLayout& row : kRows)
    for (int16_t n : row.commands)
      if (n > 0 && n < 256) index[std::size_t(n)] = &row;
  return index;
}

}  // namespace

const CommandLayout* command_layout(int32_t n) {
  static const std::array<const CommandLayout*, 256> index = build_index();
  return n >= 0 && n < 256 ? index[std::size_t(n)] : nullptr;
}

bool answer_without_result(int32_t n) { return n == 63 || n == 219 || n == 238; }

int32_t link_error_number(int32_t own) { return own == 1 ? 2 : own == 2 ? 5 : 100; }

}  // namespace qe::link
