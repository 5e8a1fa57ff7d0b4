// Hand-made resource files for the tests: a small resource (a window, a
// button with a text, an edit field, a list with tab stops, a text-pool
// entry) as .rsc in any format from 32 to 40, in either byte order, with its
// .txt, .def and .hin files. Written field by field here, not by the writer
// under test.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qe::test {

struct RscFixture {
  std::vector<uint8_t> rsc, txt, def, hin;
};

namespace fixture_detail {

inline void put32(std::vector<uint8_t>& o, int32_t v, bool swap) {
  uint32_t u = static_cast<uint32_t>(v);
  if (swap) u = __builtin_bswap32(u);
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<uint8_t>(u >> (8 * i)));
}
inline void put16(std::vector<uint8_t>& o, int16_t v, bool swap) {
  uint16_t u = static_cast<uint16_t>(v);
  if (swap) u = __builtin_bswap16(u);
  o.push_back(static_cast<uint8_t>(u));
  o.push_back(static_cast<uint8_t>(u >> 8));
}

// One 80-byte object record; bytes 48..63 as given (their field form matters
// only for swapping: sixteen bytes on types 2, 5 and 10).
struct Rec {
  int16_t typ, name;
  uint32_t handle, attr;
  uint8_t stat, group, position, design;
  int32_t x, y, w, h;
  int16_t text, help, structur, elements;
  uint8_t bytes40[8];
  uint8_t bytes48[16];
  int16_t refer_obj, refer_nr;
  uint8_t tail[12];
};

inline void put_rec(std::vector<uint8_t>& o, const Rec& r, bool swap) {
  put16(o, r.typ, swap);
  put16(o, r.name, swap);
  put32(o, static_cast<int32_t>(r.handle), swap);
  put32(o, static_cast<int32_t>(r.attr), swap);
  o.insert(o.end(), {r.stat, r.group, r.position, r.design});
  for (int32_t v : {r.x, r.y, r.w, r.h}) put32(o, v, swap);
  for (int16_t v : {r.text, r.help, r.structur, r.elements}) put16(o, v, swap);
  o.insert(o.end(), r.bytes40, r.bytes40 + 8);
  bool bytes = r.typ == 2 || r.typ == 5 || r.typ == 10;
  if (bytes || !swap) {
    o.insert(o.end(), r.bytes48, r.bytes48 + 16);
  } else {
    // Two int32 and four int16 in the record's own (little-endian) order.
    for (int k = 0; k < 8; k += 4) {
      uint32_t v;
      std::memcpy(&v, r.bytes48 + k, 4);
      put32(o, static_cast<int32_t>(v), true);
    }
    for (int k = 8; k < 16; k += 2) {
      uint16_t v;
      std::memcpy(&v, r.bytes48 + k, 2);
      put16(o, static_cast<int16_t>(v), true);
    }
  }
  put16(o, r.refer_obj, swap);
  put16(o, r.refer_nr, swap);
  o.insert(o.end(), r.tail, r.tail + 12);
}

inline void utf16(std::vector<uint8_t>& o, const std::u16string& s) {
  for (char16_t c : s) {
    o.push_back(static_cast<uint8_t>(c));
    o.push_back(static_cast<uint8_t>(c >> 8));
  }
}

inline std::string framed(int column, const std::string& text) {
  std::string line = "/*" + std::string(76, ' ') + "*/";
  line.replace(static_cast<size_t>(column), text.size(), text);
  return line;
}

inline std::u16string box(const std::string& file, const std::string& title, int format, int edition) {
  std::string rule = "/" + std::string(78, '*') + "/";
  std::string lines[8] = {rule,
                          framed(19, "R E S O U R C E   " + title),
                          framed(2, ""),
                          framed(6, "Filename:    '" + file + "'"),
                          framed(10, "Date:    2020/01/02  03:04"),
                          framed(4, "Rsc-format:    " + std::to_string(format)),
                          framed(7, "Edition:    " + std::to_string(edition)),
                          rule};
  std::u16string out = u"\xFEFF";
  for (auto& l : lines) out += std::u16string(l.begin(), l.end()) + u"\r\n";
  return out;
}

}  // namespace fixture_detail

