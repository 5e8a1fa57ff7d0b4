#include "toollink/frontend/dialog_box.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "Sarvint9.h"
#include "library/connection/error_report.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/transport/transport.h"
#include "library/vectors/graphic.h"

namespace {

constexpr int kWindowType = 13, kIconType = 20, kSwitchType = 5, kListType = 6;
constexpr int kIconLine = 48, kButtonLine = 41;
constexpr uint32_t kControlHandling = 0x20100009;

ST_RPBQEDIALOGBOX_HANDLE g_boxes[RPB_DBOX_COUNT];
// Trees of removed boxes, kept for the next ones: deleting a tree renumbers
// the trees behind it, and with them the other boxes' trees and windows.
std::vector<int> g_spare_trees;

void reset(ST_RPBQEDIALOGBOX_HANDLE& h) {
  for (int i = 0; i < 3; ++i) h.aslBtType[i] = h.aslButtonObj[i] = -1;
  h.slWinHeight = 200;
  h.slWinWidth = 638;
  h.slWinObj = h.slIconObj = h.slCheckBoxObj = h.slTxtObj = -1;
  h.slWinId = -1;
  h.ulMagicNo = RPB_DBOX_MAGIC;
}

// A caller's -1 names no box; the lookup itself asks for -1 to find a free entry.
ST_RPBQEDIALOGBOX_HANDLE* lookup(int id) {
  for (auto& h : g_boxes) {
    if (h.ulMagicNo != RPB_DBOX_MAGIC) reset(h);
    if (h.slWinId == id) return &h;
  }
  return nullptr;
}

ST_RPBQEDIALOGBOX_HANDLE* find_box(int id) { return id == -1 ? nullptr : lookup(id); }

int button_type(int button) {
  static const int types[] = {-1, 18, 19, 9, 14, 17};
  return button > 0 && button <= 5 ? types[button] : -1;
}

int symbol_number(int symbol) {
  static const int numbers[] = {0, 0x8000, 0x8001, 0x8010, 0x8002, 0x800D, 0x800E, 0x8013, 0x8016, 0x8014, 0x801E};
  return symbol > 0 && symbol <= 10 ? numbers[symbol] : 0;
}

std::string format_text(const char* format, va_list args) {
  if (!format) return "RpbQeDialogBoxDraw_va: pcFormat == NULL!";
  char text[RPB_DBOX_TEXT_MAX + 1];
  vsnprintf(text, sizeof text, format, args);
  return text;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t end = text.find_first_of("\r\n", start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    // CR LF is one break; a lone CR or LF is one too.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

// Rewrites one object's place, size and look through its description.
bool shape(int tree, int object, int x, int y, int width, int height, uint32_t attr, uint32_t handling,
           int design = -1) {
  qe::Object o{};
  if (qe_get_obj_desc(tree, object, &o) != 1) return false;
  o.x = x, o.y = y, o.width = width, o.height = height;
  o.attr |= attr;
  o.handle = handling;
  if (design >= 0) o.design = static_cast<uint8_t>(design);
  return qe_set_obj_desc(tree, object, &o) != -1;
}

int insert(int tree, int type) { return qe_obj_insert(tree, type, 0, -1, 0, -1, -1); }

void remove_objects(ST_RPBQEDIALOGBOX_HANDLE& h) {
  if (h.slWinObj >= 0) {
    int objects[] = {h.slIconObj, h.aslButtonObj[0], h.aslButtonObj[1], h.aslButtonObj[2], h.slCheckBoxObj,
                     h.slTxtObj};
    for (int o : objects)
      if (o >= 0) qe_obj_delete(h.slWinObj, o);
    g_spare_trees.push_back(h.slWinObj);
  }
  reset(h);
}

// The text as the list's lines: a shorter text leaves none of the longer
// one, and list lines are what the list draws.
bool write_lines(ST_RPBQEDIALOGBOX_HANDLE& h, const std::string& text) {
  std::vector<std::string> lines = split_lines(text);
  std::vector<const char*> p;
  for (const auto& l : lines) p.push_back(l.c_str());
  return qe_set_listA(h.slWinObj, h.slTxtObj, p.data(), int(p.size()), 0, nullptr, 1) != -1;
}

// A kept tree that is still a window tree here; -1 when none is. A tree of
// an earlier connection is gone, and asking for it must not raise the
// library's error box.
int spare_tree() {
  while (!g_spare_trees.empty()) {
    const int tree = g_spare_trees.back();
    g_spare_trees.pop_back();
    const int mode = qe_error_action(QE_ERROR_NOTE, nullptr);
    qe::Object o{};
    const bool window = qe_get_obj_desc(tree, -1, &o) == 1 && o.typ == kWindowType;
    qe_error_action(mode, nullptr);
    if (window) return tree;
  }
  return -1;
}

// A window closes with the windows it owns: the boxes drawn over a closed
// one are gone too, and their entries must not name their windows (the
// server hands the numbers out again).
void release_closed_boxes() {
  constexpr int kMaxWindows = 256;
  std::vector<qe_window_stack_rec> stack(kMaxWindows);
  const int n = qe_get_window_stack(stack.data(), kMaxWindows, 0);
  if (n < 0 || n >= kMaxWindows) return;  // a cut list cannot tell
  const int task = qe_get_task_table_id();
  for (auto& h : g_boxes) {
    if (h.ulMagicNo != RPB_DBOX_MAGIC || h.slWinId == -1) continue;
    bool shown = false;
    for (int i = 0; i < n && !shown; ++i) shown = stack[size_t(i)].word[6] == h.slWinId && stack[size_t(i)].word[8] == task;
    if (!shown) remove_objects(h);
  }
}

struct Request {
  const char* caption;
  const char* checkText;
  int checkState;
  int symbol;
  int buttons[3];
};

bool build(ST_RPBQEDIALOGBOX_HANDLE& h, const Request& r, const std::string& text) {
  const int tree = h.slWinObj;
  const int icon_line = r.symbol != EN_DBOX_SYMBOL_NONE ? kIconLine : 0;
  h.slWinHeight += icon_line;
  const int W = h.slWinWidth, H = h.slWinHeight;
  if (r.caption) {
    qe_set_elements(tree, -1, 16, 1);
    // Formatting may be off: then the caption goes as it is.
    if (qe_text_formatingA("%s")) qe_set_captionA(tree, -1, "%s", r.caption);
    else qe_set_captionA(tree, -1, r.caption);
  }
  if (!shape(tree, -1, 0, 0, W, H, 0x22, RpbQeServerIsOnRemoteConnection() ? 0x208 : 8)) return false;
  if (icon_line) {
    if ((h.slIconObj = insert(tree, kIconType)) < 0) return false;
    if (!shape(tree, h.slIconObj, 20, -48, 32, 32, 0, 0, 0xFF)) return false;
    qe_set_icon_fromA(tree, h.slIconObj, -1, -1, symbol_number(r.symbol), nullptr);
  }
  int x = W - 120, made = 0;
  for (int b : r.buttons) {
    if (b == EN_DBOX_BTN_NONE) continue;
    h.aslBtType[made] = button_type(b);
    if (h.aslBtType[made] < 0 || (h.aslButtonObj[made] = insert(tree, h.aslBtType[made])) < 0) return false;
    if (!shape(tree, h.aslButtonObj[made], x, 16 - H, 100, 25, 2, kControlHandling)) return false;
    x -= 108;
    ++made;
  }
  const int button_line = made ? kButtonLine : 0;
  if (r.checkText) {
    if ((h.slCheckBoxObj = insert(tree, kSwitchType)) < 0) return false;
    if (!shape(tree, h.slCheckBoxObj, 20, 16 - H, x + 80, 25, 4, kControlHandling, 0xFF)) return false;
    qe_set_text_unformatedA(tree, h.slCheckBoxObj, r.checkText, 0);
    qe_set_switch(tree, h.slCheckBoxObj, r.checkState ? 1 : 0);
  }
  if (!text.empty()) {
    if ((h.slTxtObj = insert(tree, kListType)) < 0) return false;
    qe::Object w{}, o{};
    if (qe_get_obj_desc(tree, -1, &w) != 1 || qe_get_obj_desc(tree, h.slTxtObj, &o) != 1) return false;
    o.x = 20, o.y = button_line - H + 25, o.width = W - 40, o.height = H - button_line - icon_line - 50;
    o.attr |= 0x800;
    o.handle = 1;
    o.font_type = 2, o.font_height = 12, o.color = w.color;
    if (qe_set_obj_desc(tree, h.slTxtObj, &o) == -1 || !write_lines(h, text)) return false;
  }
  return true;
}

}  // namespace

int RpbQeDialogBoxDraw_va(const char* caption, const char* checkText, int checkState, const char* format,
                          EN_DBOX_SYMBOL symbol, EN_DBOX_BTN b1, EN_DBOX_BTN b2, EN_DBOX_BTN b3, va_list args) {
  ST_RPBQEDIALOGBOX_HANDLE* h = lookup(-1);
  if (!h) return -1;
  reset(*h);
  std::string text = format_text(format, args);
  h->slWinObj = spare_tree();
  if (h->slWinObj >= 0) qe_set_elements(h->slWinObj, -1, 16, 0);
  else h->slWinObj = insert(-1, kWindowType);
  if (h->slWinObj < 0) {
    reset(*h);
    return -1;
  }
  Request r{caption, checkText, checkState, symbol, {b1, b2, b3}};
  int window = build(*h, r, text) ? qe_form_draw(h->slWinObj) : -1;
  if (window < 0) {
    remove_objects(*h);
    return -1;
  }
  h->slWinId = window;
  return window;
}

int RpbQeDialogBoxDraw(const char* caption, const char* checkText, int checkState, const char* format,
                       EN_DBOX_SYMBOL symbol, EN_DBOX_BTN b1, EN_DBOX_BTN b2, EN_DBOX_BTN b3, ...) {
  va_list args;
  va_start(args, b3);
  int id = RpbQeDialogBoxDraw_va(caption, checkText, checkState, format, symbol, b1, b2, b3, args);
  va_end(args);
  return id;
}

int RpbQeDialogBoxSetText(int id, const char* format, ...) {
  ST_RPBQEDIALOGBOX_HANDLE* h = find_box(id);
  if (!h) return -1;
  va_list args;
  va_start(args, format);
  std::string text = format_text(format, args);
  va_end(args);
  if (h->slTxtObj >= 0) write_lines(*h, text);
  qe_flush();
  return id;
}

int RpbQeDialogBoxRedraw(int id) {
  ST_RPBQEDIALOGBOX_HANDLE* h = find_box(id);
  if (!h) return -1;
  qe_form_redraw(h->slWinId);
  remove_objects(*h);
  release_closed_boxes();
  return id;
}

int RpbQeDialogBoxGetCheckboxState(int id) {
  ST_RPBQEDIALOGBOX_HANDLE* h = find_box(id);
  if (!h || h->slCheckBoxObj < 0) return 0;
  return qe_get_switch(h->slWinObj, h->slCheckBoxObj) > 0 ? RPB_DBOX_CHECKED : RPB_DBOX_UNCHECKED;
}

int RpbQeDialogBoxDecodeEvent(int id, int event) {
  ST_RPBQEDIALOGBOX_HANDLE* h = find_box(id);
  if (!h || RpbQeEventDecodeSource(event) != id) return 0;
  if (h->slCheckBoxObj >= 0 && event == h->slCheckBoxObj) return RpbQeDialogBoxGetCheckboxState(id);
  for (int i = 0; i < 3; ++i) {
    if (h->aslButtonObj[i] < 0 || event != h->aslButtonObj[i]) continue;
    switch (h->aslBtType[i]) {
      case 18: return RPB_DBOX_YES;
      case 19: return RPB_DBOX_NO;
      case 14: return RPB_DBOX_OK;
      case 9: return RPB_DBOX_CANCEL;
      case 17: return RPB_DBOX_CONTINUE;
      default: return 0;
    }
  }
  return 0;
}

int RpbQeDialogBox(const char* caption, const char* checkText, int checkState, const char* format,
                   EN_DBOX_SYMBOL symbol, EN_DBOX_BTN b1, EN_DBOX_BTN b2, EN_DBOX_BTN b3, ...) {
  va_list args;
  va_start(args, b3);
  int id = RpbQeDialogBoxDraw_va(caption, checkText, checkState, format, symbol, b1, b2, b3, args);
  va_end(args);
  if (id < 0) return 0;
  int code = 0;
  while (!(code & 0xFFFF)) code = RpbQeDialogBoxDecodeEvent(id, qe_event());
  code |= RpbQeDialogBoxGetCheckboxState(id);
  RpbQeDialogBoxRedraw(id);
  return code;
}

int RpbQeEventDecodeSource(int event) {
  Qe_event info{};
  if (qe_get_event_info(&info) == -1 || info.object != event) return -1;
  if (info.window_id == -1 && RpbQeServerIsOnRemoteConnection()) return info.from;
  return info.window_id;
}

namespace qe::frontend {
const ST_RPBQEDIALOGBOX_HANDLE* dialog_box_entry(int id) { return find_box(id); }
}  // namespace qe::frontend
