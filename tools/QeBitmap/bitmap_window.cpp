// QeBitmap's window.
#include "tools/QeBitmap/bitmap_window.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "form_headers/QeBitmap.h"
#include "library/Sarvint9.h"
#include "library/objects/caption_text.h"
#include "library/text/text_internal.h"
#include "library/objects/color_select.h"
#include "library/objects/object_desc.h"
#include "library/vectors/graphic.h"
#include "tools/QeBitmap/data_module.h"
#include "tools/QeBitmap/image_dialog.h"
#include "tools/QeBitmap/palette_page.h"

namespace qe::bitmap {
namespace {

constexpr int kTree = 0, kPickerTree = 1, kDialogTree = 7;
constexpr int kPickerZoom = 8;
constexpr int kYes = -5, kNo = -6, kCancel = -2, kOk = -3, kClose = -8;
constexpr int kFirstEditMode = 1, kFillMode = 8;
constexpr int kNoPosition = 0x2;
constexpr int kPicturePreview = 33;
constexpr int kSlowLinkBaud = 100000;
constexpr char kFilters[] = "(*.bmp *.jpg *.png) Pictures;(*.bmp) Windows Bitmap;(*.jpg,*.jpeg) JPG/JPEG Format;"
                            "(*.png) Portable network graphics";
constexpr char kSaveFilters[] = "(*.bmp) Windows Bitmap;(*.jpg,*.jpeg) JPG/JPEG Format;(*.png) Portable network graphics";
constexpr int kZoomButtons[] = {ZOOM_1, ZOOM_2, ZOOM_4, ZOOM_8, ZOOM_16};
constexpr int kZooms[] = {1, 2, 4, 8, 16};
constexpr int kToolButtons[] = {TOOL_1, TOOL_2, TOOL_3, TOOL_4, TOOL_5, TOOL_6, TOOL_7};
static_assert(TOOL_1_MENU + 6 == TOOL_7_MENU);

struct Tool {
  const Options* options = nullptr;
  int rsc = -1;
  DataModule module;
  std::string file;  // where Save writes
  Rgb left{0, 0, 0}, right{255, 255, 255};
  int line_width = 1, zoom = 1, tool = 0;
  bool grid = false, changed = false;
  bool recent = false;
};

void message(const std::string& text) { qe_dialogboxA("%s", 0x8002, 9, 0, 0, text.c_str()); }

// A table entry for a colour: the nearest one of the image's table, or the colour at 24 bits.
int colour_value(const Image& image, Rgb c) {
  if (image.bits == 24) return c.r << 16 | c.g << 8 | c.b;
  int best = 0, best_distance = 1 << 30;
  for (int i = 0; i < image.table_entries(); i++) {
    const Rgb e = image.entry(i);
    const int d = (e.r - c.r) * (e.r - c.r) + (e.g - c.g) * (e.g - c.g) + (e.b - c.b) * (e.b - c.b);
    if (d < best_distance) best = i, best_distance = d;
  }
  return best;
}

void select_tool(Tool& t) {
  auto image = parse_bmp(t.module.bmp);
  const int mode = t.tool == 6 ? kFillMode : kFirstEditMode + t.tool;
  const int left = image ? colour_value(*image, t.left) & 0xff : 0;
  const int right = image ? colour_value(*image, t.right) & 0xff : 0;
  qe_set_bitmap_mode(kTree, IMAGE, mode, left, left, right, 0, t.grid ? 1 : 0, 0, 0, t.line_width);
  for (int i = 0; i < 7; i++) qe_obj_state(kTree, kToolButtons[i], i == t.tool ? 0x10 : 0);
}

void set_zoom(Tool& t, int zoom) {
  t.zoom = zoom;
  qe_set_obj_zoom(kTree, IMAGE, zoom, zoom);
  for (int i = 0; i < 5; i++) qe_obj_state(kTree, kZoomButtons[i], kZooms[i] == zoom ? 0x10 : 0);
  qe_obj_redraw(kTree, IMAGE);
}

void show(Tool& t, const std::string& caption) {
  qe_set_bitmap(kTree, IMAGE, QE_BMP_BITMAP, t.module.bmp.data(), long(t.module.bmp.size()));
  set_zoom(t, 1);
  if (!caption.empty()) qe::set_caption_text(kTree, -1, caption);
  select_tool(t);
}

bool take(Tool& t, const std::string& name, const Image& image, const std::string& caption, bool fresh = false) {
  std::string error;
  if (!publish(t.module, name, to_bmp(image), error, fresh ? 0 : kModuleSpare)) {
    message(error);
    return false;
  }
  t.changed = false;
  show(t, caption);
  return true;
}

bool load(Tool& t, const std::string& path) {
  Image image;
  std::string error;
  if (!read_image_file(path, image, error)) {
    message(error);
    return false;
  }
  const std::string caption = t.options->main_name.empty() ? module_name_of(path) : t.options->main_name;
  if (!take(t, module_name_of(path), image, caption)) return false;
  t.file = path;
  return true;
}

// The server's current pixels, which the drawing tools have changed.
void read_back(Tool& t) {
  long size = 0;
  void* block = qe_get_bitmap(kTree, IMAGE, nullptr, &size);
  if (!block) return;
  const auto* p = static_cast<const uint8_t*>(block);
  const Bytes bmp(p, p + (size > 0 ? size : 0));
  qe_free(block);
  if (parse_bmp(bmp)) t.module.bmp = bmp;
}

bool save_to(Tool& t, const std::string& path) {
  if (qe_save_bitmapA(kTree, IMAGE, path.c_str()) < 0) {
    message("Can't open bitmapfile\n'" + path + "'");
    return false;
  }
  t.changed = false;
  return true;
}

std::string choose(const char* filters, int flags) {
  char result[2048] = {};
  if (qe_fselA(nullptr, nullptr, filters, 1, result, flags) == 0 || !result[0]) return {};
  return result;
}

void save_as(Tool& t) {
  const std::string path = choose(kSaveFilters, QE_FSEL_CAPTION_SAVE);
  if (path.empty()) return;
  if (::access(path.c_str(), F_OK) == 0 && qe_dialogA(t.rsc, REPLACE_QUESTION, path.c_str()) == kNo) return;
  if (save_to(t, path)) t.file = path;
}

void remember(const Tool& t, const std::string& path) {
  if (t.recent && !path.empty() && path != "file_name")
    qe_menu_memory_objA(QE_MENU_MEMORY_ADD, const_cast<char*>(path.c_str()), -1, -1, -1);
}

int preview(const qe_wchar* path, int32_t spare, int32_t rsc, int32_t tree, int32_t object) {
  return qe_bitmap_previewW(path, spare, rsc, tree, object);
}

// Over a slow link every previewed picture would cross it: no preview there.
std::string choose_picture() {
  const int baud = qe_is_task_redirected();
  const bool with_preview = baud == 0 || baud > kSlowLinkBaud;
  if (with_preview) qe_fsel_previewW(kPicturePreview, preview);
  std::string path = choose(kFilters, QE_FSEL_CAPTION_OPEN);
  if (with_preview) qe_fsel_previewW(0, nullptr);
  return path;
}

// False when the user goes back to the window.
bool offer_saving(Tool& t) {
  if (!t.changed) return true;
  char caption[4096] = {};
  qe_get_captionA(kTree, -1, caption);
  const int answer = t.options->glyph_mode() ? qe_dialogA(t.rsc, GLYPH_SAVE_QUESTION)
                                             : qe_dialogA(t.rsc, SAVE_QUESTION, caption);
  if (answer == kCancel) return false;
  if (answer == kYes) return save_to(t, t.file);
  return true;
}

void header_information(Tool& t) {
  read_back(t);
  qe_dialogboxA("%s", 0x8000, 14, 0, 0, header_text(t.module.bmp).c_str());
}

std::string pick_name(const Tool& t) { return t.module.name.empty() ? "New" : t.module.name; }

void image_dialog(Tool& t, int page);

// 24-bit images pick from the wheel at zoom 1, the others from the 216 colours.
bool true_colour(const Tool& t) {
  const auto image = parse_bmp(t.module.bmp);
  return image && image->bits == 24;
}

Image picker_for(const Tool& t) { return true_colour(t) ? colour_wheel() : picker_image(); }

void open_picker(const Tool& t) {
  const Bytes bmp = to_bmp(picker_for(t));
  const int zoom = true_colour(t) ? 1 : kPickerZoom;
  qe_set_bitmap(kPickerTree, PICKER, QE_BMP_BITMAP, bmp.data(), long(bmp.size()));
  qe_set_obj_zoom(kPickerTree, PICKER, zoom, zoom);
  qe_form_draw(kPickerTree);
}

// A click on the picker: the left button sets the left colour, the right one the right colour.
void picked(Tool& t) {
  Qe_event e{};
  qe_get_event_info(&e);
  const Image p = picker_for(t);
  const int x = e.cursor_x1, y = e.cursor_y1;
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
  (e.button == QE_MOUSE_R ? t.right : t.left) = p.colour(x, p.height - 1 - y);
  select_tool(t);
}

// False when the tool ends.
bool on_event(Tool& t, int code) {
  for (int i = 0; i < 5; i++)
    if (code == kZoomButtons[i]) return set_zoom(t, kZooms[i]), true;
  for (int i = 0; i < 7; i++)
    if (code == kToolButtons[i] || code == TOOL_1_MENU + i) {
      t.tool = i;
      select_tool(t);
      return true;
    }
  switch (code) {
    case OPEN:
    case OPEN_MENU: {
      if (!offer_saving(t)) break;
      const std::string path = choose_picture();
      if (!path.empty() && load(t, path)) remember(t, path);
      break;
    }
    case QE_MENU_MEMORY_MESSAGE: {
      char path[1024] = {};
      if (qe_menu_memory_objA(QE_MENU_MEMORY_GET, path, -1, -1, -1) > 0 && offer_saving(t) && load(t, path))
        remember(t, path);
      break;
    }
    case NEW:
    case NEW_MENU:
      if (offer_saving(t)) take(t, "New", new_image(), "New", true);
      break;
    case SAVE: save_to(t, t.file); break;
    case SAVE_AS:
    case SAVE_AS_MENU: save_as(t); break;
    case VERSION: qe_version_dialog("Bitmap Editor", u"Version 7.4.06 Rev 45", "03. 11. 2021", -1, 0, 0); break;
    case END:
    case kClose: return !offer_saving(t);
    case HEADER_INFO: header_information(t); break;
    case GRID:
      t.grid = !t.grid;
      select_tool(t);
      qe_obj_redraw(kTree, IMAGE);
      break;
    case PICKER_BUTTON: open_picker(t); break;
    case PICKER: picked(t); break;
    case IMAGE_SIZE: image_dialog(t, 0); break;
    case IMAGE_COLOURS: image_dialog(t, 1); break;
    case IMAGE_PALETTE: image_dialog(t, 2); break;
    case LEFT_COLOUR:
    case RIGHT_COLOUR: {
      const int c = qe_select_color(kTree, code, 0, -1, 0);
      if (c < 0) break;
      int r = 0, g = 0, b = 0;
      qe_get_color_nr(c, &r, &g, &b);
      (code == LEFT_COLOUR ? t.left : t.right) = Rgb{uint8_t(r), uint8_t(g), uint8_t(b)};
      qe_set_obj_color(kTree, code, c);
      select_tool(t);
      break;
    }
    case LINE_WIDTH: {
      Qe_event e{};
      qe_get_event_info(&e);
      t.line_width = std::max(1, e.source_pos + 1);
      select_tool(t);
      break;
    }
    case IMAGE: {
      Qe_event e{};
      qe_get_event_info(&e);
      if (e.button == QE_MOUSE_M) {  // the middle button picks the colour under the pointer
        read_back(t);
        auto image = parse_bmp(t.module.bmp);
        const int x = e.cursor_x1, y = e.cursor_y1;
        if (image && x >= 0 && y >= 0 && x < image->width && y < image->height) {
          t.left = image->colour(x, image->height - 1 - y);
          select_tool(t);
        }
        break;
      }
      t.changed = true;
      break;
    }
    default: break;
  }
  return true;
}

void show_analysis(const Image& image) {
  const Analysis a = analyse(image);
  qe_set_textA(kDialogTree, COLOUR_COUNT, "%d", 0, a.colours);
  qe_set_textA(kDialogTree, WIDTH, "%d", 0, image.width);
  qe_set_textA(kDialogTree, HEIGHT, "%d", 0, image.height);
  const int switches[] = {DEPTH_24, DEPTH_8, DEPTH_4, DEPTH_24_GREY, DEPTH_8_GREY};
  const int chosen = a.depth == 24 ? (a.grey ? 3 : 0) : a.depth == 8 ? (a.grey ? 4 : 1) : 2;
  for (int i = 0; i < 5; i++) qe_obj_state(kDialogTree, switches[i], i == chosen ? 0x10 : 0);
}

int text_number(int object) {
  char text[4096] = {};
  qe_get_textA(kDialogTree, object, text, -1);
  return std::atoi(text);
}

// The depth switches and bit selectors as the image dialog holds them.
DepthChoice preset_choice(const Image& image) {
  const Analysis a = analyse(image);
  return {a.depth, a.grey, a.red_bits, a.green_bits, a.blue_bits};
}

bool changes_depth(int code) {
  return (code >= DEPTH_24 && code <= DEPTH_8_GREY) || code == RED_BITS || code == GREEN_BITS ||
         code == BLUE_BITS || code == GREY_BITS;
}

// The image a control of the image dialog makes from work; nothing when it makes none.
std::optional<Image> dialog_step(int code, const Image& work, DepthChoice& choice) {
  Qe_event e{};
  qe_get_event_info(&e);
  const int depths[] = {24, 8, 4, 24, 8};
  if (code >= DEPTH_24 && code <= DEPTH_8_GREY) {
    // A 4-bit image taken to more bits starts from 3 bits a component.
    if (work.bits == 4 && code != DEPTH_4) choice.red_bits = choice.green_bits = choice.blue_bits = 3;
    choice.depth = depths[code - DEPTH_24];
    choice.grey = code >= DEPTH_24_GREY;
    return change_depth(work, choice);
  }
  const int bits = std::clamp(e.source_pos + 1, 1, 8);
  switch (code) {
    case RED_BITS: choice.red_bits = bits; return change_depth(work, choice);
    case GREEN_BITS: choice.green_bits = bits; return change_depth(work, choice);
    case BLUE_BITS: choice.blue_bits = bits; return change_depth(work, choice);
    case GREY_BITS:
      choice.red_bits = choice.green_bits = choice.blue_bits = bits;
      return change_depth(work, choice);
    case WIDTH:
    case HEIGHT: return resize(work, text_number(WIDTH), text_number(HEIGHT));
    default: return std::nullopt;
  }
}

void show_sizes(const Image& work) {
  const Bytes bmp = to_bmp(work);
  qe_set_textA(kDialogTree, PLAIN_SIZE, "%ld", 0, long(bmp.size()));
  qe_set_textA(kDialogTree, PACKED_SIZE, "%ld", 0, compressed_size(bmp));
}

void image_dialog(Tool& t, int page) {
  read_back(t);
  auto image = parse_bmp(t.module.bmp);
  if (!image) return;
  Image work = *image;
  DepthChoice choice = preset_choice(work);
  bool altered = false;
  // The register shows the page the command asked for.
  qe::Object pages{};
  if (qe_get_obj_desc(kDialogTree, PAGES, &pages) >= 0) {
    pages.v_pos = page;
    qe_set_obj_desc(kDialogTree, PAGES, &pages);
  }
  show_analysis(work);
  PalettePage palette;
  show_palette(palette, work);
  qe_form_draw(kDialogTree);
  int code = 0;
  while ((code = qe_event()) != kOk && code != kCancel && code != kClose) {
    if (code == LIGHTEN || code == INVERT) {
      code == LIGHTEN ? lighten(work) : invert(work);
      altered = true;
      show_palette(palette, work);
    } else if (code == PALETTE || code == RED_SLIDER || code == GREEN_SLIDER || code == BLUE_SLIDER) {
      altered = palette_event(palette, code, work) || altered;
    } else if (code == SIZES) {
      show_sizes(work);
    } else if (auto result = dialog_step(code, work, choice)) {
      work = std::move(*result);
      altered = true;
      show_analysis(work);
      show_palette(palette, work);
    } else if (changes_depth(code)) {
      qe_set_textA(kDialogTree, COLOUR_COUNT, "%d", 0, 0);
    }
  }
  if (code == kOk && altered) {
    work.colours_used = work.colours_important = work.bits == 4 ? 16 : work.bits == 8 ? 256 : 0;
    t.changed = take(t, pick_name(t), work, {});
  }
  qe_form_redraw(kDialogTree);
}

// The window's lower-left corner where the options put it, all of it on the
// screen; without window elements it takes the size of the image file.
void place_window(const Options& o) {
  qe::Object win{};
  if (qe_get_obj_desc(kTree, -1, &win) < 0) return;
  qe_bitmap_infoheader info{};
  if (o.no_frame && qe_get_bitmap_infoheader_from_fileA(o.file.c_str(), &info) >= 0 && info.width > 0) {
    win.elements = 0;
    win.width = info.width;
    win.height = std::abs(info.height);
  }
  int sw = 0, sh = 0;
  qe_get_screen_size(&sw, &sh);
  if (o.x) {
    win.x = *o.x;
    win.y = o.y.value_or(win.y);
    win.attr &= ~uint32_t(kNoPosition);
  } else {
    win.attr |= kNoPosition;
  }
  if (sw > 0 && sh > 0) {
    win.width = std::min<int>(win.width, sw);
    win.height = std::min<int>(win.height, sh);
    win.x = std::clamp<int>(win.x, 0, sw - win.width);
    win.y = std::clamp<int>(win.y, 0, sh - win.height);
  }
  qe_set_obj_desc(kTree, -1, &win);
}

}  // namespace

int run_bitmap_tool(const Options& options, int rsc) {
  Tool t;
  // Texts and captions below are formats with their arguments.
  qe_set_text_formating(1);
  t.options = &options;
  t.rsc = rsc;
  t.file = options.file;
  const int colours[] = {qe_alloc_color(0, 0, 0), qe_alloc_color(0, 0, 0), qe_alloc_color(10, 20, 30)};
  place_window(options);
  if (options.glyph_mode()) {
    t.grid = true;
    for (int o : {NEW, OPEN, SAVE, SAVE_AS}) qe_obj_state(kTree, o, 0x8);
    for (int o : {PICKER_BUTTON, STATUS}) qe_set_attr(kTree, o, 0x100, 1);
  }
  t.recent = !options.glyph_mode() && options.file.find("SARVINT9/TMP/ARCHIVE") == std::string::npos;
  if (t.recent) {
    qe_menu_memory_objA(QE_MENU_MEMORY_INIT, nullptr, -1, kTree, RECENT_MENU);
    remember(t, options.file);
  } else {
    qe_obj_state(kTree, RECENT_MENU, 0x8);
  }
  qe_form_draw(kTree);
  if (options.create)
    take(t, options.module_name.empty() ? "New" : options.module_name, new_image(), module_name_of(options.file), true);
  else if (!options.file.empty())
    load(t, options.file);
  else
    take(t, "New", new_image(), "New", true);
  if (options.glyph_mode()) set_zoom(t, 6);
  if (!options.title.empty()) qe::set_caption_text(kTree, -1, options.title);
  while (on_event(t, qe_event())) {
  }
  remove(t.module);
  if (t.recent) qe_menu_memory_objA(QE_MENU_MEMORY_DEINIT, nullptr, -1, -1, -1);
  for (int c : colours) qe_free_color(c);
  return 0;
}

}  // namespace qe::bitmap