// The resource as format `format` (32..40); `swap` writes the other byte order.
inline RscFixture make_rsc_fixture(int format = 40, bool swap = false, const std::string& base = "form") {
  using namespace fixture_detail;
  RscFixture f;
  const int32_t edition = 7;
  const int32_t words[24] = {5, 4, 1, 3, 1, 0, 0, 1, 1, 0, 0, 0, 0, format, 1, 0, 0, 1, 0, 0, 0, edition,
                             0x17F8, 0};
  for (int32_t w : words) put32(f.rsc, w, swap);
  Rec window{13, 0, 1, 0x20, 0, 0, 0, 0, 10, 10, 400, 200, 0, -1, -1, 0, {0, 0, 0, 0xFF}, {}, -1, -1, {}};
  Rec button{2, 1, 1, 0, 0, 0, 0, 0, 20, 150, 80, 24, 1, -1, -1, 0, {}, {}, -1, -1, {}};
  std::memset(button.bytes48, 0xFF, 16);
  Rec edit{3, 2, 0x100000, 0, 0, 0, 0xFF, 12, 20, 100, 120, 16, -1, -1, 0, 0, {0xFF, 0, 0, 0xFF}, {}, -1, -1, {}};
  Rec list{6, 3, 0x10040, 0, 0, 0, 0xFF, 1, 20, 10, 200, 80, 2, -1, 0, 0x1D0, {}, {}, -1, -1, {}};
  int16_t v_step = 4;
  std::memcpy(list.bytes48 + 8, &v_step, 2);
  Rec end{12, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, 0, {}, {}, -1, -1, {}};
  for (const Rec& r : {window, button, edit, list, end}) put_rec(f.rsc, r, swap);
  // Text pool entry 5.
  put32(f.rsc, 5, swap);
  char name[24] = "GREETING";
  f.rsc.insert(f.rsc.end(), name, name + 24);
  // String block: the edit field's class string and template, the list data.
  for (char c : std::string("xxxxx\n_____\n")) f.rsc.push_back(static_cast<uint8_t>(c));
  int arrays = format <= 36 ? 1 : 5;
  for (int a = 0; a < arrays; ++a) {
    put32(f.rsc, 2, swap);
    put32(f.rsc, a == 0 ? 50 : 10 * a, swap);
    put32(f.rsc, a == 0 ? 100 : 10 * a + 1, swap);
  }
  for (char c : std::string("Name\nValue\n")) f.rsc.push_back(static_cast<uint8_t>(c));

  std::u16string txt = box(base + ".txt", "T E X T F I L E", format, edition);
  txt += u"A000005:Hello pool\r\nF000000:Main window\r\nT000001:OK button\r\nT000003:List title\r\n"
         u"E000002:edit value\r\n";
  utf16(f.txt, txt);
  std::string def = "MAINWIN\n\nOK_BUTTON\nNAME_2\nLIST\n";
  f.def.assign(def.begin(), def.end());
  utf16(f.hin, box(base + ".hin", "D I A L O G U E F I L E", format, edition) + u"#0#\r\nHello dialogue\r\n");
  return f;
}

// The UTF-16 lines of a text file without the Date and Edition lines.
inline std::vector<std::u16string> lines_without_date(const std::vector<uint8_t>& bytes) {
  std::vector<std::u16string> lines(1);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char16_t c = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    if (c == u'\n') lines.emplace_back();
    else lines.back() += c;
  }
  std::vector<std::u16string> kept;
  for (auto& l : lines)
    if (l.find(u"Date:") == std::u16string::npos && l.find(u"Edition:") == std::u16string::npos) kept.push_back(l);
  return kept;
}

}  // namespace qe::test
