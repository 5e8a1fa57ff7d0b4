#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "library/transport/command_args.h"

namespace {

using qe::ArgumentArea;

TEST(CommandArgs, CountWord) {
  EXPECT_EQ(qe::count_word(3), 3u);
  const uint32_t word = qe::count_word(5, qe::TextForm::change_text);
  EXPECT_EQ(word, 5u | (155u << 24));
  EXPECT_EQ(qe::count_word_slots(word), 5u);
  EXPECT_EQ(qe::count_word_form(word), 155u);
}

TEST(CommandArgs, RoomForInlineData) {
  EXPECT_EQ(qe::text_reservation(0), 100u);
  EXPECT_EQ(qe::text_reservation(10), 120u);

  struct FlushCase {
    size_t data_size, queued, needed;
    bool flush;
  };
  const FlushCase flush_cases[] = {
      {1000, 400, 600, false}, {1000, 400, 601, true}, {1000, 0, 1000, false},
      {1000, 0, 1001, true},   {2000, 0, 3100, true},  // longer than the whole area
  };
  for (const FlushCase& c : flush_cases)
    EXPECT_EQ(qe::must_flush(c.data_size, c.queued, c.needed), c.flush)
        << c.data_size << "," << c.queued << "," << c.needed;

  struct LimitCase {
    size_t data_size, queued;
    uint32_t slot;
    size_t chars;
  };
  const LimitCase limit_cases[] = {
      {2000, 0, 4, 944},  // (2000 - 16 - 96) / 2
      {2000, 500, 4, 694},
      {2001, 0, 0, 952},  // odd room rounds down
      {100, 0, 4, 0},     // the margin alone does not fit
      {100, 10, 0, 0},
      {200, 0, 0, 52},
  };
  for (const LimitCase& c : limit_cases)
    EXPECT_EQ(qe::inline_text_limit(c.data_size, c.queued, c.slot), c.chars)
        << c.data_size << "," << c.queued << "," << c.slot;
}

// An argument area inside a larger buffer filled with a guard byte, so writes past
// the area show up.
struct AreaFixture {
  static constexpr uint8_t guard = 0xa5;
  std::vector<uint8_t> buffer;
  ArgumentArea area;

