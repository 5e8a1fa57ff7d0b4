#include "tools/QeTaskMgr/trace_decode.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "library/objects/texts.h"
#include "library/transport/commands.h"
#include "tools/QeTaskMgr/trace_names.h"

namespace qe::taskmgr {

template <typename Unit>
bool looks_like_call(const Unit* text, size_t count) {
  int open = 0, close = 0;
  bool before_first = true;
  for (size_t i = 0; i < count && text[i]; ++i) {
    Unit c = text[i];
    if (c == '(') {
      ++open;
      before_first = false;
    } else if (c == ')') {
      if (close >= open) return false;  // a ")" before its "("
      ++close;
    } else if (before_first && (c == ' ' || c == '"' || c == '+' || c == '-' || c == '.' || c == ':')) {
      return false;
    }
  }
  return open > 0 && open == close;
}
template bool looks_like_call<char>(const char*, size_t);
template bool looks_like_call<char16_t>(const char16_t*, size_t);

std::u16string seconds_text(int32_t ms) {
  char b[48];
  long s = ms / 1000, c = (ms % 1000) / 10;
  if (ms % 1000 == 0)
    std::snprintf(b, sizeof b, "%ld", s);
  else
    std::snprintf(b, sizeof b, "%ld,%02ld", s, c < 0 ? -c : c);
  return widen(b);
}

std::u16string format_text(std::u16string_view f, const std::vector<FormatArg>& args) {
  std::u16string out;
  size_t next = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != u'%') {
      out.push_back(f[i]);
      continue;
    }
    if (i + 1 < f.size() && f[i + 1] == u'%') {
      out.push_back(u'%');
      ++i;
      continue;
    }
    // %[flags][width][.precision][length]conversion
    std::string conv_format = "%";
    size_t j = i + 1;
    while (j < f.size() && std::u16string_view(u"-+ #0").find(f[j]) != std::u16string_view::npos && conv_format.size() < 6)
      conv_format.push_back(static_cast<char>(f[j++]));
    int width = 0;
    while (j < f.size() && f[j] >= u'0' && f[j] <= u'9') {
      width = std::min(width * 10 + (f[j] - u'0'), 200);
      ++j;
    }
    int precision = -1;
    if (j < f.size() && f[j] == u'.') {
      precision = 0;
      ++j;
      while (j < f.size() && f[j] >= u'0' && f[j] <= u'9') {
        precision = std::min(precision * 10 + (f[j] - u'0'), 200);
        ++j;
      }
    }
    while (j < f.size() && (f[j] == u'l' || f[j] == u'h')) ++j;
    if (j >= f.size()) break;
    char16_t conv = f[j];
    i = j;
    const FormatArg* a = next < args.size() ? &args[next] : nullptr;
    ++next;
    std::u16string field;
    if (conv == u's' || conv == u'S') {
      if (a && a->text) field = *a->text;
      else if (a) field = widen(std::to_string(a->number));
      if (precision >= 0 && field.size() > static_cast<size_t>(precision)) field.resize(static_cast<size_t>(precision));
    } else if (conv == u'c' || conv == u'C') {
      long v = a ? a->number : 0;
      if (a && a->text) v = a->text->empty() ? 0 : (*a->text)[0];
      if (v) field.push_back(static_cast<char16_t>(v));
    } else if (std::u16string_view(u"diuxXo").find(conv) != std::u16string_view::npos) {
      if (a && a->text) {
        field = *a->text;
      } else {
        if (width) conv_format += std::to_string(width);
        if (precision >= 0) conv_format += "." + std::to_string(precision);
        conv_format += 'l';
        conv_format.push_back(static_cast<char>(conv));
        char b[256];
        long v = a ? a->number : 0;
        if (conv == u'd' || conv == u'i')
          std::snprintf(b, sizeof b, conv_format.c_str(), v);
        else
          std::snprintf(b, sizeof b, conv_format.c_str(), static_cast<unsigned long>(static_cast<uint32_t>(v)));
        out += widen(b);
        continue;
      }
    } else {
      continue;  // an unknown conversion prints nothing
    }
    bool left = conv_format.find('-') != std::string::npos;
    if (field.size() < static_cast<size_t>(width)) {
      std::u16string pad(static_cast<size_t>(width) - field.size(), u' ');
      field = left ? field + pad : pad + field;
    }
    out += field;
  }
  return out;
}

