// Executors whose records do not follow their row alone.
#include "link/station/links_special.h"

#include <algorithm>
#include <cstring>

#include "library/core/heap.h"
#include "library/events/events.h"
#include "library/images/bitmap.h"
#include "library/images/icon.h"
#include "library/objects/choices.h"
#include "library/objects/colors.h"
#include "library/objects/dialogs.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/popups.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/transport/api_area.h"
#include "link/frames/command_layouts.h"
#include "link/station/links_bulk.h"
#include "link/station/links_comm_state.h"
#include "link/station/links_connect.h"
#include "link/station/links_fields.h"
#include "link/station/links_frames.h"

namespace qe::link {
namespace {

constexpr long kIconBytes = 766;
constexpr long kPixelBytes = 12;
constexpr long kPixelBuffer = 8196;
constexpr long kEtextUnits = 256;
constexpr long kDialogRecord = 108;
constexpr long kPopupEntryWire = 12;  // two empty texts and two words
constexpr int32_t kFailure = int32_t(0xff439eb2);
constexpr uint32_t kRegisterForm = 0x20000000u;
constexpr uint32_t kTextsGiven = 0x10000000u;
constexpr long kMostUnits = 1L << 24;  // of one forwarded text
constexpr int kTransferList = 16;  // the transfer texts' object

int32_t field() { return int32_t(links_get_u32()); }
int32_t field16() { return links_get_u16(); }

const LinksFields read_row(int32_t command) {
  LinksFields f;
  links_read_fields(command_layout(command), 0, f);
  return f;
}

std::u16string units_of(const std::vector<uint8_t>& b) {
  std::u16string t(b.size() / 2, u'\0');
  if (!t.empty()) std::memcpy(t.data(), b.data(), t.size() * 2);
  if (links().swap) links_swap16(t.data(), long(t.size()));
  return t;
}

std::vector<const qe_wchar*> pointers(const std::vector<std::u16string>& texts) {
  std::vector<const qe_wchar*> p;
  for (const std::u16string& t : texts) p.push_back(t.c_str());
  return p;
}

// Raw bulk records: what arrives, at most `most` bytes kept.
std::vector<uint8_t> bulk_bytes(long most, bool acknowledge = true) {
  BulkTarget t;
  t.kind = BulkKind::kRaw;
  t.capacity = std::max(0L, most);
  t.acknowledge = acknowledge;
  links_receive_bulk(t);
  return std::move(t.bytes);
}

// UTF-16 bulk records as they came, CR LF pairs kept for the split.
std::u16string bulk_units(long most_units) {
  BulkTarget t;
  t.kind = BulkKind::kListUnits;
  t.capacity = 2 * std::max(0L, most_units);
  links_receive_bulk(t);
  return units_of(t.bytes);
}

std::u16string bulk_text(long most_units) {
  BulkTarget t;
  t.kind = BulkKind::kText16;
  t.capacity = std::max(0L, most_units);
  links_receive_bulk(t);
  return std::move(t.text);
}

// The image block of 108: a total, then each image's length and bytes.
std::vector<const void*> image_block(const std::vector<uint8_t>& b, long most) {
  std::vector<const void*> images;
  size_t at = 4;
  while (long(images.size()) < most && at + 4 <= b.size()) {
    uint32_t n;
    std::memcpy(&n, &b[at], 4);
    if (links().swap) n = __builtin_bswap32(n);
    at += 4;
    if (n > b.size() - at) break;
    images.push_back(n > 0 ? &b[at] : nullptr);
    at += n;
  }
  return images;
}

// 3 (form 0) and 108 (form 1).
int set_image_list(int form) {
  const int32_t tree = field16(), object = field16(), count = field16(), image_count = field16();
  const int32_t packed = field();
  const int32_t extra = form == 1 ? field() : 0;
  const int32_t units = field();
  (void)units;
  std::u16string text;
  int32_t text_value = 0;
  const bool has_text = links_take_text16(text, text_value);
  std::vector<int32_t> ids;
  std::vector<uint8_t> images;
  std::vector<std::u16string> names;
  if (count >= 1) {
    const std::vector<uint8_t> id_bytes = bulk_bytes(4L * count);
    ids.resize(id_bytes.size() / 4);
    if (!ids.empty()) std::memcpy(ids.data(), id_bytes.data(), ids.size() * 4);
    if (links().swap) links_swap32(ids.data(), long(ids.size()));
    if (image_count > 0) images = bulk_bytes(form == 0 ? kIconBytes * image_count : image_count);
    names = links_split_texts(bulk_units(kMostUnits), count);
  }
  // As many entries as identifiers arrived, whatever the count said.
  const int n = int(std::min<long>(std::max(count, 0), long(ids.size())));
  names.resize(size_t(n));
  const std::vector<const qe_wchar*> list = pointers(names);
  const int low = packed & 0xffff;
  int high = int16_t(uint32_t(packed) >> 16);
  if (high == -1 && low == 1) high = 0;
  const qe_wchar* t = has_text ? text.c_str() : reinterpret_cast<const qe_wchar*>(intptr_t(text_value));
  if (form == 0) {
    const int icons = int(std::min<long>(std::max(image_count, 0), long(images.size()) / kIconBytes));
    links().result = qe_set_icon_listW(tree, object, ids.data(), n ? list.data() : nullptr, n,
                                       icons ? images.data() : nullptr, icons, t, low, high);
  } else {
    const std::vector<const void*> pictures = image_block(images, std::max(image_count, 0));
    links().result = qe_set_image_listW(tree, object, ids.data(), n ? list.data() : nullptr, n,
                                        pictures.empty() ? nullptr : pictures.data(), int(pictures.size()), t, low,
                                        high, extra);
  }
  return 0;
}

int set_icon_list() { return set_image_list(0); }
int set_image_list_1() { return set_image_list(1); }

int set_etext_valid() {
  const int32_t cls = field();
  std::vector<char16_t> chars(kEtextUnits + 1, 0);
  links_get_bytes(chars.data(), 2 * kEtextUnits);
  if (links().swap) links_swap16(chars.data(), kEtextUnits);
  links().result = qe_set_etext_validW(cls, chars.data());
  return 0;
}

int install_icon() {
  int32_t kind = field16();
  const int32_t x = field16(), y = field16(), d = field16();
  std::u16string texts[3];
  int32_t values[3] = {};
  bool given[3];
  for (int k = 0; k < 3; ++k) given[k] = links_take_text16(texts[k], values[k]);
  auto text = [&](int k) { return given[k] ? reinterpret_cast<intptr_t>(texts[k].c_str()) : intptr_t(values[k]); };
  std::vector<uint8_t> icon;
  int32_t e = 0, f = 0;
  intptr_t image = 0;
  if ((kind & 15) == 1) {
    icon.assign(kIconBytes, 0);
    links_get_bytes(icon.data(), std::min(kIconBytes, links().in.left()));
    image = reinterpret_cast<intptr_t>(icon.data());
  } else if ((kind & 15) == 2) {
    image = field();
    e = field();
    f = field();
  }
  if (x == -1) kind += 0x10;
  // A file icon is read at the object server and comes as kind 1: a kind 0
  // here has no path to read.
  if ((kind & 15) == QE_ICON_FROM_FILE) {
    links().result = -1;
    return 0;
  }
  links().result = qe_install_iconW(text(0), kind, x, y, d, reinterpret_cast<const void*>(image), e, f, text(1), text(2));
  return 0;
}

// 77: an icon file's path, the icon's bytes or a resource's icon, by kind.
int set_task_icon() {
  const int32_t kind = field();
  std::string path;
  std::vector<uint8_t> icon;
  intptr_t data = 0;
  int32_t a = 0, b = 0;
  if (kind == 0) {
    int32_t value = 0;
    data = links_take_text8(path, value) ? reinterpret_cast<intptr_t>(path.c_str()) : intptr_t(value);
  } else if (kind == 1) {
    icon.assign(kIconBytes, 0);
    links_get_bytes(icon.data(), std::min(kIconBytes, links().in.left()));
    data = reinterpret_cast<intptr_t>(icon.data());
  } else if (kind == 2) {
    data = field();
    a = field();
    b = field();
    // A resource number; the library would take a larger value for a path.
    if (_qe_addr_check(data)) {
      links().result = -1;
      return 0;
    }
  }
  links().result = qe_set_task_icon(kind, data, a, b);
  return 0;
}

// A list of up to three columns on a current link is emptied first and
// takes its lines as they come; its position never points past its last
// line. Any other list takes all its lines in one call.
int set_list() {
  const int32_t tree = field16(), object = field16(), position = field(), kind = field16(), units = field();
  const int32_t count = kind == 22 ? field() : 0;
  std::u16string text;
  int32_t text_value = 0;
  const bool has_text = links_take_text16(text, text_value);
  const qe_wchar* t = has_text ? text.c_str() : reinterpret_cast<const qe_wchar*>(intptr_t(text_value));
  if (units == -1) {
    links().result = qe_set_listW(tree, object, nullptr, count, position, t, kind);
    return 0;
  }
  links_transfer_show(2L * std::max(units, 0), kTransferList);
  if (kind <= 3 && links_connect().new_layout) {
    int32_t result = qe_set_listW(tree, object, nullptr, 0, 0, t, kind);
    long n = 0;
    links_receive_bulk_lines([&](const std::vector<std::u16string>& more) {
      const std::vector<const qe_wchar*> list = pointers(more);
      const int r = qe_change_listW(tree, object, QE_LIST_APPEND_LINES, list.data(), int(list.size()), 0, -1, -1);
      if (r == -1 || r == kFailure) result = r;
      n += long(more.size());
    });
    links_transfer_end();
    if (n > 0) qe_set_pos(tree, object, int(std::min<long>(position, n - 1)));
    links().result = result;
    return 0;
  }
  std::vector<std::u16string> lines;
  links_receive_bulk_lines([&](const std::vector<std::u16string>& more) {
    if (long(lines.size()) < kMostUnits) lines.insert(lines.end(), more.begin(), more.end());
  });
  links_transfer_end();
  const std::vector<const qe_wchar*> list = pointers(lines);
  const int n = int(lines.size());
  const int at = kind <= 3 ? std::clamp(position, 0, std::max(n - 1, 0)) : position;
  links().result = qe_set_listW(tree, object, n ? list.data() : nullptr, n, at, t, kind);
  return 0;
}

int set_dialog_text() {
  const int32_t rsc = field(), dialogue = field(), length = field();
  std::u16string text;
  if (length >= 1) {
    std::vector<uint8_t> b;
    if (links_receive_chunks_into(b, std::min<long>(2L * length + 2, 2 * kMostUnits)) < 0) return 0;
    text = units_of(b);
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
  }
  links().result = qe_set_dialog_text(rsc, dialogue, length >= 1 ? text.c_str() : nullptr);
  return 0;
}

int change_ltext() {
  int32_t s[5];
  for (int32_t& v : s) v = field();
  std::u16string text;
  int32_t text_value = 0;
  bool has_text = false;
  if (s[2] == 5 || s[2] == 16) {
    const int32_t size = field();
    field();  // the line count
    text = bulk_text(std::min<long>(std::max(size, 0), kMostUnits));
    has_text = true;
  } else {
    has_text = links_take_text16(text, text_value);
  }
  const qe_wchar* t = has_text ? text.c_str() : reinterpret_cast<const qe_wchar*>(intptr_t(text_value));
  links().result = qe_change_ltextW(s[0], s[1], s[2], s[3], s[4], t);
  return 0;
}

// Records as far as the frame holds them; flag 0 reads them back and is
// always answered: -1 without records, the records only after a good read.
int set_pixels() {
  LinksLink& l = links();
  const int32_t tree = field(), object = field(), count = field(), flag = field();
  if (flag == 0) links_dispatch().forced_answer = true;
  l.result = -1;
  if (count <= 0) return 0;
  std::vector<qe_pixel> pixels;
  pixels.reserve(size_t(kPixelBuffer / kPixelBytes));
  for (int32_t k = 0; k < count && l.in.left() >= kPixelBytes; ++k) {
    qe_pixel p{};
    p.x = int16_t(links_get_u16());
    p.y = int16_t(links_get_u16());
    p.color = field();
    for (uint8_t& b : p.flags) b = uint8_t(links_get_u8());
    p.spare = uint8_t(links_get_u8());
    pixels.push_back(p);
  }
  const int n = int(pixels.size());
  if (flag != 0) {
    l.result = qe_set_pixels(tree, object, pixels.data(), n);
    return 0;
  }
  l.result = qe_get_pixels(tree, object, pixels.data(), n);
  if (n > 0 && l.result != -1 && l.result != kFailure) answer_put_bytes(pixels.data(), long(n) * kPixelBytes);
  return 0;
}

// The name numbers of the copied objects are read and not used: the
// station's copies keep their own.
int obj_copy() {
  int32_t s[6];
  for (int32_t& v : s) v = field();
  if (s[5] != 0) {
    const int32_t n = s[1] < 0 || s[2] == -1 ? field16() : 1;
    for (int32_t k = 0; k < n && links().in.left() >= 2; ++k) field16();
  }
  links().result = qe_obj_copy(s[0], s[1], s[2], s[3], s[4], s[5]);
  return 0;
}

int get_work_area() {
  int32_t first = field16(), second = field16();
  links_work_area_fields(first, second);
  // The answer carries the server's two words, which the library splits:
  // packed again they reach the object server's library as sent.
  int x = 0, y = 0, width = 0, height = 0;
  links().result = qe_get_work_area_absolut(first, second, &x, &y, &width, &height);
  LinksOut o;
  o.v[2] = int32_t(uint32_t(x) << 16 | uint16_t(y));
  o.v[3] = int32_t(uint32_t(width) << 16 | uint16_t(height));
  links_put_answer(command_layout(125), o);
  return 0;
}

int set_bitmap() {
  const int32_t tree = field(), object = field(), kind = field(), size = field(), given = field();
  std::vector<uint8_t> data;
  if (given != 0) data = bulk_bytes(std::labs(long(size)), kind >= 0);
  links().result = qe_set_bitmap(tree, object, kind, data.empty() ? nullptr : data.data(),
                                 given != 0 ? long(data.size()) : long(size));
  return 0;
}

int set_bitmap_pool() {
  const int32_t tree = field(), object = field(), count = field();
  std::vector<uint8_t> images;
  if (count > 0) images = bulk_bytes(kIconBytes * count);
  const int n = int(long(images.size()) / kIconBytes);
  links().result = qe_set_bitmap_pool(tree, object, n ? images.data() : nullptr, n);
  return 0;
}

int alloc_cursor() {
  const LinksFields f = read_row(137);
  const void* shape = f.text[1] ? f.b[1].data() : nullptr;
  if (f.s[0] == -1)
    links().result = qe_alloc_cursor(shape, f.s[2], f.s[3]);
  else if (shape)
    links().result = qe_change_cursor(f.s[0], shape, f.s[2], f.s[3]);
  else
    links().result = qe_free_cursor(f.s[0]);
  return 0;
}

// Entries as far as the frame holds them; an empty text is none.
int popup_menu() {
  const int32_t count = field(), x = field(), y = field(), mode = field();
  struct Entry {
    std::u16string text, help;
    int32_t state = 0, number = 0;
  };
  std::vector<Entry> entries;
  auto take = [](std::u16string& t) {
    std::vector<char16_t> b(size_t(links().in.left() / 2 + 1), 0);
    const long n = links_get_text16(b.data(), long(b.size()));
    t.assign(b.data(), size_t(std::max(0L, n - 1)));
    t.resize(std::char_traits<char16_t>::length(t.c_str()));
  };
  for (int32_t k = 0; k < count && links().in.left() >= kPopupEntryWire; ++k) {
    Entry e;
    take(e.text);
    take(e.help);
    e.state = field();
    e.number = field();
    entries.push_back(std::move(e));
  }
  std::vector<popup_entry> menu(entries.size());
  for (size_t k = 0; k < entries.size(); ++k) {
    menu[k].text = entries[k].text.empty() ? nullptr : entries[k].text.c_str();
    menu[k].help = entries[k].help.empty() ? nullptr : entries[k].help.c_str();
    menu[k].state = entries[k].state;
    menu[k].number = entries[k].number;
  }
  links().result = qe_popup_menuW(menu.empty() ? nullptr : menu.data(), int(menu.size()), x, y, mode);
  return 0;
}

// The dialog's text comes as bulk records; it is shown as given, never
// read as a format.
int draw_dialogbox() {
  int32_t s[6];
  for (int32_t& v : s) v = field();
  const std::u16string text = bulk_text(kMostUnits);
  links().result = qe_draw_dialogboxW(u"%s", s[0], s[1], s[2], s[3], text.c_str());
  return 0;
}

int calculate_dialogbox() {
  const int32_t symbol = field(), buttons = field();
  const std::u16string text = bulk_text(kMostUnits);
  LinksOut o;
  o.b[3].assign(kDialogRecord, 0);
  links().result = qe_calculate_dialogbox(text.c_str(), symbol, buttons, reinterpret_cast<int32_t*>(o.b[3].data()));
  links_put_answer(command_layout(184), o);
  return 0;
}

int obj_insert() {
  const int32_t tree = field(), type = field(), b = field();
  std::string name;
  int32_t name_value = 0;
  const bool named = links_take_text8(name, name_value);
  int32_t c = 0, d = 0;
  if (type == 15 || type == 16) {
    c = field();
    d = field();
  }
  links().result = qe_obj_insert(tree, type, 0, b, named ? reinterpret_cast<intptr_t>(name.c_str()) : name_value, c, d);
  return 0;
}

int set_para_obj() {
  const int32_t tree = field(), object = field(), count = field(), current = field(), length = field();
  const uint32_t flags = uint32_t(field());
  std::vector<int32_t> words;
  if (count > 0 && (flags == 0 || flags >= kRegisterForm)) {
    std::vector<uint8_t> b;
    if (links_receive_chunks_into(b, 4L * count) < 0) return 0;
    words.resize(b.size() / 4);
    if (!words.empty()) std::memcpy(words.data(), b.data(), words.size() * 4);
    if (links().swap) links_swap32(words.data(), long(words.size()));
  }
  std::vector<std::u16string> texts;
  bool has_texts = false;
  if (flags == 0 || (flags != 0xFFFFFFFFu && (flags & kTextsGiven))) {
    std::vector<uint8_t> b;
    if (links_receive_chunks_into(b, std::min<long>(2L * (std::max(length, 0) + 1), 2 * kMostUnits)) < 0) return 0;
    texts = links_split_texts(units_of(b), std::max(count, 0));
    has_texts = true;
  }
  // Entries as far as words or texts arrived: the count alone sizes nothing.
  const int n = int(std::min<long>(std::max(count, 0), long(std::max(words.size(), texts.size()))));
  texts.resize(size_t(n));
  words.resize(size_t(n), 0);
  const std::vector<const qe_wchar*> list = pointers(texts);
  const qe_wchar* const* text_list = has_texts && n ? list.data() : nullptr;
  if (flags < kRegisterForm || flags == 0xFFFFFFFFu) {
    links().result = qe_set_para_objW(tree, object, text_list, n ? words.data() : nullptr, n, current);
    return 0;
  }
  RegisterArrays a = links_unpack_register(words, flags);
  // The characters go as one text of the packed values.
  std::u16string chars;
  for (int32_t c : a.chars) chars += char16_t(c);
  links().result = qe_set_registerW(tree, object, text_list, a.has_values ? a.values.data() : nullptr,
                                    a.has_kinds ? a.kinds.data() : nullptr, a.has_chars ? chars.c_str() : nullptr, n,
                                    current);
  return 0;
}

}  // namespace

RegisterArrays links_unpack_register(const std::vector<int32_t>& words, uint32_t flags) {
  RegisterArrays a;
  a.has_kinds = flags & 0x80000000u;
  a.has_chars = flags & 0x40000000u;
  a.has_values = flags & 0x20000000u;
  for (int32_t w : words) {
    const uint32_t u = uint32_t(w);
    if (a.has_kinds) a.kinds.push_back(int32_t((u >> 12) & 0xF));
    // The library packs 16-bit characters above bit 16.
    if (a.has_chars) a.chars.push_back(int32_t(u >> 16));
    if (a.has_values) a.values.push_back(int32_t(u & 0xFFFF));
  }
  return a;
}

std::vector<std::u16string> links_split_texts(const std::u16string& all, long count) {
  std::vector<std::u16string> out;
  std::u16string open;
  bool after_cr = false;
  for (char16_t c : all) {
    if (long(out.size()) >= count) break;
    if (c == 10 && after_cr) {
      after_cr = false;
      continue;
    }
    after_cr = c == 13;
    if (c == 0 || c == 10 || c == 13) {
      out.push_back(open);
      open.clear();
    } else {
      open += c;
    }
  }
  if (!open.empty() && long(out.size()) < count) out.push_back(open);
  return out;
}

void links_work_area_fields(int32_t& first, int32_t& second) {
  if ((first & 0x4000) && (first & 0xF000) != 0xF000) {
    first &= ~0x4000;
    second |= 0x40000000;
  }
}

LinksExecutor links_special_executor(int32_t command) {
  switch (command) {
    case 3: return set_icon_list;
    case 108: return set_image_list_1;
    case 17: return set_etext_valid;
    case 20: return install_icon;
    case 77: return set_task_icon;
    case 47: return set_list;
    case 99: return set_dialog_text;
    case 102: return change_ltext;
    case 116: return set_pixels;
    case 117: return obj_copy;
    case 125: return get_work_area;
    case 128: return set_bitmap;
    case 129: return set_bitmap_pool;
    case 137: return alloc_cursor;
    case 138: return popup_menu;
    case 160: return draw_dialogbox;
    case 166: return obj_insert;
    case 181: return set_para_obj;
    case 184: return calculate_dialogbox;
    default: return nullptr;
  }
}

}  // namespace qe::link
