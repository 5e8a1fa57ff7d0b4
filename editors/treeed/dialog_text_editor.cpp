#include "editors/treeed/dialog_text_editor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/dialogs/formatted_texts.h"
#include "editors/treeed/treeed_palette.h"
#include "editors/treeed/treeed_link.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_wait.h"
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/desktop/editors.h"
#include "library/events/events.h"
#include "library/images/icon.h"
#include "library/objects/caption_text.h"
#include "library/objects/colors.h"
#include "library/objects/dialogs.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/popups.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/transport/transport.h"
#include "library/vectors/graphic.h"
#include "library/resources/resources.h"
#include "library/text/text.h"

namespace qe::treeed {
namespace {

constexpr int kWindowRecord = 13, kEndRecord = 12, kBox = 0, kText = 1, kList = 6, kIcon = 20,
              kGroupBox = 24;
constexpr int32_t kCancel = 9, kOk = 14, kContinue = 17, kYes = 18, kNo = 19;
constexpr int kRightButton = 0x8000FC;
constexpr uint32_t kContextBit = 0x1000;
constexpr int kSaveQuestion = 0, kCloseQuestion = 15, kButtonPresent = 33, kNoRoom = 34;
constexpr int kIconBytes = 766;

// Popup entries: text of tree -2 and icon (below 0x8000 the designer's).
enum MenuEntry { kChoose = 0, kEditText = 2, kRemove = 4, kUndo = 6, kClose = 8, kMenuEntries = 9 };
struct MenuLine {
  int text, icon;
};
constexpr MenuLine kMenu[kMenuEntries] = {{44, 0}, {0, 0}, {32, 0x801B}, {0, 0}, {45, 0x801C},
                                          {0, 0},  {42, 0x8019}, {0, 0}, {43, 0x8003}};
constexpr int kMenuSlot = 64;
constexpr char16_t kDisabled = 0x0001;

bool is_button(int32_t t) { return t == kCancel || t == kOk || t == kContinue || t == kYes || t == kNo; }
bool is_symbol(int32_t t) { return t == 0x8000 || t == 0x8001 || t == 0x8002 || t == 0x800B || t == 0x800C; }
bool holds_text(int type) { return type == kBox || type == kText || type == kList || type == kGroupBox; }

// The standard button's event code (-2 .. -6) and its type.
int32_t button_of_code(int code) {
  switch (code) {
    case -2: return kCancel;
    case -3: return kOk;
    case -4: return kContinue;
    case -5: return kYes;
    case -6: return kNo;
    default: return -1;
  }
}

// The standard button's event code, which also numbers it in a tree.
int button_code(int32_t type) {
  for (int code = -2; code >= -6; --code)
    if (button_of_code(code) == type) return code;
  return -1;
}

// A palette entry dropped from the designer: the button it adds, -1 none.
int32_t button_of_palette(int32_t code) {
  if (code < 40000 || code > 49999 || !(code & 0x200)) return -1;
  switch (code) {
    case 40506: case 40531: return kNo;
    case 40507: case 40530: return kYes;
    case 40508: case 40529: return kContinue;
    case 40509: case 40526: return kOk;
    case 40510: case 40521: return kCancel;
    default: return -1;
  }
}

std::u16string widen(const char* name) {
  std::u16string out;
  for (const char* c = name; *c; ++c) out += char16_t(static_cast<unsigned char>(*c));
  return out;
}

Object desc_of(int tree, int object) {
  Object o{};
  o.typ = -1;
  QuietErrors quiet;
  if (qe_get_obj_desc(tree, object, &o) < 0) o.typ = -1;
  return o;
}

// Empties a reused preview but for its window and end records.
void clear_preview(int tree) {
  QuietErrors quiet;
  for (const Object& o : objects_of(tree))
    if (o.typ != kWindowRecord && o.typ != kEndRecord) qe_obj_delete(tree, o.name);
}

int new_preview_tree(DialogPreview& p) {
  QuietErrors quiet;
  const char* name = p.name.empty() ? nullptr : p.name.c_str();
  int t = qe_obj_insert(-1, kWindowRecord, 0, p.number, reinterpret_cast<intptr_t>(name), -1, -1);
  // A number or name in use: any free one.
  if (t < 0) t = qe_obj_insert(-1, kWindowRecord, 0, -1, 0, -1, -1);
  return t;
}

int insert_at(int tree, int type, int32_t x, int32_t y, int32_t w, int32_t h) {
  const int n = qe_obj_insert(tree, type, 0, -1, 0, -1, -1);
  if (n == -1) return -1;
  Object o = desc_of(tree, n);
  if (o.typ == -1) return -1;
  o.x = x, o.y = y, o.width = w, o.height = h;
  qe_set_obj_desc(tree, n, &o);
  return n;
}

void set_window_record(int tree, bool first, int32_t type, const int32_t* w) {
  Object o = desc_of(tree, -1);
  if (o.typ == -1) return;
  o.position = static_cast<int8_t>(type & 0xFF);
  o.structur = 2;
  // Centred when first drawn; a rebuild keeps it where the user sees it
  // (centred anew, a grown window would move under the pointer).
  if (first) o.attr |= 0x2;
  else o.attr &= ~0x2u;
  o.handle |= 0x200;
  o.attr |= 0x20;
  o.width = w[2], o.height = w[3];
  o.elements = 18;
  o.color = static_cast<uint8_t>(w[24]);
  o.design = 2;
  qe_set_obj_desc(tree, -1, &o);
  char name[256] = {};
  qe_get_name(tree, -1, name);
  set_caption_text(tree, -1, u"Dialogeditor " + widen(name));
  qe_set_elements(tree, -1, 2, 1);
}

int add_icon(int tree, int32_t type, const int32_t* w) {
  const int n = insert_at(tree, kIcon, w[4], w[5], w[6], w[7]);
  if (n < 0) return -1;
  std::array<uint8_t, kIconBytes> image{};
  if (qe_get_icon(QE_ICON_POOL, dialog_symbol(type), image.data()) >= 0) qe_set_iconW(tree, n, image.data(), nullptr);
  // Zoom bytes 1 and 1: the symbol at its own size.
  Object o = desc_of(tree, n);
  o.v_pos = static_cast<int32_t>((static_cast<uint32_t>(o.v_pos) & 0xFFFFu) | 0x01010000u);
  qe_set_obj_desc(tree, n, &o);
  return n;
}

void style_text_object(int tree, int n, const int32_t* w, uint8_t colour, uint8_t design) {
  Object o = desc_of(tree, n);
  o.font_height = static_cast<uint8_t>(w[22]);
  o.font_type = static_cast<uint8_t>(w[23]);
  o.color = colour;
  o.design = design;
  qe_set_obj_desc(tree, n, &o);
}

void add_list(int tree, const std::vector<std::u16string>& lines, const int32_t* w) {
  const int n = insert_at(tree, kList, w[8], w[9], w[10], w[11]);
  if (n < 0) return;
  style_text_object(tree, n, w, static_cast<uint8_t>(w[12]), 8);
  Object o = desc_of(tree, n);
  o.handle |= 0x1;
  qe_set_obj_desc(tree, n, &o);
  std::vector<const char16_t*> ptrs;
  for (const std::u16string& l : lines) ptrs.push_back(l.c_str());
  qe_set_listW(tree, n, ptrs.data(), static_cast<int>(ptrs.size()), 0, nullptr, 1);
}

void add_text_lines(int tree, const std::vector<std::u16string>& lines, const int32_t* w) {
  if (w[11] != 0) {
    const int frame = insert_at(tree, kGroupBox, w[8], w[9], w[10], w[11]);
    if (frame >= 0) style_text_object(tree, frame, w, static_cast<uint8_t>(w[12]), 210);
  }
  // To the frame's right edge; without a frame to the box's, as the server's box.
  int32_t width = w[10] > 0 ? w[8] + w[10] - w[19] : w[2] - w[19] - 4;
  width = std::max(width, 1);
  int32_t y = w[20], line_height = 0;
  for (const std::u16string& l : lines) {
    const int n = insert_at(tree, kText, w[19], y, width, std::max(line_height, 1));
    if (n < 0) return;
    style_text_object(tree, n, w, 255, 255);
    if (line_height == 0) {
      int height = 0, font = 0, cw = 0, ch = 0;
      qe_get_obj_font(tree, n, &height, &font, &cw, &ch, nullptr);
      line_height = std::max(ch, 1) + 1;
      Object o = desc_of(tree, n);
      o.height = line_height - 1;
      qe_set_obj_desc(tree, n, &o);
    }
    qe_set_text_unformatedW(tree, n, l.c_str(), 0);
    y -= line_height;
  }
}

// The object of the preview under the pointer, -1 when none.
int preview_object_at_pointer(int preview) {
  int pid = -1, rsc = -1, tree = -1, object = -1;
  if (qe_get_touched_obj(&pid, nullptr, &rsc, &tree, nullptr, &object, nullptr) == 0) return -1;
  return pid == qe_getpid() && tree == preview ? object : -1;
}

int type_in_preview(int object) {
  const DialogPreview& p = dialog_preview();
  if (button_of_code(object) != -1) return button_of_code(object);
  if (object < 0) return -1;
  CurrentResource work(editor().work);
  return desc_of(p.tree, object).typ;
}

void rebuild(DialogValues& v) { dialog_preview().form = build_dialog_preview(dialog_preview().form, v); }

// The editor's form shows a message; the work resource stays current.
void tell(int message) {
  qe_dialogW(editor().editor_forms, message);
  qe__rs_change(editor().work);
}

// Adds a button by the rules of the chooser; true when it was added.
bool add_button(DialogValues& v, int32_t type) {
  if (std::find(std::begin(v.buttons), std::end(v.buttons), type) != std::end(v.buttons)) {
    tell(kButtonPresent);
    return false;
  }
  for (int32_t& slot : v.buttons)
    if (slot == -1) {
      slot = type;
      return true;
    }
  tell(kNoRoom);
  return false;
}

// The text through the text editor; true when it came back different.
bool edit_text(DialogValues& v) {
  std::vector<qe_wchar> buffer(kDialogTextUnits, 0);
  const size_t n = std::min(v.text.size(), size_t(kDialogTextUnits - 1));
  std::copy_n(v.text.begin(), n, buffer.begin());
  // The whole buffer: the library cuts the edited text after the limit.
  const int r = qe_edit_textW(buffer.data(), kDialogTextUnits - 1);
  qe__rs_change(editor().work);
  if (r != 0) return false;
  buffer.back() = 0;
  std::u16string edited(buffer.data());
  if (edited == v.text) return false;
  v.text = std::move(edited);
  return true;
}

// A click on the preview's object (or the menu's entry for it).
void click_on(DialogValues& v, int object) {
  DialogPreview& p = dialog_preview();
  if (const int32_t type = button_of_code(object); type != -1) {
    for (int32_t& slot : v.buttons)
      if (slot == type) slot = -1;
    order_dialog_buttons(&v.buttons[0], &v.buttons[1], &v.buttons[2]);
    p.changed = true;
    rebuild(v);
    return;
  }
  if (object >= 0 && object == p.icon) {
    v.type = -1;
    p.changed = true;  // removing the symbol is an edit too
    rebuild(v);
    return;
  }
  if (object >= 0 && holds_text(type_in_preview(object))) {
    if (edit_text(v)) p.changed = true;
    rebuild(v);
  }
}

void choose_from_palette(DialogValues& v, int x, int y) {
  const int chosen = choose_new_object(1, x, y, -1);
  qe__rs_change(editor().work);
  if (is_symbol(chosen)) {
    v.type = chosen;
    dialog_preview().changed = true;
  } else if (is_button(chosen) && add_button(v, chosen)) {
    dialog_preview().changed = true;
  }
  rebuild(v);
}

// Builds the menu's entries: a disabled one is shown from its U+0001.
std::array<const char16_t*, kMenuEntries> menu_texts(std::vector<char16_t>& buf,
                                                     const std::array<bool, kMenuEntries>& enabled) {
  Editor& ed = editor();
  std::array<const char16_t*, kMenuEntries> texts{};
  CurrentResource forms(ed.designer_forms);
  for (int i = 0; i < kMenuEntries; ++i) {
    if (kMenu[i].text == 0) continue;
    char16_t* slot = buf.data() + i * kMenuSlot;
    slot[0] = kDisabled;
    int at = 1 + std::max(0, qe_make_text_iconW(slot + 1, 2, 255, kMenu[i].icon));
    qe_wchar text[256] = {};
    qe__rs_change(ed.editor_forms);
    qe_get_textW(QE_TEXT_POOL, kMenu[i].text, text, 0);
    qe__rs_change(ed.designer_forms);
    for (int k = 0; text[k] && at < kMenuSlot - 1; ++k) slot[at++] = text[k];
    slot[at] = 0;
    texts[i] = enabled[i] ? slot + 1 : slot;
  }
  return texts;
}

// The context menu; kEnd when its close entry was chosen.
DialogStep context_menu(DialogValues& v, const Qe_event& ev) {
  DialogPreview& p = dialog_preview();
  const int object = ev.tree == p.tree ? ev.object : preview_object_at_pointer(p.tree);
  const std::array<bool, kMenuEntries> enabled = dialog_menu_state(object, type_in_preview(object), p.icon);
  std::vector<char16_t> buf(size_t(kMenuEntries) * kMenuSlot, 0);
  const auto t = menu_texts(buf, enabled);
  // What came before the menu opened is not the menu's choice.
  treeed_drop_events();
  kept_events().clear();
  const int choice =
      qe_popupW(kMenuEntries, ev.mouse_x, ev.mouse_y, 0, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8]);
  qe__rs_change(editor().work);
  if (choice < 0 || choice >= kMenuEntries || !enabled[size_t(choice)]) return DialogStep::kGoOn;
  switch (choice) {
    case kChoose: choose_from_palette(v, ev.mouse_x, ev.mouse_y); break;
    case kEditText:
    case kRemove: click_on(v, object); break;
    case kClose: return DialogStep::kEnd;
    default: break;
  }
  return DialogStep::kGoOn;
}

std::u16string read_dialog(int tree, int resource, DialogValues& v) {
  if (tree < 0) return {};
  int32_t type = -1, b1 = -1, b2 = -1, b3 = -1, extra = -1;
  qe_wchar* text = nullptr;
  {
    QuietErrors quiet;
    text = qe_get_dialog_info(resource, tree, &type, &b1, &b2, &b3, &extra);
  }
  if (!text) return {};
  std::u16string out(text, std::min(std::char_traits<char16_t>::length(text), size_t(kDialogTextUnits - 1)));
  qe_free(text);
  v.type = type, v.buttons[0] = b1, v.buttons[1] = b2, v.buttons[2] = b3, v.extra = extra;
  return out;
}

// The saved dialog: the preview without its text and icon objects replaces
// the tree, and the text goes into the resource's dialog texts.
void save_dialog(const DialogValues& v, int tree, int resource) {
  Editor& ed = editor();
  DialogPreview& p = dialog_preview();
  qe__rs_change(ed.work);
  {
    QuietErrors quiet;
    for (const Object& o : objects_of(p.tree))
      if (o.typ == kText || o.typ == kIcon) qe_obj_delete(p.tree, o.name);
  }
  // The editor's caption is not the dialog's.
  qe_set_captionW(p.tree, -1, nullptr);
  p.icon = -1;
  int saved = -1;
  {
    CurrentResource target(resource);
    QuietErrors quiet;
    if (tree >= 0) qe_obj_delete(tree, -1);
  }
  // Bit 0 keeps the preview's number, which is the dialog's.
  saved = qe_obj_copy(ed.work, p.tree, -1, resource, -1, 1);
  if (saved >= 0) qe_set_dialog_text(resource, saved, v.text.c_str());
  qe__rs_change(ed.work);
}

}  // namespace