namespace {

std::u16string make_icon(int colour, int number) {
  qe_wchar b[16] = {};
  int n = qe_make_text_iconW(b, -1, colour, number);
  std::u16string out(b, b + std::clamp(n, 0, 8));
  out.push_back(u' ');
  return out;
}

// The icons of the lines, made once each.
const std::u16string& icon(int colour, int number) {
  static const std::map<std::pair<int, int>, std::u16string> icons = [] {
    std::map<std::pair<int, int>, std::u16string> m;
    for (int n : {13, 21, 22, 23, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38}) m[{-3, n}] = make_icon(-3, n);
    for (int n : {0x8002, 0x800B}) m[{-1, n}] = make_icon(-1, n);
    return m;
  }();
  return icons.at({colour, number});
}

std::u16string icon_prefix(int n) {
  switch (n) {
    case 8: case 16: case 17: return icon(-3, 13);
    case 9: case 10: case 33: return icon(-3, 25);
    case 13: case 14: case 26: return icon(-3, 21);
    case 19: case 20: case 85: return icon(-3, 22) + icon(-3, 23);
    case 77: return icon(-3, 23);
    case 27: case 45: return icon(-3, 38);
    case 31: case 36: case 37: case 88: case 89: return icon(-3, 32);
    case 38: return icon(-3, 34);
    case 41: return icon(-3, 33);
    case 70: return icon(-1, 0x8002);
    case 72: case 81: case 82: case 83: return icon(-3, 35);
    case 79: case 84: return icon(-3, 36);
    case 86: case 87: return icon(-3, 37);
    default: return {};
  }
}

// Name of command `number`, and whether the command has one of its own.
std::u16string command_name(int number, bool* named = nullptr) {
  struct Name {
    std::u16string text;
    bool named = false;
  };
  // Names of the command numbers, looked up once.
  static const std::vector<Name> names = [] {
    std::vector<Name> v(QE_COMMAND_NAME_COUNT);
    for (int i = 0; i < QE_COMMAND_NAME_COUNT; ++i) {
      char b[QE_FUNCTION_NAME_SIZE] = {};
      int r = qe_get_function_name(i, b);
      v[static_cast<size_t>(i)] = {widen(b), r == 1 && b[0] && !(b[0] >= '0' && b[0] <= '9')};
    }
    return v;
  }();
  if (number < 0 || number >= QE_COMMAND_NAME_COUNT) {
    if (named) *named = false;
    return {};
  }
  if (named) *named = names[static_cast<size_t>(number)].named;
  return names[static_cast<size_t>(number)].text;
}

std::u16string printed(const char* format, auto... v) {
  char b[512];
  std::snprintf(b, sizeof b, format, v...);
  return widen(b);
}

bool is_closing_kind(int kind) {
  switch (kind) {
    case 1: case 3: case 9: case 13: case 15: case 20: case 23: case 30: case 33: case 34: case 38:
    case 42: case 45: case 47: case 51: case 59: case 68: case 88: case 90: case 92: case 94:
      return true;
    default:
      return false;
  }
}

int depth_change_after(int kind, const TraceRecord& r) {
  switch (kind) {
    case 0: return r.partner == 160 ? 1 : 0;
    case 2: case 4: case 8: case 12: case 14: case 19: case 22: case 35: case 37: case 41: case 44:
    case 50: case 58: case 75: case 87: case 89: case 91: case 93:
      return 1;
    case 32: return r.word(1) == 0 ? 1 : 0;
    case 1: case 3: case 13: case 15: case 20: case 23: case 33: case 34: case 42: case 45: case 47:
    case 51: case 59: case 68: case 90: case 92: case 94:
      return -1;
    default:
      return 0;
  }
}

}  // namespace

int choose_snapshot(const SnapshotList& snapshots, int32_t time, int task) {
  if (snapshots.empty()) return -1;
  int chosen = 0;
  for (size_t i = snapshots.size(); i-- > 0;) {
    if (snapshots[i].time <= time || snapshots[i].count() <= static_cast<size_t>(task)) {
      chosen = static_cast<int>(i);
      break;
    }
  }
  if (static_cast<size_t>(task) >= snapshots[static_cast<size_t>(chosen)].count()) return -1;
  const auto& names = snapshots[static_cast<size_t>(chosen)].names;
  if (chosen > 0 && !names[static_cast<size_t>(task)]) --chosen;
  return chosen;
}

