// Popup menus of free entries (command 138): the entries and their texts go
// into the request's argument area, the texts as 16-bit copies.
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/events/events.h"
#include "library/objects/object_request.h"
#include "library/objects/popups.h"
#include "library/text/text.h"

namespace qe::objects {
namespace {

constexpr uint32_t kEntrySlot = 6;
constexpr uint32_t kEntryWords = 7;
constexpr int32_t kSelectable = 1, kChecked = 3;

struct WireEntry {
  int32_t w[kEntryWords];
};
static_assert(sizeof(WireEntry) == 28);

std::u16string wide_text(const void* text, bool narrow) {
  if (!narrow) return static_cast<const qe_wchar*>(text);
  qe_wchar* w = alloc_wcs_from_ansi(static_cast<const char*>(text));
  std::u16string out = w ? w : u"";
  qe_free(w);
  return out;
}

// The text from `slot` on; the slot behind it. Each text takes length / 2 + 1
// slots, so its terminator always fits.
uint32_t put_text_at(ArgumentArea& area, uint32_t slot, const std::u16string& text) {
  std::memcpy(area.bytes.data() + 4 * size_t(slot), text.c_str(), (text.size() + 1) * 2);
  return slot + uint32_t(text.size() / 2 + 1);
}

// The prefix code of a variable-argument text: its state, and how many units it takes.
int32_t prefix_state(qe_wchar first, size_t* skip) {
  *skip = 1;
  switch (first) {
    case QE_POPUP_ENTRY_DISABLED: return 0;
    case QE_POPUP_ENTRY_CHECKED: return kChecked;
    case QE_POPUP_ENTRY_BOLD: return QE_MENU_BOLD | kSelectable;
    default: *skip = 0; return kSelectable;
  }
}

}  // namespace
}  // namespace qe::objects

using namespace qe::objects;

extern "C" {

QE_API int qe_popup_menuW(popup_entry* entries, int count, int x, int y, int mode) {
  if (!entries || count < 1) return -1;
  const bool narrow = (mode & QE_POPUP_8BIT) != 0;
  std::vector<std::u16string> texts(static_cast<size_t>(count) * 2);
  size_t slots = kEntrySlot + size_t(count) * kEntryWords;
  for (size_t i = 0; i < size_t(count); ++i) {
    const void* parts[2] = {entries[i].text, entries[i].help};
    for (int k = 0; k < 2; ++k) {
      if (!parts[k]) continue;
      texts[2 * i + size_t(k)] = wide_text(parts[k], narrow);
      slots += texts[2 * i + size_t(k)].size() / 2 + 1;
    }
  }
  qe_flush();
  auto area = current_area();
  // What does not fit into the argument area is not sent at all.
  if (!area || 4 * slots > area->bytes.size()) return -1;
  uint32_t next = uint32_t(kEntrySlot + size_t(count) * kEntryWords);
  for (size_t i = 0; i < size_t(count); ++i) {
    const popup_entry& e = entries[i];
    WireEntry w = {{0, e.symbol, 0, e.state, e.number, e.extra1, e.extra2}};
    if (e.text) {
      w.w[0] = int32_t(slot_address(*area, next));
      next = put_text_at(*area, next, texts[2 * i]);
    }
    if (e.help) {
      w.w[2] = int32_t(slot_address(*area, next));
      next = put_text_at(*area, next, texts[2 * i + 1]);
    }
    std::memcpy(area->bytes.data() + 4 * (kEntrySlot + i * kEntryWords), &w, sizeof w);
  }
  return send(QE_CMD_popup_menu, 6, slot_address(*area, kEntrySlot), count, x, y, mode & ~QE_POPUP_8BIT, 0);
}

QE_API int qe_popup_menuA(popup_entry* entries, int count, int x, int y, int mode) {
  return qe_popup_menuW(entries, count, x, y, mode | QE_POPUP_8BIT);
}

QE_API int _qe_popup(int count, int x, int y, int mode, const void* const* texts) {
  if (count < 1 || !texts) return -1;
  const bool narrow = (mode & QE_POPUP_8BIT) != 0;
  std::vector<std::u16string> copies(static_cast<size_t>(count));
  std::vector<popup_entry> entries(static_cast<size_t>(count));
  for (size_t i = 0; i < entries.size(); ++i) {
    popup_entry& e = entries[i];
    e.number = int32_t(i);
    if (!texts[i]) {
      e.state = QE_MENU_SEPARATOR;
      continue;
    }
    copies[i] = wide_text(texts[i], narrow);
    size_t skip = 0;
    e.state = prefix_state(copies[i].empty() ? 0 : copies[i][0], &skip);
    copies[i].erase(0, skip);
    e.text = copies[i].c_str();
  }
  const int answer = qe_popup_menuW(entries.data(), count, x, y, mode & ~QE_POPUP_8BIT);
  // A task that catches events takes what arrived meanwhile into its local queue.
  if (qe_catch_events(2)) qe_add_events_to_queue(-1, -1, -1, DESTROY_ALL_GUI_EVENTS);
  return answer;
}

QE_API int qe_popupW(int count, int x, int y, int mode, ...) {
  if (count < 1) return -1;
  std::vector<const void*> texts(static_cast<size_t>(count));
  va_list args;
  va_start(args, mode);
  for (auto& t : texts) t = va_arg(args, const qe_wchar*);
  va_end(args);
  return _qe_popup(count, x, y, mode, texts.data());
}

QE_API int qe_popupA(int count, int x, int y, int mode, ...) {
  if (count < 1) return -1;
  std::vector<const void*> texts(static_cast<size_t>(count));
  va_list args;
  va_start(args, mode);
  for (auto& t : texts) t = va_arg(args, const char*);
  va_end(args);
  return _qe_popup(count, x, y, mode | QE_POPUP_8BIT, texts.data());
}

}  // extern "C"