DialogPreview& dialog_preview() {
  static DialogPreview p;
  return p;
}

int order_dialog_buttons(int32_t* b1, int32_t* b2, int32_t* b3) {
  int32_t* slot[3] = {b1, b2, b3};
  std::array<int32_t, 3> filled{-1, -1, -1};
  int n = 0;
  for (int32_t* s : slot)
    if (*s != -1) filled[size_t(n++)] = *s;
  auto has = [&](int32_t t) { return std::find(filled.begin(), filled.begin() + n, t) != filled.begin() + n; };
  if (n == 2 && has(kCancel) && has(kOk)) filled = {kCancel, kOk, -1};
  else if (n == 2 && has(kCancel) && has(kContinue)) filled = {kCancel, kContinue, -1};
  else if (n == 2 && has(kNo) && has(kYes)) filled = {kNo, kYes, -1};
  else if (n == 3 && has(kNo) && has(kCancel) && has(kYes)) filled = {kNo, kCancel, kYes};
  else if (n == 3 && has(kNo) && has(kContinue) && has(kYes)) filled = {kNo, kContinue, kYes};
  for (int i = 0; i < 3; ++i) *slot[i] = filled[size_t(i)];
  return n;
}

std::vector<std::u16string> split_dialog_lines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  std::u16string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      lines.push_back(std::move(line));
      line.clear();
    } else if (c >= 32) {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::array<bool, 9> dialog_menu_state(int object, int type, int icon) {
  std::array<bool, kMenuEntries> enabled{};
  enabled[kChoose] = enabled[kClose] = true;
  enabled[kEditText] = holds_text(type);
  enabled[kRemove] = button_of_code(object) != -1 || (object >= 0 && object == icon);
  return enabled;
}

int32_t dialog_symbol(int32_t type) {
  if (type == -1) return -1;
  const int32_t t = (type & 0xFF) | 0x8000;
  return t == 0x8000 || t == 0x8002 || t == 0x800B || t == 0x800C ? t : 0x8001;
}

int build_dialog_preview(int form, DialogValues& v) {
  Editor& ed = editor();
  DialogPreview& p = dialog_preview();
  qe__rs_change(ed.work);
  if (v.text.empty()) v.text = u"TEXT";
  if (p.tree >= 0) clear_preview(p.tree);
  const int count = order_dialog_buttons(&v.buttons[0], &v.buttons[1], &v.buttons[2]);
  // The window keeps the low byte: a read-back position byte is a type too.
  if (v.type != -1) v.type = (v.type & 0xFF) | 0x8000;
  int32_t w[27] = {};
  qe_calculate_dialogbox(v.text.c_str(), v.type, count, w);
  if (p.tree < 0) p.tree = new_preview_tree(p);
  if (p.tree < 0) return form;
  set_window_record(p.tree, form == -1, v.type, w);
  p.icon = v.type != -1 ? add_icon(p.tree, v.type, w) : -1;
  // Inserted by their codes: a standard button is numbered -2 .. -6.
  for (int i = 0; i < count; ++i) insert_at(p.tree, button_code(v.buttons[i]), w[13 + i], w[16], w[17], w[18]);
  const std::vector<std::u16string> lines = split_dialog_lines(v.text);
  if (int(lines.size()) > kMostTextLines) add_list(p.tree, lines, w);
  else add_text_lines(p.tree, lines, w);
  qe_set_event_mode(p.tree, 2);
  if (form == -1) return qe_form_draw(p.tree);
  qe_diff_draw(p.tree);
  return form;
}

DialogStep dialog_text_event(DialogValues& v, int code, int* question) {
  Editor& ed = editor();
  DialogPreview& p = dialog_preview();
  const Qe_event ev = treeed_event_record();
  qe__rs_change(ed.work);
  if (code == 30001) return DialogStep::kQuit;
  if (code == 30000 || code == 30002) {
    qe_raise_task(-1);
    if (code == 30000) return DialogStep::kGoOn;
    *question = kCloseQuestion;
    return DialogStep::kEnd;
  }
  if (code == QE_TASK_MESSAGE) {
    // The designer's placing request is not the canvas's here.
    ed.placing = -1, ed.edit_mode = 0;
    if (p.tree >= 0) qe_set_event_mode(p.tree, 2);
    const int32_t type = button_of_palette(ev.object);
    if (type != -1 && add_button(v, type)) {
      p.changed = true;
      rebuild(v);
    }
    return DialogStep::kGoOn;
  }
  if (ev.button == kRightButton || (ev.flags & kContextBit)) return context_menu(v, ev);
  if (code == -8 || code == -34) return DialogStep::kEnd;
  if (ev.tree == p.tree && p.tree >= 0 && (button_of_code(code) != -1 || code >= 0)) {
    click_on(v, code);
    return DialogStep::kGoOn;
  }
  if (code >= 0 && code == ed.tree) rebuild(v);
  return DialogStep::kGoOn;
}

int end_dialog_text(DialogValues& v, int tree, int resource, int question) {
  Editor& ed = editor();
  DialogPreview& p = dialog_preview();
  if (!p.changed) return QE_NO;
  qe__rs_change(ed.work);
  char name[256] = {};
  qe_get_name(p.tree, -1, name);
  const std::u16string wide = widen(name);
  int answer = 0;
  {
    FormattedTexts named;
    answer = qe_dialogW(ed.editor_forms, question, wide.c_str());
  }
  qe__rs_change(ed.work);
  if (answer == QE_CANCEL) return 0;
  if (answer != QE_YES) return QE_NO;  // nothing was saved, whatever the answer
  save_dialog(v, tree, resource);
  return QE_YES;
}

DialogValues start_dialog_text(int tree, int resource) {
  Editor& ed = editor();
  DialogPreview& p = dialog_preview();
  qe__rs_change(ed.work);
  // The preview takes the place of the work copy: its number and name are
  // the dialog's, and a saved preview keeps them.
  if (p.tree < 0 && tree >= 0) {
    char name[256] = {};
    QuietErrors quiet;
    if (qe_get_name(tree, -1, name) >= 0 && name[0]) p.name = name;
    qe_obj_delete(tree, -1);
    p.number = tree;
  }
  DialogValues v;
  v.text = read_dialog(tree, resource, v);
  p.changed = false;
  p.form = build_dialog_preview(-1, v);
  return v;
}

int dialog_text_editor(int tree, int resource) {
  Editor& ed = editor();
  DialogPreview& p = dialog_preview();
  DialogValues v = start_dialog_text(tree, resource);
  int result = 0, question = kSaveQuestion;
  while (result == 0) {
    qe__rs_change(ed.work);
    const int code = treeed_wait_event();
    if (code == -1) continue;
    const DialogStep step = dialog_text_event(v, code, &question);
    if (step == DialogStep::kQuit) {
      ed.close_reported = true;
      result = QE_NO;
    } else if (step == DialogStep::kEnd) {
      result = end_dialog_text(v, tree, resource, question);
    }
  }
  qe__rs_change(ed.work);
  if (p.form > 0) qe_form_redraw(p.form);
  p.form = -1;
  qe_flush();
  return result;
}

}  // namespace qe::treeed
