#include "tools/QeWrite/encodings.h"

#include <cstring>

#include "library/text/text.h"

namespace qe::write {
namespace {

EncodingEntry entry(int32_t text, int32_t icon, const char* name, const char16_t* display) {
  EncodingEntry e{text, icon, {}, {}};
  std::strncpy(e.name, name, sizeof e.name - 1);
  for (int i = 0; display[i] && i < 67; ++i) e.display[i] = display[i];
  return e;
}

}  // namespace

const std::array<EncodingEntry, kEncodingCount>& default_encodings() {
  static const std::array<EncodingEntry, kEncodingCount> table{
      entry(1, -1, "ascii", u"Ascii"),
      entry(57, 0, "unicode", u"Unicode"),
      entry(65, 0, "utf-8", u"Unicode (UTF-8)"),
      entry(9, 26, "big5", u"Chinese - Taiwan (Big5)"),
      entry(2, 25, "euc_cn", u"Chinese - VR (EUC)"),
      entry(8, 25, "gb2312", u"Chinese -VR (GB2312)"),
      entry(10, 11, "88597", u"Greek (ISO 8859)"),
      entry(60, 11, "cp1253", u"Greek (Windows)"),
      entry(11, 13, "euc_jp", u"Japanese (EUC)"),
      entry(26, 13, "shiftjis", u"Japanese (Shift-JIS)"),
      entry(50, 14, "euc_kr", u"Korean (EUC)"),
      entry(51, 14, "ksc5601", u"Korean (KSC5601)"),
      entry(52, 14, "ksx1001", u"Korean (KSX1001)"),
      entry(53, 19, "88595", u"Cyrillic (ISO 8859)"),
      entry(58, 19, "cp1251", u"Cyrillic (Windows)"),
      entry(59, 19, "koi8r", u"Cyrillic (KOI8-R)"),
      entry(55, 22, "88599", u"Turkish (ISO 8859)"),
      entry(61, 22, "cp1254", u"Turkish (Windows)"),
  };
  return table;
}

int find_encoding(std::string_view name) {
  const auto& table = default_encodings();
  for (int i = 0; i < kEncodingCount; ++i)
    if (name == table[i].name) return i;
  return 0;
}

int current_encoding(const TextFormat& format) {
  if (format.kind == kKind16Bit) return kEncodingUnicode;
  return format.encoding.empty() ? kEncodingAscii : find_encoding(format.encoding);
}

bool select_encoding(TextFormat& format, int position) {
  if (position < 0 || position >= kEncodingCount) return false;
  const EncodingEntry& e = default_encodings()[position];
  format.kind = position == kEncodingUnicode ? kKind16Bit : kKind8Bit;
  format.encoding = position == kEncodingAscii || position == kEncodingUnicode ? "" : e.name;
  if (!qe_set_encoding(format.encoding.c_str(), 0)) format.encoding.clear();
  return true;
}

}  // namespace qe::write