// The names a record is decoded with.
struct TraceDecoder::Names {
  const NameSnapshot* snap = nullptr;
  bool named(int32_t task) const {
    return task >= 0 && static_cast<size_t>(task) < snap->count() && snap->names[static_cast<size_t>(task)] &&
           !snap->names[static_cast<size_t>(task)]->empty();
  }
  std::u16string quoted(int32_t task) const {
    std::string name;
    if (task >= 0 && static_cast<size_t>(task) < snap->count() && snap->names[static_cast<size_t>(task)])
      name = *snap->names[static_cast<size_t>(task)];
    size_t from = !name.empty() && name[0] == '"' ? 1 : 0;
    size_t end = name.find_first_of(" \t", from);
    return u"\"" + widen(name.substr(from, end == std::string::npos ? std::string::npos : end - from)) + u"\"";
  }
  int32_t count() const { return static_cast<int32_t>(snap->count()); }
};

TraceDecoder::TraceDecoder(std::function<std::u16string(int)> fetch) : fetch_(std::move(fetch)) {
  qe_wchar b[8] = {};
  qe_make_text_ctrlW(b, -1, -1, 9, -1);
  colour9_.assign(b, b + 4);
}

const std::u16string& TraceDecoder::resource_text(int n) {
  static const std::u16string empty;
  if (n < 0 || n >= static_cast<int>(texts_.size())) return empty;
  auto& slot = texts_[static_cast<size_t>(n)];
  if (!slot) slot = icon_prefix(n) + (fetch_ ? fetch_(n) : std::u16string());
  return *slot;
}

void TraceDecoder::drop_texts() { texts_ = {}; }

void TraceDecoder::start(size_t tasks, bool learn_names) {
  tracks_.reset(tasks);
  pending_dialog_ = -1;
  learn_names_ = learn_names;
}

