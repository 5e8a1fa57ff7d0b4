// The design editor's style dialogs: dialogue boxes, window styles, frame
// styles and control styles, each previewed on its own sample objects.
#include <algorithm>
#include <iterator>

#include "form_headers/QeDesign.h"
#include "library/Sarvint9.h"
#include "library/objects/caption_text.h"
#include "library/objects/object_desc.h"
#include "tools/QeDesign/design_window.h"
#include "tools/QeDesign/keyboard_page.h"
#include "tools/QeDesign/style_pages.h"

namespace qe::qedesign {
namespace {

constexpr int kOk = -3, kCancel = -2, kClose = -8;
constexpr int kDesignStyleTable = 1, kControlStyleTable = 2, kFrameStyleTable = 4;
constexpr int kPreviewWindowStyle = 9, kPreviewFrame = 17;
constexpr int kPreviewControlStyles[] = {3, 4, 5};
constexpr int kKinds = 14, kWidths = 16, kSizes = 61;
constexpr int kDisabled = 0x8;
constexpr int kTrueColourMode = 10, kColourWithDefault = 5, kDefaultShown = 35;
constexpr int kSwitches[] = {DB_SWITCH_0, DB_SWITCH_1, DB_SWITCH_2, DB_SWITCH_3};
constexpr int kWindowKinds[] = {WS_KIND_0, WS_KIND_1, WS_KIND_2, WS_KIND_3, WS_KIND_4, WS_KIND_5};
constexpr int kWindowWidths[] = {WS_WIDTH_0, WS_WIDTH_1, WS_WIDTH_2, WS_WIDTH_3, WS_WIDTH_4, WS_WIDTH_5};
constexpr int kControlKinds[] = {CS_KIND_0, CS_KIND_1, CS_KIND_2, CS_KIND_3};
constexpr int kControlWidths[] = {CS_WIDTH_0, CS_WIDTH_1, CS_WIDTH_2, CS_WIDTH_3};
constexpr int kControlSamples[] = {CS_SAMPLE_0, CS_SAMPLE_1, CS_SAMPLE_2};

bool finished(int code) { return code == kOk || code == kCancel || code == kClose; }

int slider_at(int tree, int object) {
  int length = 0, position = 0;
  return qe_get_slider(tree, object, &length, &position) < 0 ? 0 : position;
}

// Runs a dialog's loop: `change` for every other event; true on OK.
template <typename Change>
bool run_dialog(int tree, Change change) {
  const int window = qe_form_draw(tree);
  int code;
  while (!finished(code = qe_event())) change(code);
  qe_form_redraw(window);
  return code == kOk;
}

// --- dialogue boxes ---

void show_dialogue(const design_header& h, const DialogueBoxPage& p) {
  qe_set_pos(DIALOGUE_DIALOG, DB_PERCENT, p.percent);
  qe_set_pos(DIALOGUE_DIALOG, DB_SIZE, p.size);
  qe_set_pos(DIALOGUE_DIALOG, DB_SPACING, p.spacing);
  for (int i = 0; i < 4; ++i) qe_set_switch(DIALOGUE_DIALOG, kSwitches[i], p.switches[i]);
  qe_set_pos(DIALOGUE_DIALOG, DB_FONT_FAMILY, family_position(h.dialog_font_type));
  qe_set_pos(DIALOGUE_DIALOG, DB_FONT_HEIGHT, height_position(h.dialog_font_height));
  qe_set_switch(DIALOGUE_DIALOG, DB_FONT_BOLD, (h.dialog_font_type & kFontBold) != 0);
  qe_set_switch(DIALOGUE_DIALOG, DB_FONT_ITALIC, (h.dialog_font_type & kFontItalic) != 0);
}

void take_dialogue(design_header& h, DialogueBoxPage& p) {
  p.percent = qe_get_pos(DIALOGUE_DIALOG, DB_PERCENT);
  p.size = qe_get_pos(DIALOGUE_DIALOG, DB_SIZE);
  p.spacing = qe_get_pos(DIALOGUE_DIALOG, DB_SPACING);
  for (int i = 0; i < 4; ++i) p.switches[i] = qe_get_switch(DIALOGUE_DIALOG, kSwitches[i]) > 0;
  h.dialog_font_type = font_type_at(qe_get_pos(DIALOGUE_DIALOG, DB_FONT_FAMILY),
                                    qe_get_switch(DIALOGUE_DIALOG, DB_FONT_BOLD) > 0,
                                    qe_get_switch(DIALOGUE_DIALOG, DB_FONT_ITALIC) > 0);
  h.dialog_font_height = font_height_at(qe_get_pos(DIALOGUE_DIALOG, DB_FONT_HEIGHT));
}

// A colour field of a dialog: true when a colour was chosen.
bool pick(Editor& e, int tree, int object, int mode, int32_t& value, int32_t default_value, int slot) {
  const int cell = mode == kTrueColourMode ? e.private_colour[slot] : -1;
  const int r = qe_select_color(tree, object, mode, value, cell);
  if (r == -1 || r == kCancel) return false;
  value = r == QE_COLOR_DEFAULT ? default_value : r;
  qe_set_obj_color(tree, object, shown_colour(e, value, slot));
  qe_obj_redraw(tree, object);
  return true;
}

// --- window styles ---

void preview_window_style(const design_style& s) {
  qe_set_system_struct(kPreviewWindowStyle, &s, sizeof s, kDesignStyleTable);
  qe_obj_redraw(WINDOW_STYLE_DIALOG, WS_SAMPLE);
}

void show_window_style(const design_header& h, const design_style& s) {
  for (int i = 0; i < kWindowPairs; ++i) {
    const FramePair p = window_pair(s, i);
    qe_set_slider(WINDOW_STYLE_DIALOG, kWindowKinds[i], kKinds, std::clamp(p.kind, 0, kKinds - 1));
    qe_set_slider(WINDOW_STYLE_DIALOG, kWindowWidths[i], kWidths, std::clamp(p.width, 0, kWidths - 1));
  }
  qe_set_slider(WINDOW_STYLE_DIALOG, WS_SIZE, kSizes, std::clamp(window_size(s), 0, kSizes - 1));
  qe_set_slider(WINDOW_STYLE_DIALOG, WS_CAPTION, kSizes, std::clamp(caption_height(h), 0, kSizes - 1));
  qe_set_pos(WINDOW_STYLE_DIALOG, WS_MODE, window_mode(h));
}

void take_window_style(design_header& h, design_style& s, int code) {
  for (int i = 0; i < kWindowPairs; ++i)
    if (code == kWindowKinds[i] || code == kWindowWidths[i])
      set_window_pair(s, i, {slider_at(WINDOW_STYLE_DIALOG, kWindowKinds[i]),
                             slider_at(WINDOW_STYLE_DIALOG, kWindowWidths[i])});
  if (code == WS_SIZE) set_window_size(s, slider_at(WINDOW_STYLE_DIALOG, WS_SIZE));
  if (code == WS_CAPTION) set_caption_height(h, s, slider_at(WINDOW_STYLE_DIALOG, WS_CAPTION));
  if (code == WS_MODE) set_window_mode(h, qe_get_pos(WINDOW_STYLE_DIALOG, WS_MODE));
}

// --- frame styles ---

void show_frame(const design_header& h, int entry) {
  const frame_style& f = h.frame_styles[entry];
  qe_set_slider(FRAME_DIALOG, FR_KIND, kKinds, std::clamp(f.kind, 0, kKinds - 1));
  qe_set_slider(FRAME_DIALOG, FR_WIDTH, kWidths, std::clamp(f.width, 0, kWidths - 1));
  const int size = std::clamp(int(h.byte_settings[1]), kFrameSizeMin, kFrameSizeMax) - kFrameSizeMin;
  qe_set_slider(FRAME_DIALOG, FR_SIZE, kFrameSizeMax - kFrameSizeMin + 1, size);
  const int bit = frame_switch_bit(entry);
  qe_set_switch(FRAME_DIALOG, FR_SWITCH, bit && (h.flags_b & bit));
  const bool sized = entry == 3;
  qe_obj_state(FRAME_DIALOG, FR_SIZE, sized ? 0 : kDisabled);
  qe_obj_state(FRAME_DIALOG, FR_SWITCH, bit ? 0 : kDisabled);
}

void preview_frame(const design_header& h, int entry) {
  const frame_style& f = h.frame_styles[entry];
  qe_set_system_struct(kPreviewFrame, &f, sizeof f, kFrameStyleTable);
  qe::Object o{};
  if (qe_get_obj_desc(FRAME_DIALOG, FR_SAMPLE, &o) >= 0) {
    const FrameLook look = frame_look(f.kind, f.width);
    o.stat = look.frame;
    o.ext_data[7] = look.extension_one ? 1 : 0;
    o.color = look.colour < 0 ? 0 : uint8_t(look.colour);
    qe_set_obj_desc(FRAME_DIALOG, FR_SAMPLE, &o);
  }
  qe_obj_redraw(FRAME_DIALOG, FR_SAMPLE);
}

void take_frame(design_header& h, int entry, int code) {
  if (code == FR_KIND || code == FR_WIDTH)
    set_frame(h.frame_styles[entry], {slider_at(FRAME_DIALOG, FR_KIND), slider_at(FRAME_DIALOG, FR_WIDTH)});
  if (code == FR_SIZE && entry == 3) h.byte_settings[1] = uint8_t(kFrameSizeMin + slider_at(FRAME_DIALOG, FR_SIZE));
  if (const int bit = frame_switch_bit(entry); code == FR_SWITCH && bit)
    h.flags_b = qe_get_switch(FRAME_DIALOG, FR_SWITCH) > 0 ? h.flags_b | bit : h.flags_b & ~bit;
}

// --- control styles ---

void preview_controls(const control_style& s) {
  for (int style : kPreviewControlStyles) qe_set_system_struct(style, &s, sizeof s, kControlStyleTable);
  for (int o : kControlSamples) qe_obj_redraw(CONTROL_DIALOG, o);
}

void show_controls(const control_style& s) {
  for (int i = 0; i < kControlPairs; ++i) {
    const FramePair p = control_pair(s, i);
    qe_set_slider(CONTROL_DIALOG, kControlKinds[i], kKinds, std::clamp(p.kind, 0, kKinds - 1));
    qe_set_slider(CONTROL_DIALOG, kControlWidths[i], kWidths, std::clamp(p.width, 0, kWidths - 1));
  }
}

}  // namespace

bool dialogue_box_dialog(Editor& e) {
  design_header& h = e.w.header;
  const design_header before = h;
  DialogueBoxPage page = dialogue_box_page(h);
  show_dialogue(h, page);
  qe_set_obj_color(DIALOGUE_DIALOG, DB_COLOR_1, shown_colour(e, h.dialog_color_1, 0));
  qe_set_obj_color(DIALOGUE_DIALOG, DB_COLOR_2, shown_colour(e, h.dialog_color_2, 1));
  const bool ok = run_dialog(DIALOGUE_DIALOG, [&](int code) {
    if (code == DB_COLOR_1) pick(e, DIALOGUE_DIALOG, code, kTrueColourMode, h.dialog_color_1, kDefaultShown, 0);
    else if (code == DB_COLOR_2) pick(e, DIALOGUE_DIALOG, code, kColourWithDefault, h.dialog_color_2, -1, 1);
    else if (code == DB_SYMBOLS && symbol_dialog(e)) publish_user_symbols(e);
  });
  if (!ok) {
    const SymbolTable symbols = e.w.symbols;  // the symbol dialog's OK stands on its own
    h = before;
    e.w.symbols = symbols;
    return false;
  }
  take_dialogue(h, page);
  store_dialogue_box_page(h, page);
  return true;
}

bool window_style_dialog(Editor& e, int choice) {
  const WindowStyleChoice& c = kWindowStyles[std::clamp(choice, 0, int(std::size(kWindowStyles)) - 1)];
  design_header& h = e.w.header;
  const int32_t flags_b = h.flags_b, menu_height = h.menu_height;
  begin_window_style(h, c.style);
  design_style& s = h.design_styles[c.style];
  qe::set_caption_text(WINDOW_STYLE_DIALOG, -1, std::string(c.caption));
  show_window_style(h, s);
  preview_window_style(s);
  const bool ok = run_dialog(WINDOW_STYLE_DIALOG, [&](int code) {
    take_window_style(h, s, code);
    preview_window_style(s);
  });
  if (ok) {
    accept_window_style(h, c.style);
  } else {
    cancel_window_style(h, c.style);
    h.flags_b = flags_b, h.menu_height = menu_height;
  }
  return ok;
}

bool frame_style_dialog(Editor& e, int entry) {
  if (std::find(std::begin(kEditedFrames), std::end(kEditedFrames), entry) == std::end(kEditedFrames)) return false;
  design_header& h = e.w.header;
  const frame_style kept = h.frame_styles[entry];
  const int32_t flags_b = h.flags_b;
  const uint8_t size = h.byte_settings[1];
  show_frame(h, entry);
  preview_frame(h, entry);
  const bool ok = run_dialog(FRAME_DIALOG, [&](int code) {
    take_frame(h, entry, code);
    preview_frame(h, entry);
  });
  if (ok) {
    accept_frame(h, entry);
  } else {
    h.frame_styles[entry] = kept;
    h.flags_b = flags_b, h.byte_settings[1] = size;
  }
  return ok;
}

bool control_style_dialog(Editor& e) {
  design_header& h = e.w.header;
  const design_header before = h;
  begin_control_styles(h);
  control_style edited = h.control_styles[0];
  show_controls(edited);
  preview_controls(edited);
  const bool ok = run_dialog(CONTROL_DIALOG, [&](int code) {
    for (int i = 0; i < kControlPairs; ++i)
      if (code == kControlKinds[i] || code == kControlWidths[i])
        set_control_pair(edited, i, {slider_at(CONTROL_DIALOG, kControlKinds[i]),
                                     slider_at(CONTROL_DIALOG, kControlWidths[i])});
    preview_controls(edited);
  });
  if (!ok) {
    h = before;
    return false;
  }
  accept_control_styles(h, edited);
  return true;
}

}  // namespace qe::qedesign