  AreaFixture(uint32_t data_size, uint32_t queued, size_t area_bytes)
      : buffer(area_bytes + 64, guard) {
    area.bytes = std::span<uint8_t>(buffer.data(), area_bytes);
    area.server_address = 0x10000400;
    area.data_size = data_size;
    area.queued = queued;
  }
  std::u16string text_at(uint32_t slot) const {
    std::u16string text;
    for (size_t at = 4 * slot; at + 1 < buffer.size(); at += 2) {
      const char16_t unit = static_cast<char16_t>(buffer[at] | buffer[at + 1] << 8);
      if (unit == 0) return text;
      text.push_back(unit);
    }
    return u"<unterminated>";
  }
  bool guard_intact() const {
    for (size_t i = area.bytes.size(); i < buffer.size(); ++i)
      if (buffer[i] != guard) return false;
    return true;
  }
};

TEST(CommandArgs, SlotsAreLittleEndianWords) {
  AreaFixture f(64, 0, 64);
  ASSERT_TRUE(qe::set_slot(f.area, 1, 0x01020304));
  EXPECT_EQ(f.buffer[4], 0x04);
  EXPECT_EQ(f.buffer[7], 0x01);
  EXPECT_EQ(qe::get_slot(f.area, 1), 0x01020304);
  EXPECT_EQ(qe::slot_address(f.area, 3), 0x1000040cu);
  EXPECT_FALSE(qe::set_slot(f.area, 16, 1));
  EXPECT_FALSE(qe::get_slot(f.area, 16).has_value());
  EXPECT_TRUE(f.guard_intact());
}

const qe_wchar* id(intptr_t value) { return reinterpret_cast<const qe_wchar*>(value); }

TEST(CommandArgs, TextArgumentIdsPassUnchanged) {
  const intptr_t ids[] = {0, -1, 5, 2000, -2000};
  for (intptr_t value : ids) {
    AreaFixture f(256, 0, 256);
    EXPECT_EQ(qe::put_text(f.area, 2, id(value)), static_cast<int32_t>(value));
    EXPECT_EQ(f.buffer[8], AreaFixture::guard) << value;  // nothing copied
  }
}

TEST(CommandArgs, TextArgumentGoesInlineAndIsCut) {
  const std::u16string long_text(300, u'x');
  struct TextCase {
    uint32_t data_size, queued;
    size_t area_bytes;
    uint32_t slot;
    std::u16string text;
    size_t stored;  // characters that arrive
  };
  const TextCase cases[] = {
      {256, 0, 256, 3, u"abc", 3},
      {256, 0, 256, 2, u"", 0},
      {256, 0, 256, 2, long_text, 76},    // (256 - 8 - 96) / 2
      {356, 100, 256, 2, long_text, 76},  // queued bytes count against the room
      {1000, 0, 64, 0, long_text, 31},    // an area shorter than D still bounds the copy
      {256, 0, 256, 60, long_text, 0},    // inside the margin: only the terminator
  };
  for (const TextCase& c : cases) {
    AreaFixture f(c.data_size, c.queued, c.area_bytes);
    const std::optional<int32_t> value = qe::put_text(f.area, c.slot, c.text.c_str());
    ASSERT_TRUE(value.has_value()) << c.slot;
    EXPECT_EQ(static_cast<uint32_t>(*value), 0x10000400u + 4 * c.slot);
    EXPECT_EQ(f.text_at(c.slot), c.text.substr(0, c.stored)) << c.data_size << "," << c.slot;
    EXPECT_TRUE(f.guard_intact());
  }

  AreaFixture f(256, 0, 256);
  EXPECT_FALSE(qe::put_text(f.area, 64, u"abc").has_value());  // slot past the area
  EXPECT_TRUE(f.guard_intact());
}

TEST(CommandArgs, BlockArgument) {
  const std::vector<uint8_t> block(16, 7);
  AreaFixture f(64, 0, 64);
  EXPECT_TRUE(qe::put_block(f.area, 12, block));  // ends exactly at the area's end
  EXPECT_EQ(f.buffer[48], 7);
  EXPECT_EQ(f.buffer[63], 7);
  EXPECT_FALSE(qe::put_block(f.area, 13, block));
  EXPECT_FALSE(qe::put_block(f.area, 100, block));
  EXPECT_TRUE(f.guard_intact());
}

TEST(CommandArgs, TextListSize) {
  const qe_wchar* three[] = {u"a", u"", u"bc"};
  const qe_wchar* empty_last[] = {u"a", u""};
  const qe_wchar* one[] = {u"abc"};
  const qe_wchar* one_empty[] = {u""};
  const qe_wchar* with_null[] = {u"ab", nullptr, u"c"};
  struct ListCase {
    const qe_wchar* const* list;
    int32_t count;
    size_t size;
  };
  const ListCase cases[] = {
      {three, 3, 5},     {empty_last, 2, 3}, {one, 1, 3},       {one_empty, 1, 1},
      {with_null, 3, 5}, {three, 0, 0},      {three, -1, 0},    {nullptr, 3, 0},
  };
  for (const ListCase& c : cases) EXPECT_EQ(qe::text_list_size(c.list, c.count), c.size) << c.count;
}

TEST(CommandArgs, ArgumentsByParameterLetter) {
  int reads = 0;
  const qe::ArgumentTextReader reader = [&](int32_t address) {
    ++reads;
    return address == 0x10000400 ? std::u16string(u"Hallo") : std::u16string(u"?");
  };
  struct FormatCase {
    char letter;
    int32_t value;
    std::u16string shown;
  };
  const FormatCase cases[] = {
      {'d', -5, u"-5"},          {'i', 7, u"7"},
      {'h', 15, u"15"},          {'h', 16, u"0x10"},
      {'h', 255, u"0xff"},       {'h', 256, u"0x0100"},
      {'h', 0xffff, u"0xffff"},  {'h', 0x10000, u"0x00010000"},
      {'h', -1, u"-1"},          {'s', 0, u"NULL"},
      {'s', 1999, u"1999"},      {'s', -2000, u"-2000"},
      {'s', 0x10000400, u"Hallo"}, {'s', 2001, u"?"},
      {'x', 3, u"3"},
  };
  for (const FormatCase& c : cases)
    EXPECT_EQ(qe::format_argument(c.letter, c.value, reader), c.shown) << c.letter << c.value;
  EXPECT_EQ(reads, 2);
  // Without a way to read the text, an address stays a number.
  EXPECT_EQ(qe::format_argument('s', 0x10000400), u"268436480");
}

}  // namespace