std::u16string TraceDecoder::kind_text(const TraceRecord& r, const Names& names, int* depth_after,
                                       bool* closing) {
  auto text = [&](int n, const std::vector<FormatArg>& args = {}) { return format_text(resource_text(n), args); };
  const int32_t a0 = r.word(0), a1 = r.word(1), a2 = r.word(2);
  *depth_after = depth_change_after(r.kind, r);
  *closing = is_closing_kind(r.kind);
  auto return_text = [&] {
    bool named = false;
    command_name(a1, &named);
    if (a1 == 13) return icon(-3, 22) + printed("return = 0x%x", static_cast<unsigned>(a0));
    if (named) return icon(-3, 22) + printed("return = %d", a0);
    return icon(-3, 22) + u"return = 1";
  };
  auto error_return = [&] {
    if (a0 < 1) return colour9_ + printed("return = -1, errno = %ld", static_cast<long>(a1));
    return printed("return = %ld", static_cast<long>(a0));
  };
  switch (r.kind) {
    case 0: {
      std::u16string t = icon(-3, 25);
      auto w = [&](size_t i) { return r.word(i); };
      switch (r.partner) {
        case 13:
          if (w(2) == -1)
            t += printed("qe_form_draw(%d", w(0));
          else
            t += printed("qe_form_draw_ext(%d,0x%x,0x%x", w(0), static_cast<unsigned>(w(2)), static_cast<unsigned>(w(3)));
          break;
        case 14:
          t += printed("qe_form_redraw(0x%x", static_cast<unsigned>(w(0)));
          break;
        case 73:
          t += printed("qe_change_g_obj(%d,%d,%d,%d,", w(0), w(1), w(4), w(3)) + change_mode_name(w(5)) +
               printed(",0x%x", static_cast<unsigned>(w(2)));
          break;
        case 128: {
          int32_t k = w(2);
          bool data = k == 6 || k == 7 || k == 8 || k == 9 || k == 13 || k == 20;
          t += data ? u"qe_set_data(" : u"qe_set_bitmap(";
          t += pool_name(w(0)) + printed(",%d,", w(1)) + bitmap_kind_name(k) +
               printed(",0x%x,%d", static_cast<unsigned>(w(3)), w(4));
          break;
        }
        default: {
          t += command_name(r.partner) + u"(";
          for (int i = 0; i < r.count; ++i)
            t += printed(i + 1 < r.count ? "%ld," : "%ld", static_cast<long>(w(static_cast<size_t>(i))));
        }
      }
      return t + u")";
    }
    case 1: case 15: return a0 < 0 ? text(11, {-a0}) : text(12, {a0});
    case 2:
      if (a0 == -2) return text(49);
      return text(9, {(static_cast<uint32_t>(a0) >> 24) == 0x80 ? long{a0 & 0xFFFFFF} * 4 : long{a0}});
    case 3:
      if (a1 == -1 && a0 != -1) return text(21, {event_name(a0)});
      if (a0 != -1 && names.named(a1)) return text(22, {event_name(a0), names.quoted(a1)});
      return text(23, {event_name(a0)});
    case 4: return text(10);
    case 5:
      if (a1 == -1) return text(16, {event_name(a0)});
      if (names.named(a1)) return text(17, {names.quoted(a1), event_name(a0)});
      if (a0 == -86) return icon(-3, 13) + u"qe_event() = " + event_name(a0) + printed(", signal = %ld", long{a1});
      return icon(-3, 13) + u"qe_event() = " + event_name(a0);
    case 7: return text(26);
    case 8:
      if (r.task == 0) return names.named(r.partner) ? text(19, {names.quoted(r.partner)}) : text(20);
      return names.named(r.partner) ? text(87, {names.quoted(r.partner)}) : text(86);
    case 9: case 10:
      return r.partner != 0 && names.named(r.partner) ? text(13, {names.quoted(r.partner)}) : text(14);
    case 11: {
      if (!names.named(r.partner)) return text(32);
      long f = a2 & 0xFF, g = static_cast<uint32_t>(a2) >> 16;
      if (a0 == -84) return text(90, {f, g, names.quoted(r.partner), event_name(-84), a1});
      return text(a2 & 0x100 ? 91 : 31, {f, g, names.quoted(r.partner), event_name(a0), key_name(a1)});
    }
    case 12: return icon(-3, 25) + u"GeneralEventProc()";
    case 13: return u"GeneralEventProc() done";
    case 14: return static_cast<uint32_t>(a0) == 0xff439eb2 ? text(6) : text(7, {a0});
    case 16: return text(8, {a0});
    case 17: case 31: case 69: {
      bool wide = r.kind == 69;
      size_t units = wide ? r.payload_size / 2 : r.payload_size;
      auto unit = [&](size_t i) -> char16_t { return wide ? r.unit(i) : r.payload()[i]; };
      size_t len = 0;
      while (len < units && unit(len)) ++len;
      size_t from = 0;
      char16_t lead = len ? unit(0) : 0;
      if (lead == kTextOpen || lead == kTextClose) from = 1;
      std::u16string body;
      for (size_t i = from; i < len; ++i) body.push_back(unit(i));
      *closing = lead == kTextClose;
      *depth_after = lead == kTextOpen ? 1 : lead == kTextClose ? -1 : 0;
      if (lead != kTextClose && looks_like_call(body.c_str(), body.size())) return icon(-3, 25) + body;
      return body;
    }
    case 18: {
      size_t len = 0;
      while (len < r.payload_size && r.payload()[len]) ++len;
      if (len == 0) return icon(-3, 28) + text(4);
      return icon(-3, 28) + widen(std::string(reinterpret_cast<const char*>(r.payload()), len));
    }
    case 19: return text(33);
    case 20: return text(34);
    case 21:
      if (a0 >= 1 && a0 < names.count()) return icon(-1, 0x800B) + text(35, {names.quoted(a0)});
      return {};
    case 22: return text(29);
    case 23: return return_text();
    case 24:
      return names.named(a0) ? text(88, {printed("%ld", long{a1}), names.quoted(a0)})
                             : text(89, {printed("%ld", long{a1}), a0});
    case 25:
      return names.named(a0) ? text(36, {event_name(a1), names.quoted(a0)}) : text(37, {event_name(a1), a0});
    case 26: return printed("qe_alloc_message() = %ld", long{a0});
    case 27: return printed("qe_free_message() = %ld", long{a0});
    case 28: return printed("qe_write_message() = %ld", long{a0});
    case 29: return printed("qe_read_message() = %ld", long{a0});
    case 30: return text(30);
    case 32: return text(38, {a0});
    case 33: {
      long long rate = a1 > 0 ? static_cast<long long>(a0) * 1000 / a1 : 0;
      if (a1 >= 100001 && a0 >= 1001 && rate >= 1) return text(39, {seconds_text(a1), static_cast<long>(rate)});
      return text(40, {seconds_text(a1)});
    }
    case 34: return a1 > 0 ? text(42, {a0, seconds_text(a1)}) : text(43, {a0});
    case 35: return text(41);
    case 36: return command_name(a0) + u"()";
    case 37: return text(87, {names.quoted(a0)});
    case 38: return text(45, {names.quoted(a0)});
    case 39: return text(27, {command_name(a1)});
    case 40: return icon(-3, 37) + return_text();
    case 41:
      if (a0 != -1 || a2 != -1)
        return icon(-3, 25) + printed("qe_read(%ld,0x%lx,%ld)", long{a0}, static_cast<unsigned long>(static_cast<uint32_t>(a1)), long{a2});
      return icon(-3, 25) + text(46);
    case 42:
      if (a2 == -2) return text(47, {a0, seconds_text(a1)});
      return error_return();
    case 43: return colour9_ + text(48, {command_name(a0), a1, error_text(a2)});
    case 44:
      if (a2 > 0) return icon(-3, 25) + printed("(%ld/%ld) ", long{a1} + 1, long{a2}) + command_name(a0) + u"()";
      return icon(-3, 25) + command_name(a0) + u"()";
    case 45: return printed("return = %ld", long{a0});
    case 46:
      if (a1 == -1 && a0 != -1) return text(24, {event_name(a0)});
      if (a0 != -1 && names.named(a1)) return text(25, {event_name(a0), names.quoted(a1)});
      return {};
    case 47: return text(5);
    case 49: {
      long rsc = static_cast<uint32_t>(a1) >> 24;
      if (rsc == 255) rsc = -1;
      long tree = static_cast<int8_t>(a1 >> 16 & 0xFF);
      return icon(-3, 25) + printed("qe_define_callback(mode=%ld,rsc=%ld,tree=%ld,name=", long{a0}, rsc, tree) +
             event_name(static_cast<int16_t>(a1 & 0xFFFF)) + printed(") = %ld", long{a2});
    }
    case 50: return icon(-3, 26) + printed("Enter Callback function (ID=%ld)", long{a0});
    case 51:
      if (a0 == -1) return icon(-3, 27) + u"Callback-function finished, Message removed from message queue";
      return icon(-3, 27) + printed("Callback-function finished, Message %ld posted to message queue", long{a0});
    case 58:
      return icon(-3, 25) + printed("qe_write(%ld,0x%lx,%ld)", long{a0}, static_cast<unsigned long>(static_cast<uint32_t>(a1)), long{a2});
    case 59: return error_return();
    case 68: return text(70);
    case 72: {
      std::u16string t = icon(-3, 29) + printed("Mouse: x=%ld, y=%ld", long{a0 & 0x3FFF}, long{a0 >> 14 & 0x3FFF});
      if (a0 & (1 << 29)) t += u", left";
      if (a0 & (1 << 30)) t += u", middle";
      if (static_cast<uint32_t>(a0) & (1u << 31)) t += u", right";
      return t;
    }
    case 73: return icon(-3, 31) + printed("Keyboard: key=0x%x, ", static_cast<unsigned>(a0)) + key_name(a0);
    case 74:
      return icon(-3, 30) + printed("Touch: x=%ld, y=%ld, touched=%ld", long{a0 & 0x3FFF}, long{a0 >> 14 & 0x3FFF},
                                    long{a0 >> 29 & 1});
    case 75: return printed("CreatePopupWindow() = 0x%lx", static_cast<unsigned long>(static_cast<uint32_t>(a0)));
    case 76: return printed("DestroyPopupWindow() = 0x%lx", static_cast<unsigned long>(static_cast<uint32_t>(a0)));
    case 78: return u"qe_flush()";
    case 87: return text(72);
    case 88: return a0 == 1 ? text(73) : text(74);
    case 93:
      if ((a0 & 0xFF00) == 0x100) return text(84);
      [[fallthrough]];
    case 89:
      switch (a0 & 0xFF00) {
        case 0x100: return text(79);
        case 0x200: return text(80);
        case 0x400: return text(83);
        case 0x800: return text(82);
        default: return text(75);
      }
    case 90: case 94: {
      bool named = false;
      std::u16string name = command_name(a0, &named);
      return text(76, {named ? name : u"-1"});
    }
    case 91: return text(77);
    case 92: return text(78);
    default: return {};
  }
}

