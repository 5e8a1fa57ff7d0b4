// QeShowFont's main window: the character table and its commands.
#include "tools/QeShowFont/showfont_window.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include "form_headers/QeShowFont.h"
#include "library/Sarvint9.h"
#include "library/objects/caption_text.h"
#include "library/objects/choices.h"
#include "library/objects/lists.h"
#include "library/vectors/graphic.h"
#include "library/objects/object_desc.h"
#include "library/objects/plain_text.h"
#include "tools/QeShowFont/editor_state.h"
#include "tools/QeShowFont/font_files.h"
#include "tools/QeShowFont/glyph_editor.h"
#include "tools/QeShowFont/table_image.h"

namespace qe::showfont {
namespace {

constexpr int kMain = 0;
constexpr int kClose = -8;
constexpr int kPollMs = 200;

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return in ? std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}) : std::vector<uint8_t>{};
}

// The table object takes the picture's size; the window grows or shrinks
// around it, at most to the work area less 32 by 64 pixels.
void fit_window(const TableLayout& l) {
  constexpr int kMargin = 8;
  Object table{}, window{};
  if (qe_get_obj_desc(kMain, TABLE, &table) < 0 || qe_get_obj_desc(kMain, -1, &window) < 0) return;
  if (table.width == l.width && table.height == l.height) return;
  table.width = l.width;
  table.height = l.height;
  qe_set_obj_desc(kMain, TABLE, &table);
  int w = 0, h = 0;
  if (!work_area_size(&w, &h)) w = h = 1 << 20;
  window.width = std::min(std::max(table.x + table.width + kMargin, 620), w - 32);
  window.height = std::min(table.y + table.height + kMargin, h - 64);
  qe_set_obj_desc(kMain, -1, &window);
}

void show_page(Editor& e) {
  e.layout = table_layout(e.font, e.rows);
  fit_window(e.layout);
  const std::vector<uint8_t> bmp = to_bmp(table_image(e.font, e.layout, e.first));
  qe_set_bitmap(kMain, TABLE, QE_BMP_BITMAP, bmp.data(), static_cast<long>(bmp.size()));
  qe::set_text_as_is(kMain, FIRST_CODE, qe::printed("%04lx", static_cast<long>(e.first)));
  qe::set_text_as_is(kMain, LAST_ROW, qe::printed("%04lx", static_cast<long>(e.first + 16 * static_cast<uint32_t>(e.rows - 1))));
  qe_set_slider(kMain, PAGE, 256, static_cast<int>(e.first / 256));
  const int block = block_of(e.blocks, e.first);
  if (block >= 0) set_block_choice(e, block);
  qe_obj_redraw(kMain, TABLE);
}

void show_code(Editor& e, long code) {
  e.shown_code = code;
  if (code < 0) {
    for (int o : {CHARACTER, HEX_CODE, DEC_CODE, CHAR_NAME}) qe::set_text_as_is(kMain, o, std::string());
    return;
  }
  const qe_wchar text[2] = {static_cast<qe_wchar>(code), 0};
  qe::set_text_as_is(kMain, CHARACTER, std::u16string(text));
  qe::set_text_as_is(kMain, HEX_CODE, qe::printed("0x%x", static_cast<unsigned>(code)));
  qe::set_text_as_is(kMain, DEC_CODE, std::to_string(code));
  if (!e.names_read) {
    e.names_read = true;
    const auto data = read_file(e.install + "/FONTS/unidata.txt");
    e.names.parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  }
  qe::set_text_as_is(kMain, CHAR_NAME, e.names.name(static_cast<uint32_t>(code)));
}

void go_to(Editor& e, long first) {
  const long last = 0x10000 - 16L * e.rows;
  e.first = static_cast<uint32_t>(std::clamp(first, 0L, last) & ~15L);
  show_page(e);
}

// Ends the program in the character-table mode with the code (or -1).
void answer(const Editor& e, long code) {
  if (e.options.select > 0) qe_send_event(static_cast<int32_t>(e.options.select), static_cast<int32_t>(code));
}

// Keys of the table: pages, rows, the ends, and Delete for the code shown.
void on_key(Editor& e) {
  constexpr int kHome = 0x800001, kEnd = 0x800002, kUp = 0x80000b, kDown = 0x800016, kPageUp = 0x800089,
                kPageDown = 0x8000b3, kDelete = 127;
  Qe_event ev{};
  qe_get_event_info(&ev);
  const long page = 16L * e.rows;
  switch (ev.button) {
    case kPageUp: go_to(e, static_cast<long>(e.first) - page); break;
    case kPageDown: go_to(e, static_cast<long>(e.first) + page); break;
    case kUp: go_to(e, static_cast<long>(e.first) - 16); break;
    case kDown: go_to(e, static_cast<long>(e.first) + 16); break;
    case kHome: go_to(e, 0); break;
    case kEnd: go_to(e, 0x10000 - page); break;
    case kDelete:
      if (e.options.select <= 0 && e.shown_code >= 0 && e.font.remove(static_cast<uint32_t>(e.shown_code))) {
        e.changed = true;
        show_page(e);
      }
      break;
    default: break;
  }
}

