// The design editor's dialogs: active design, soft keyboard and symbols, and the
// symbols offered to the server.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "form_headers/QeDesign.h"
#include "library/Sarvint9.h"
#include "library/resources/design_edit.h"
#include "tools/QeDesign/design_window.h"
#include "tools/QeDesign/keyboard_page.h"

namespace qe::qedesign {
namespace {

static_assert(SYMBOL_0 + 36 == SYMBOL_36 && MOUSE_0 + 19 == MOUSE_19 && MOUSE_X_0 + 19 == MOUSE_X_19 &&
              MOUSE_Y_0 + 19 == MOUSE_Y_19);

constexpr int kOk = -3, kCancel = -2, kClose = -8;
constexpr int kYes = -5, kNo = -6;
constexpr int kPublished = 20;
constexpr int kPercentSteps = 8, kFirstPercent = 30, kPercentStep = 10;
constexpr int kFontHeights[] = {-1, 8, 10, 12, 14, 16, 18, 20, 24, 32};
constexpr int kFontTypes[] = {-1, 32, 0, 16, 56, 48, 8};
constexpr int kColourWithDefault = 5;
constexpr int kOldSymbols = 10;  // below this version the server's own symbols fill the table
constexpr int kSystemImages = -3;
// A new scaled symbol: an empty vector object of 32 x 32 units.
constexpr int32_t kEmptyVector[13] = {1, 52, 0, -31, 32, 32, 2, 0x70a, 0, 0, 1, 0, 0};


template <size_t N>
int position_of(const int (&values)[N], int value) {
  for (size_t i = 0; i < N; ++i)
    if (values[i] == value) return int(i);
  return 0;
}

int percent_position(int percent) {
  const int p = (percent - kFirstPercent) / kPercentStep;
  return p < 0 ? 0 : p >= kPercentSteps ? kPercentSteps - 1 : p;
}

struct KeyboardColour {
  int object;
  int KeyboardPage::*value;
};
const KeyboardColour kKeyboardColours[] = {{KB_FONT_COLOR, &KeyboardPage::font_color},
                                           {KB_KEY_COLOR, &KeyboardPage::key_color},
                                           {KB_FKT_COLOR, &KeyboardPage::function_key_color},
                                           {KB_DC_COLOR, &KeyboardPage::dc_color}};

void show_keyboard(const KeyboardPage& p) {
  qe_set_pos(KEYBOARD_DIALOG, KB_WIDTH, percent_position(p.width));
  qe_set_pos(KEYBOARD_DIALOG, KB_HEIGHT, percent_position(p.height));
  qe_set_pos(KEYBOARD_DIALOG, KB_FONT_HEIGHT, position_of(kFontHeights, p.font_height));
  qe_set_pos(KEYBOARD_DIALOG, KB_FONT_TYPE, position_of(kFontTypes, p.font_type));
  for (const KeyboardColour& c : kKeyboardColours)
    qe_set_obj_color(KEYBOARD_DIALOG, c.object, p.*c.value < 0 ? 35 : p.*c.value);
}

void take_keyboard(KeyboardPage& p) {
  auto pos = [](int object, int count) {
    const int v = qe_get_pos(KEYBOARD_DIALOG, object);
    return v < 0 || v >= count ? 0 : v;
  };
  p.width = kFirstPercent + kPercentStep * pos(KB_WIDTH, kPercentSteps);
  p.height = kFirstPercent + kPercentStep * pos(KB_HEIGHT, kPercentSteps);
  p.font_height = kFontHeights[pos(KB_FONT_HEIGHT, 10)];
  p.font_type = kFontTypes[pos(KB_FONT_TYPE, 7)];
}

// The symbol objects of the dialog show the working table.
void show_symbols(const SymbolTable& t) {
  for (int i = 0; i < kSymbols; ++i)
    if (!t[size_t(i)].empty()) qe_set_iconA(SYMBOL_DIALOG, SYMBOL_0 + i, t[size_t(i)].data(), nullptr);
}

bool is_old_icon(const Image& i) { return image_length(i) == QE_DESIGN_ICON_SIZE; }

// Edits one symbol; the table changes only when the result differs.
void edit_symbol(Editor& e, SymbolTable& t, int index) {
  Image& s = t[size_t(index)];
  if (s.empty()) return;
  Image result;
  if (is_old_icon(s)) {
    const int answer = qe_dialogA(e.rsc, OLD_ICON_QUESTION);
    if (answer == kNo) {
      Image icon(s.begin(), s.begin() + QE_DESIGN_ICON_SIZE);
      if (qe_edit_icon(icon.data()) >= 0) result = icon;
    } else if (answer == kYes) {
      Image fresh(sizeof kEmptyVector);
      std::memcpy(fresh.data(), kEmptyVector, sizeof kEmptyVector);
      long size = long(fresh.size());
      if (void* made = qe_edit_image(fresh.data(), 0, &size)) {
        result.assign(static_cast<uint8_t*>(made), static_cast<uint8_t*>(made) + size);
        qe_free(made);
      }
    }
  } else {
    Image copy = s;
    long size = long(copy.size());
    if (void* made = qe_edit_image(copy.data(), 0, &size)) {
      result.assign(static_cast<uint8_t*>(made), static_cast<uint8_t*>(made) + size);
      qe_free(made);
    }
  }
  if (result.empty() || result == s) return;
  s = std::move(result);
  qe_set_iconA(SYMBOL_DIALOG, SYMBOL_0 + index, s.data(), nullptr);
}

void load_symbols(SymbolTable& t) {
  const std::string path = choose_file("*.sym", QE_FSEL_CAPTION_OPEN);
  std::vector<uint8_t> bytes;
  if (path.empty() || !read_file_bytes(path, 0x7FFFFFFF, &bytes)) return;
  const std::vector<Image> read = read_symbols(bytes.data(), bytes.size());
  for (size_t i = 0; i < read.size(); ++i) t[i] = read[i];
  show_symbols(t);
}

void save_symbols(Editor& e, const SymbolTable& t) {
  std::string path = choose_file("*.sym", QE_FSEL_CAPTION_SAVE);
  if (path.empty()) return;
  if (::access(path.c_str(), F_OK) == 0 && qe_dialogA(e.rsc, REPLACE_QUESTION, path.c_str()) != kYes) return;
  path = with_sym_suffix(path);
  if (!write_file_bytes(path, write_symbols(t))) qe_dialogA(e.rsc, CREATE_FAILED, path.c_str());
}

void show_mouse_forms(const MouseForms& forms) {
  for (int i = 0; i < QE_DESIGN_MOUSE_FORMS; ++i) {
    qe_set_iconA(MOUSE_DIALOG, MOUSE_0 + i, forms[size_t(i)].icon, nullptr);
    qe_set_textA(MOUSE_DIALOG, MOUSE_X_0 + i, "%d", 0, int(forms[size_t(i)].hot_x));
    qe_set_textA(MOUSE_DIALOG, MOUSE_Y_0 + i, "%d", 0, int(forms[size_t(i)].hot_y));
  }
}

// A hot-spot field into its form: 0..31, as the icon holds 32 x 32 pixels.
void take_hot_spot(MouseForms& forms, int object, int first, int8_t mouse_form::*field) {
  char text[16] = {};
  qe_get_textA(MOUSE_DIALOG, object, text, 0);
  const long v = std::strtol(text, nullptr, 10);
  forms[size_t(object - first)].*field = int8_t(v < 0 ? 0 : v > 31 ? 31 : v);
}

}  // namespace

bool mouse_form_dialog(Editor& e) {
  MouseForms forms = mouse_forms_of(e.w);
  show_mouse_forms(forms);
  const int window = qe_form_draw(MOUSE_DIALOG);
  int code;
  while ((code = qe_event()) != kOk && code != kCancel && code != kClose) {
    if (code >= MOUSE_0 && code < MOUSE_0 + QE_DESIGN_MOUSE_FORMS) {
      icon_image icon;
      std::memcpy(&icon, forms[size_t(code - MOUSE_0)].icon, sizeof icon);
      if (qe_edit_icon(&icon) == 0) {
        std::memcpy(forms[size_t(code - MOUSE_0)].icon, &icon, sizeof icon);
        qe_set_iconA(MOUSE_DIALOG, code, &icon, nullptr);
      }
    } else if (code >= MOUSE_X_0 && code < MOUSE_X_0 + QE_DESIGN_MOUSE_FORMS) {
      take_hot_spot(forms, code, MOUSE_X_0, &mouse_form::hot_x);
    } else if (code >= MOUSE_Y_0 && code < MOUSE_Y_0 + QE_DESIGN_MOUSE_FORMS) {
      take_hot_spot(forms, code, MOUSE_Y_0, &mouse_form::hot_y);
    } else if (code == MOUSE_RESET) {
      forms = mouse_forms_of(Working{});
      show_mouse_forms(forms);
    }
  }
  qe_form_redraw(window);
  if (code != kOk) return false;
  keep_mouse_forms(e.w, forms);
  return true;
}

bool active_design_dialog(Editor& e) {
  const std::string stored = read_conf_path(e.user);
  const std::string shown = stored.find("/qe.conf") != std::string::npos ? "" : stored;
  qe_set_textA(ACTIVE_DIALOG, ACTIVE_PATH, "%s", 0, shown.c_str());
  const int window = qe_form_draw(ACTIVE_DIALOG);
  int code;
  while ((code = qe_event()) != kCancel && code != kClose) {
    if (code == ACTIVE_BROWSE) {
      const std::string path = choose_file("*.conf", QE_FSEL_CAPTION_OPEN);
      if (!path.empty()) qe_set_textA(ACTIVE_DIALOG, ACTIVE_PATH, "%s", 0, path.c_str());
    } else if (code == ACTIVE_CLEAR) {
      qe_set_textA(ACTIVE_DIALOG, ACTIVE_PATH, "%s", 0, "");
    } else if (code == kOk) {
      char field[2048] = {};
      qe_get_textA(ACTIVE_DIALOG, ACTIVE_PATH, field, 0);
      const std::string path = field;
      const ActiveChoice choice = active_choice(path);
      if (choice == ActiveChoice::missing) {
        qe_dialogA(e.rsc, MISSING_FILE, path.c_str());
        continue;
      }
      if (choice == ActiveChoice::default_design) {
        delete_conf_path(e.user);
        open_design(e, default_design_file(e.install));
      } else {
        if (!write_conf_path(e.user, path)) qe_dialogA(e.rsc, CONF_PATH_FAILED, conf_path_file(e.user).c_str());
        open_design(e, path);
      }
      break;
    }
  }
  qe_form_redraw(window);
  return code == kOk;
}

bool keyboard_dialog(Editor& e) {
  KeyboardPage page = keyboard_page(e.w.header);
  show_keyboard(page);
  const int window = qe_form_draw(KEYBOARD_DIALOG);
  int code;
  while ((code = qe_event()) != kOk && code != kCancel && code != kClose) {
    take_keyboard(page);
    for (const KeyboardColour& c : kKeyboardColours) {
      if (code != c.object) continue;
      const int r = qe_select_color(KEYBOARD_DIALOG, c.object, kColourWithDefault, page.*c.value, -1);
      if (r == -1 || r == kCancel) continue;
      page.*c.value = r == QE_COLOR_DEFAULT ? -1 : r;
      show_keyboard(page);
    }
    if (code == KB_TEST) qe_systemA(keyboard_command(page).c_str(), 0);
  }
  if (code == kOk) {
    take_keyboard(page);
    store_keyboard_page(e.w.header, page);
  }
  qe_form_redraw(window);
  return code == kOk;
}

bool symbol_dialog(Editor& e) {
  SymbolTable t = e.w.symbols;
  if (e.w.header.version < kOldSymbols) {
    for (int i = 19; i < kSymbols; ++i) {
      long size = 0;
      if (void* image = qe_get_image(kSystemImages, i, &size)) {
        if (size > 0) t[size_t(i)].assign(static_cast<uint8_t*>(image), static_cast<uint8_t*>(image) + size);
        qe_free(image);
      }
    }
  }
  e.w.header.version = 12;
  show_symbols(t);
  const int window = qe_form_draw(SYMBOL_DIALOG);
  int code;
  while ((code = qe_event()) != kOk && code != kCancel && code != kClose) {
    if (code >= SYMBOL_0 && code < SYMBOL_0 + kSymbols) edit_symbol(e, t, code - SYMBOL_0);
    else if (code == SYMBOL_LOAD) load_symbols(t);
    else if (code == SYMBOL_SAVE) save_symbols(e, t);
  }
  qe_form_redraw(window);
  if (code != kOk) return false;
  e.w.symbols = t;
  return true;
}

void publish_user_symbols(Editor& e) {
  const bool made = e.user_symbols >= 0;
  if (!made) e.user_symbols = qe_rs_creat_sharedA("UserDefinedSymbols");
  if (e.user_symbols < 0) return;  // the server keeps its own symbols
  qe__rs_change(e.user_symbols);
  for (int i = 0; i < kPublished; ++i) {
    const Image& s = e.w.symbols[size_t(i)];
    static const Image blank = [] {
      Image b(QE_DESIGN_ICON_SIZE, 0);
      qe_design_default_icon_header(b.data());
      return b;
    }();
    const void* image = s.empty() ? blank.data() : s.data();
    if (made) qe_set_iconA(QE_ICON_POOL, i, image, nullptr);
    else qe_pool_addA(QE_ICON_POOL, image, 0);
  }
  qe__rs_change(e.rsc);
}

}  // namespace qe::qedesign