size_t TraceDecoder::decode_trace_record(LineStore& columns, int32_t time, const TraceRecord& r,
                                         SnapshotList& snapshots, int tick_unit) {
  int chosen = choose_snapshot(snapshots, time, r.task);
  if (chosen < 0) return columns.count();
  const size_t task = static_cast<size_t>(r.task);
  if (tracks_.bytes.size() <= task) tracks_.bytes.resize(task + 1, 0);
  const size_t tasks = tracks_.bytes.size();

  // Init records name their task when the recording brought no names of its own.
  if (learn_names_ && r.kind == 18 && !snapshots.empty()) {
    std::string text(reinterpret_cast<const char*>(r.payload()), r.payload_size);
    text = text.substr(0, text.find('\0'));
    constexpr std::string_view kInit = "qe_init_appl(";
    if (text.compare(0, kInit.size(), kInit) == 0) text.erase(0, kInit.size());
    if (size_t q = text.rfind('"'); q != std::string::npos) text.resize(q);
    NameSnapshot snap = snapshots.back();
    snap.time = time;
    if (task < snap.count()) {
      snap.names[task] = text;
      snapshots.push_back(std::move(snap));
      chosen = static_cast<int>(snapshots.size()) - 1;
    }
  }
  Names names{&snapshots[static_cast<size_t>(chosen)]};

  std::u16string time_cell = widen(format_trace_time(time, static_cast<int32_t>(0x80000002), tick_unit));

  std::u16string row;
  for (size_t t = 1; t < task; ++t) {
    for (int d = tracks_.depth(t); d > 0 && row.size() < kClientPrefix; --d) row.push_back(kMarkPass);
    row.push_back(u'\t');
  }

  const bool ended = tracks_.bytes[task] == kTrackEnded;
  if (!ended) {
    int depth = tracks_.depth(task);
    switch (r.kind) {
      case 7:
        if (pending_dialog_ == r.task)
          pending_dialog_ = -1;
        else
          ++depth;
        break;
      case 9: case 30: case 38: case 68:
        --depth;
        break;
      case 87:
        depth = 0;
        break;
      default:
        break;
    }
    tracks_.set_depth(task, depth);
  }

  int change = 0;
  bool closing = false;
  std::u16string text = kind_text(r, names, &change, &closing);
  if (r.kind == 0 && r.partner == 160) pending_dialog_ = r.task;

  if (!ended) {
    int depth = tracks_.depth(task);
    for (int d = 1; d <= depth; ++d) row.push_back(d < depth ? kMarkPass : closing ? kMarkClose : kMarkOpen);
  }
  row += text;
  while (!row.empty() && (row.back() == u'\r' || row.back() == u'\n')) row.pop_back();
  if (row.size() > kRowUnits) row.resize(kRowUnits);
  if (!ended) tracks_.set_depth(task, tracks_.depth(task) + change);

  std::u16string server, clients;
  auto marks = [&](size_t t, std::u16string& out, size_t limit) {
    for (int d = tracks_.depth(t); d > 0 && out.size() < limit; --d) out.push_back(kMarkPass);
  };
  if (task == 0) {
    server = row;
    for (size_t t = 1; t < tasks; ++t) {
      marks(t, clients, kClientCell);
      if (clients.size() < kClientCell) clients.push_back(u'\t');
    }
  } else {
    marks(0, server, kServerBars);
    clients = row;
    clients.push_back(u'\t');
    for (size_t t = task + 1; t < tasks; ++t) {
      marks(t, clients, kClientCell);
      if (clients.size() < kClientCell) clients.push_back(u'\t');
    }
  }
  auto escape = [](std::u16string& cell) {
    std::u16string out;
    out.reserve(cell.size());
    for (char16_t c : cell) {
      if (c == u'\r')
        out += u"\\0x0d";
      else if (c == u'\n')
        out += u"\\0x0a";
      else
        out.push_back(c);
    }
    cell.swap(out);
  };
  escape(server);
  escape(clients);
  if (server.size() > kRowUnits) server.resize(kRowUnits);
  if (clients.size() > kRowUnits) clients.resize(kRowUnits);
  columns.add(time_cell, server, clients);
  return columns.count();
}

}  // namespace qe::taskmgr