// Objects 32, 33, 34 and 98 follow the pointer over the table; outside it
// they are cleared.
void follow_pointer(Editor& e) {
  int column = 0, row = 0;
  const long code = qe_get_obj_cursor(kMain, TABLE, &column, &row, nullptr, nullptr, nullptr) == 1
                        ? code_at(e.layout, e.first, column, row)
                        : -1;
  if (code != e.shown_code) show_code(e, code);
}

// False when the program ends.
bool on_event(Editor& e, int code) {
  switch (code) {
    case QE_KEY: on_key(e); break;
    case TABLE: {
      Qe_event ev{};
      qe_get_event_info(&ev);
      const long c = code_at(e.layout, e.first, ev.cursor_x1, ev.cursor_y1);
      if (c < 0) break;
      show_code(e, c);
      if (e.options.select > 0) {
        answer(e, c);
        return false;
      }
      if (edit_glyph(e, static_cast<uint16_t>(c))) show_page(e);
      break;
    }
    case PAGE: {
      int length = 0, position = 0;
      qe_get_slider(kMain, PAGE, &length, &position);
      go_to(e, 256L * position);
      break;
    }
    case BLOCKS: {
      Qe_event ev{};
      qe_get_event_info(&ev);
      if (ev.source_pos >= 0 && ev.source_pos < static_cast<int>(e.blocks.size()))
        go_to(e, e.blocks[static_cast<size_t>(ev.source_pos)].first);
      break;
    }
    case OPEN:
      if (offer_saving(e) && open_dialog(e)) show_page(e);
      break;
    case SAVE: save_dialog(e); break;
    case PROPERTIES:
      if (properties_dialog(e)) show_page(e);
      break;
    case VIETNAMESE:
      e.font.vietnamese_copies();
      e.changed = true;
      show_page(e);
      break;
    case MERGE:
      if (merge_dialog(e)) show_page(e);
      break;
    case BOLD:
      e.font.make_bold();
      e.changed = true;
      show_page(e);
      break;
    case VERSION: qe_version_dialog("Font Editor", u"Version 7.4.06 Rev 45", "03. 11. 2021", -1, 0, 0); break;
    case EXIT:
    case kClose:
      if (e.options.select > 0) {
        answer(e, -1);
        return false;
      }
      return !offer_saving(e);
    default: break;
  }
  return true;
}

}  // namespace

bool work_area_size(int* width, int* height) {
  int x = 0, y = 0;
  return qe_get_work_area_absolut(-2, 0, &x, &y, width, height) >= 0 && *width > 0 && *height > 0;
}

bool open_font(Editor& e, const std::string& name, int32_t height, int32_t style, bool quiet) {
  const std::string path = font_path(e.install, name, height, style);
  const std::vector<uint8_t> data = read_file(path);
  const int32_t nominal = path_height(path);
  if (data.empty() || !e.font.load(data.data(), data.size(), nominal)) {
    e.font.clear();
    e.path.clear();
    if (!quiet) qe_dialogA(e.rsc, CANNOT_OPEN, path.c_str());
    return false;
  }
  if (e.options.remove_defaults) e.font.remove_defaults();
  e.path = path;
  e.changed = false;
  e.shown_height = e.font.metrics.cell_height;
  qe::set_caption_text(kMain, -1, "QeShowFont " + path.substr(path.rfind('/') + 1));
  fill_save_fields(e);
  return true;
}

int run_editor(const Options& options, int rsc, const std::string& install) {
  Editor e;
  e.options = options;
  e.rsc = rsc;
  e.install = install;
  e.first = static_cast<uint32_t>(options.first_code);
  const bool table_mode = options.select > 0;
  e.rows = table_mode ? kPickRows : 16;
  if (table_mode) {
    constexpr int kHidden = 0x100;
    for (int o : {EDIT_GROUP, EDIT_LINE, EDIT_HINT}) qe_obj_delete(kMain, o);
    // Editing commands have no place in a table that only picks a character.
    for (int o : {BLOCK_LABEL, VIETNAMESE, OPEN, SAVE, PROPERTIES, MERGE, BOLD}) qe_set_attr(kMain, o, kHidden, 1);
  } else {
    qe_obj_state(kMain, SELECT_HINT, 0x8);
  }
  e.blocks = blocks_by_name();
  fill_block_choice(e);
  if (options.font.empty()) {
    open_font(e, "DeReded", 12, 0);
  } else {
    // Only a base under the named font: an installation without it says nothing.
    open_font(e, "Helvetica", 12, 0, true);
    open_font(e, options.font, 12, 0);
  }
  go_to(e, e.first);
  qe_form_draw(kMain);
  for (;;) {
    const int code = qe_check_event();
    if (code == -1) {
      follow_pointer(e);
      qe_tsleep(kPollMs);
      continue;
    }
    if (!on_event(e, code)) break;
  }
  return 0;
}

}  // namespace qe::showfont
