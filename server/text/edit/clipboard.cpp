// The clipboard for edit fields and list texts, through the display's
// clipboard. Every read waits at most the display's clipboard time.
#include "server/text/edit/clipboard.h"

#include <algorithm>
#include <optional>

#include "library/core/fifo.h"
#include "server/core/core_tables.h"
#include "server/core/event_queue.h"
#include "server/core/request_loop.h"
#include "server/forms/standin_pressing.h"
#include "server/objects/trees.h"
#include "server/text/lists/list_model.h"
#include "server/text/lists/list_texts.h"
#include "server/win32/display_open.h"

namespace qe {
namespace {

constexpr char16_t kEscape = 0xFFFF;
constexpr uint32_t kAttrPassword = 0x400;
constexpr long kInputRecordBytes = 12;

bool edit_field(const obj_rec* o) { return o->typ == QE_ETEXT || o->typ == QE_COMBO_BOX; }

std::optional<std::u16string> read_clipboard() {
  platform::Display* d = screen_state().display.get();
  if (!d) return std::nullopt;
  return d->clipboard_text(platform::kClipboardTimeoutMs);
}

// The clipboard's form: CR LF line ends, no escapes (icons are escapes too).
std::u16string clipboard_form(const std::u16string& s) {
  std::u16string out;
  out.reserve(s.size() + s.size() / 8);
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == kEscape) {
      i += 3;
    } else if (s[i] == u'\r' || s[i] == u'\n') {
      if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
      out += u"\r\n";
    } else {
      out += s[i];
    }
  }
  return out;
}

std::u16string lf_form(const std::u16string& s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'\r') {
      if (i + 1 < s.size() && s[i + 1] == u'\n') ++i;
      out += u'\n';
    } else {
      out += s[i];
    }
  }
  return out;
}

std::u16string edit_selected_text(const obj_rec* o) {
  int32_t start = 0, end = 0;
  edit_selection(o, &start, &end);
  const std::u16string value = etext_value(o) ? etext_value(o) : u"";
  const size_t a = size_t(std::clamp(std::min(start, end), 0, int32_t(value.size())));
  const size_t b = size_t(std::clamp(std::max(start, end), 0, int32_t(value.size())));
  return value.substr(a, b - a);
}

// The first line as typed keys, last first, as many as leave the fifo room for other input.
int32_t paste_keys(const std::u16string& text) {
  void* fifo = core_tables().input_fifo;
  if (!fifo) return 0;
  const std::u16string line = text.substr(0, text.find(u'\n'));
  const long used = std::max(qe_fifo_info(fifo), 0L);
  const long room = (kInputFifoSize - used) / kInputRecordBytes - kPasteFifoReserve;
  const int32_t n = int32_t(std::clamp<long>(room, 0, long(line.size())));
  for (int32_t i = n - 1; i >= 0; --i) unget_input_record(line[size_t(i)]);
  return n;
}

int32_t paste_into_list(obj_rec* o, const std::u16string& text) {
  list_rec* l = text_list_of(o);
  LtextChangeScope scope(o);
  const int32_t line = std::max(l->current, 0), column = l->cur_col;
  const int32_t saved = l->insert_mode;
  l->insert_mode = 1;
  const int32_t n = ltext_insert(0, line, o, column, text.c_str());
  l->insert_mode = saved;
  if (n < 0) return 0;
  ltext_select(o, line, column, l->current, l->cur_col);
  return n;
}

}  // namespace

int32_t clipboard_copy(obj_rec* o, const char16_t* text) {
  std::u16string source;
  if (!o) {
    source = text ? text : u"";
  } else if (edit_field(o)) {
    // A password field's value stays in the field.
    if (o->attr & kAttrPassword) return 0;
    source = edit_selected_text(o);
  } else if (list_rec* l = text_list_of(o)) {
    source = ltext_selected_text(o);
    const LtextRange r = ltext_range(l);
    for (int32_t i = std::max(r.l1, 0); l->marks && i <= r.l2 && i < l->line_count; ++i)
      bitset_put(l->marks, i, 0);
  } else {
    error_word = kErrNotAList;
    return -1;
  }
  if (source.empty()) return 0;
  platform::Display* d = screen_state().display.get();
  if (!d || !d->clipboard_set_text(clipboard_form(source))) {
    error_word = kErrClipboardRefused;
    return -1;
  }
  return 0;
}

int32_t clipboard_paste(obj_rec* o, std::u16string* text) {
  if (text) text->clear();
  const std::optional<std::u16string> got = read_clipboard();
  if (!got || got->empty()) return 0;
  std::u16string plain = lf_form(*got);
  if (!o) {
    const int32_t n = int32_t(std::min<size_t>(plain.size(), INT32_MAX));
    if (text) *text = std::move(plain);
    return n;
  }
  if (edit_field(o)) return paste_keys(plain);
  if (text_list_of(o)) return paste_into_list(o, plain);
  return 0;
}

int32_t clipboard_text_length() {
  const std::optional<std::u16string> got = read_clipboard();
  return got ? int32_t(std::min<size_t>(got->size(), INT32_MAX)) : 0;
}

}  // namespace qe
