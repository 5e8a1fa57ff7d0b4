// The design editor's main form: settings, preview, files and the event loop.
#include "tools/QeDesign/design_window.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "form_headers/QeDesign.h"
#include "library/Sarvint9.h"
#include "library/objects/caption_text.h"
#include "library/objects/object_desc.h"
#include "library/text/text_internal.h"
#include "library/resources/design_edit.h"
#include "tools/QeDesign/keyboard_page.h"
#include "tools/QeDesign/style_pages.h"

namespace qe::qedesign {
namespace {

constexpr int kTree = 0;
constexpr int kDefaultColour = 35;
constexpr int kHidden = 0x100;
constexpr int kYes = -5;
constexpr int kEventEnd = -7, kEventClose = -8, kLanguageChanged = -79;
constexpr int kCancelled[] = {-1, -2};
constexpr int kPaletteMode = 4, kTrueColourMode = 10;
constexpr int kDesignStyleTable = 1, kControlStyleTable = 2, kFrameStyleTable = 4;
constexpr int kPreviewWindowStyle = 7, kPreviewControlStyle = 5, kPreviewFrame = 17, kPreviewFrame2 = 18;
constexpr int kCaptionTexts[] = {27, 28, 29};

struct ColourField {
  int object;
  int32_t design_header::*field;
};
const ColourField kColourFields[] = {
    {WINDOW_COLOR, &design_header::window_color},
    {DESKTOP_COLOR, &design_header::desktop_color},
    {ACTIVE_CAPTION_COLOR, &design_header::active_caption_color},
    {INACTIVE_CAPTION_COLOR, &design_header::inactive_caption_color},
    {FACE_COLOR, &design_header::face_color},
    {BUTTON_COLOR, &design_header::button_color},
};

void show_colour(Editor& e, int object, int32_t colour, int slot) {
  qe_set_obj_color(kTree, object, shown_colour(e, colour, slot));
  qe_obj_redraw(kTree, object);
}

void show_settings(Editor& e) {
  const design_header& h = e.w.header;
  int slot = 0;
  for (const ColourField& f : kColourFields) show_colour(e, f.object, h.*f.field, slot++ % 5);
  qe_set_pos(kTree, FONT_FAMILY, family_position(h.font_type));
  qe_set_pos(kTree, FONT_HEIGHT, height_position(h.font_height));
  qe_set_switch(kTree, FONT_BOLD, (h.font_type & kFontBold) != 0);
  qe_set_switch(kTree, FONT_ITALIC, (h.font_type & kFontItalic) != 0);
  qe_set_pos(kTree, FOCUS_STYLE, h.focus_style >= 0 && h.focus_style <= 2 ? h.focus_style : 1);
}

void show_frame_sample(const design_header& h, int object, const frame_style& f) {
  qe::Object o{};
  if (qe_get_obj_desc(kTree, object, &o) < 0) return;
  const FrameLook look = frame_look(f.kind, f.width);
  o.stat = look.frame;
  o.ext_data[7] = look.extension_one ? 1 : 0;
  o.color = look.colour < 0 ? 0 : uint8_t(look.colour);
  o.font_height = uint8_t(h.font_height);
  o.font_type = uint8_t(h.font_type);
  o.font_fcolor = uint8_t(h.font_color);
  qe_set_obj_desc(kTree, object, &o);
}

void send_preview(Editor& e) {
  const design_header& h = e.w.header;
  qe_set_system_struct(kPreviewWindowStyle, &h.design_styles[0], sizeof(design_style), kDesignStyleTable);
  qe_set_system_struct(kPreviewControlStyle, &h.control_styles[0], sizeof(control_style), kControlStyleTable);
  qe_set_system_struct(kPreviewFrame, &h.frame_styles[0], sizeof(frame_style), kFrameStyleTable);
  qe_set_system_struct(kPreviewFrame2, &h.frame_styles[11], sizeof(frame_style), kFrameStyleTable);
  show_frame_sample(h, SAMPLE_FRAME_1, h.frame_styles[0]);
  show_frame_sample(h, SAMPLE_FRAME_2, h.frame_styles[11]);
  for (int o : {SAMPLE_ACTIVE, SAMPLE_INACTIVE, SAMPLE_DIALOG, SAMPLE_FRAME_1, SAMPLE_FRAME_2, SAMPLE_INPUT,
                SAMPLE_BUTTON, SAMPLE_LIST})
    qe_obj_redraw(kTree, o);
}

void show_title(const Editor& e) {
  const std::string& p = e.w.path;
  const size_t cut = p.find_last_of('/');
  const std::string name = p.substr(cut == std::string::npos ? 0 : cut + 1);
  qe::set_caption_text(kTree, -1, "QeDesign " + name);
  qe_set_task_iconnameA(name.empty() ? "QeDesign" : name.c_str());
}

int language_changed(Qe_event*, intptr_t, void*, int32_t) {
  const int samples[] = {SAMPLE_ACTIVE, SAMPLE_INACTIVE, SAMPLE_DIALOG};
  for (int i = 0; i < 3; ++i) {
    char text[256] = {};
    if (qe_get_textA(-2, kCaptionTexts[i], text, 0) >= 0 && text[0]) qe_set_textA(kTree, samples[i], "%s", 0, text);
  }
  return 0;
}

void pick_colour(Editor& e, const ColourField& f, int slot) {
  int32_t& value = e.w.header.*f.field;
  const int mode = e.expert ? kTrueColourMode : kPaletteMode;
  const int r = qe_select_color(kTree, f.object, mode, value, e.private_colour[slot]);
  for (int c : kCancelled)
    if (r == c) return;
  value = r == QE_COLOR_DEFAULT ? 35 : r;
  e.w.modified = true;
  show_colour(e, f.object, value, slot);
  send_preview(e);
}

void take_font(Editor& e) {
  design_header& h = e.w.header;
  const int32_t type = font_type_at(qe_get_pos(kTree, FONT_FAMILY), qe_get_switch(kTree, FONT_BOLD) > 0,
                                    qe_get_switch(kTree, FONT_ITALIC) > 0);
  const int32_t size = font_height_at(qe_get_pos(kTree, FONT_HEIGHT));
  // Showing the settings reports the lists too: only a change counts.
  if (type == h.font_type && size == h.font_height) return;
  h.font_type = type;
  h.font_height = size;
  e.w.modified = true;
  send_preview(e);
}

// Writes the design; asks about activation when `ask` (message 9).
bool write_design(Editor& e, const std::string& path, bool ask) {
  std::string why;
  if (!save_design(e.w, path, &why)) {
    qe_dialogA(e.rsc, CREATE_FAILED, path.c_str());
    return false;
  }
  e.w.modified = false;
  if (ask && qe_dialogA(e.rsc, ACTIVATE_QUESTION, path.c_str()) == kYes && !write_conf_path(e.user, path))
    qe_dialogA(e.rsc, CONF_PATH_FAILED, conf_path_file(e.user).c_str());
  return true;
}

void save(Editor& e) {
  if (e.w.path.empty()) e.w.path = default_design_file(e.install);
  write_design(e, e.w.path, true);
}

void save_as(Editor& e) {
  std::string path = choose_file("*.conf", QE_FSEL_CAPTION_SAVE);
  if (path.empty()) return;
  path = with_conf_suffix(path);
  if (::access(path.c_str(), F_OK) == 0 && qe_dialogA(e.rsc, REPLACE_QUESTION, path.c_str()) != kYes) return;
  e.w.path = path;
  show_title(e);
  write_design(e, path, true);
}

void test_design(Editor& e) {
  const std::string dir = e.user + "/CONFIG";
  ::mkdir(dir.c_str(), 0777);
  const std::string path = dir + "/test.conf";
  std::string why;
  if (!save_design(e.w, path, &why)) {
    qe_dialogA(e.rsc, CREATE_FAILED, path.c_str());
    return;
  }
  qe_new_design(path.c_str());
}

// The style and font dialogs: an accepted one marks the design changed; the
// preview tables are sent again, as the dialogs preview through them too.
struct StyleMenu {
  int object;
  bool (*open)(Editor&, int);
  int argument;
};
const StyleMenu kStyleMenus[] = {
    {DIALOGUE_MENU, [](Editor& e, int) { return dialogue_box_dialog(e); }, 0},
    {FORM_STYLE_MENU, window_style_dialog, 0},
    {LIST_STYLE_MENU, window_style_dialog, 1},
    {PARAMETER_STYLE_MENU, window_style_dialog, 2},
    {TERMINAL_STYLE_MENU, window_style_dialog, 3},
    {FRAME_0_MENU, frame_style_dialog, 0},
    {FRAME_3_MENU, frame_style_dialog, 3},
    {FRAME_4_MENU, frame_style_dialog, 4},
    {FRAME_11_MENU, frame_style_dialog, 11},
    {FRAME_12_MENU, frame_style_dialog, 12},
    {CONTROL_STYLE_MENU, [](Editor& e, int) { return control_style_dialog(e); }, 0},
    {FONT_MENU, [](Editor& e, int) { return font_dialog(e); }, 0},
};

bool style_menu(Editor& e, int code) {
  for (const StyleMenu& m : kStyleMenus) {
    if (m.object != code) continue;
    if (m.open(e, m.argument)) e.w.modified = true;
    show_settings(e);
    send_preview(e);
    return true;
  }
  return false;
}

// False when the editor ends.
bool on_event(Editor& e, int code) {
  if (style_menu(e, code)) return true;
  int slot = 0;
  for (const ColourField& f : kColourFields) {
    if (code == f.object) {
      pick_colour(e, f, slot % 5);
      return true;
    }
    ++slot;
  }
  switch (code) {
    case FONT_FAMILY:
    case FONT_HEIGHT:
    case FONT_BOLD:
    case FONT_ITALIC: take_font(e); break;
    case FOCUS_STYLE: {
      const int focus = qe_get_pos(kTree, FOCUS_STYLE);
      if (focus >= 0 && focus <= 2 && focus != e.w.header.focus_style) {
        e.w.header.focus_style = focus;
        e.w.modified = true;
      }
      break;
    }
    case OPEN_MENU: {
      const std::string path = choose_file("*.conf", QE_FSEL_CAPTION_OPEN);
      if (!path.empty()) open_design(e, path);
      break;
    }
    case SAVE_MENU: save(e); break;
    case SAVE_AS_MENU: save_as(e); break;
    case TEST_MENU: test_design(e); break;
    case ACTIVE_MENU: active_design_dialog(e); break;
    case KEYBOARD_MENU:
      if (keyboard_dialog(e)) e.w.modified = true;
      break;
    case SYMBOL_MENU:
      if (symbol_dialog(e)) {
        e.w.modified = true;
        publish_user_symbols(e);
        send_preview(e);
      }
      break;
    case MOUSE_MENU:
      if (mouse_form_dialog(e)) e.w.modified = true;
      break;
    case VERSION_MENU: qe_version_dialog("Design Editor", u"Version 7.4.06 Rev 45", "03. 11. 2021", -1, 0, 0); break;
    case END_MENU:
    case kEventClose:
    case kEventEnd:
      if (e.w.modified && qe_dialogA(e.rsc, SAVE_QUESTION) == kYes) save(e);
      return false;
    default: break;
  }
  return true;
}

}  // namespace

int shown_colour(Editor& e, int32_t colour, int slot) {
  if (colour >= 0) return colour;
  if (colour == -1 || slot < 0 || slot >= 5 || e.private_colour[slot] < 0) return kDefaultColour;
  // A true colour (0x80RRGGBB) shows through the slot's private palette entry.
  const uint32_t rgb = uint32_t(colour);
  qe_set_color_nr(e.private_colour[slot], int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
  return e.private_colour[slot];
}

std::string choose_file(const char* pattern, int flags) {
  char result[2048] = {};
  if (qe_fselA(nullptr, nullptr, pattern, 1, result, flags) == 0 || !result[0]) return {};
  return result;
}

bool open_design(Editor& e, const std::string& path) {
  if (!load_design(e.w, path, e.install, nullptr)) return false;
  show_title(e);
  show_settings(e);
  send_preview(e);
  publish_user_symbols(e);
  return true;
}

int run_editor(Editor& e) {
  qe_set_text_formating(1);
  show_settings(e);
  send_preview(e);
  publish_user_symbols(e);
  if (!e.expert) qe_set_attr(kTree, EXPERT_GROUP, kHidden, 1);
  for (int o : {FOCUS_LABEL, FOCUS_STYLE})
    if (!e.expert) qe_set_attr(kTree, o, kHidden, 1);
  qe_define_callback(1, -1, -1, kLanguageChanged, language_changed, 0, nullptr, 0);
  qe_form_draw(kTree);
  // The caption comes after the first draw, which drops the events queued
  // until then: a caller that sees it can send events.
  show_title(e);
  while (on_event(e, qe_event())) {
  }
  return 0;
}

}  // namespace qe::qedesign
