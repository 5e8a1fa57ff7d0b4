// The new-object and object settings dialogs and the export of one group.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "editors/vecedit/vecedit_canvas.h"
#include "editors/vecedit/vecedit_edit.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_figures.h"
#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_geometry.h"
#include "editors/vecedit/vecedit_render.h"
#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_undo.h"
#include "editors/vecedit/vecedit_view.h"
#include "library/Sarvint9.h"
#include "library/images/bitmap.h"
#include "library/vectors/graphic.h"

namespace qe::vecedit {

namespace {

constexpr int kInactive = 0x100;
constexpr int kVectorSwitch = 848, kIconSwitch = 852, kBmpSwitch = 853, kJpegSwitch = 854, kPngSwitch = 855;
constexpr int kIconSize = 857, kHeightField = 858, kSizeLabel = 860, kWidthField = 861;
constexpr int kIconSides[] = {32, 48, 64, 128, 256};
constexpr int kIconBits[] = {0x204, 0x208, 0x210, 0x280, 0x300};

int dialog_event(Qe_event& ev) {
  const int e = qe_event();
  qe_get_event_info(&ev);
  if (e == -26 && ev.button == 27) return -2;
  if (e == -26 && ev.button == 13) return -3;
  return e;
}

void size_fields_active(bool on) {
  for (int o : {kWidthField, kHeightField, kSizeLabel}) qe_set_attr(kNewTree, o, kInactive, on ? 0 : 1);
  qe_set_attr(kNewTree, kIconSize, kInactive, on ? 1 : 0);
}

int switch_type(int object) {
  switch (object) {
    case kVectorSwitch: return QE_IMAGE_VECTOR_OBJECT;
    case kIconSwitch: return QE_IMAGE_ICON_FILE;
    case kBmpSwitch: return QE_IMAGE_BMP;
    case kJpegSwitch: return QE_IMAGE_JPEG;
    case kPngSwitch: return QE_IMAGE_PNG;
    default: return -1;
  }
}

int preset_icon_position(int info) {
  if (info & 0x100) return 4;
  if (info & 0x80) return 3;
  if (info & 0x10) return 2;
  if (info & 0x08) return 1;
  if (info & 0x04) return 0;
  return -1;
}

}  // namespace

vector_object* vecedit_new_dialog() {
  FileState& fs = file_state();
  const int preset = preset_icon_position(fs.icon_info);
  int length = 0, position = 0;
  qe_get_slider(kNewTree, kIconSize, &length, &position);
  if (preset >= 0) {
    qe_set_state(kNewTree, kIconSwitch, kSelectedState, 1);
    qe_set_slider(kNewTree, kIconSize, length, preset);
    size_fields_active(false);
  } else {
    int on = kVectorSwitch;
    switch (qe_get_bitmap_formatW(fs.name.c_str())) {
      case QE_IMAGE_BMP: on = kBmpSwitch; break;
      case QE_IMAGE_PNG: on = kPngSwitch; break;
      case QE_IMAGE_JPEG: on = kJpegSwitch; break;
      case QE_IMAGE_ICON_FILE: on = kIconSwitch; break;
      default: break;
    }
    qe_set_state(kNewTree, on, kSelectedState, 1);
    size_fields_active(true);
    qe_set_slider(kNewTree, kIconSize, length, 0);
    qe_set_text_unformatedA(kNewTree, kWidthField, "512", 0);
    qe_set_text_unformatedA(kNewTree, kHeightField, "512", 0);
  }
  const bool locked = fs.work_mode && fs.name.find(u".qvo") != std::u16string::npos;
  for (int o : {kIconSwitch, kBmpSwitch, kJpegSwitch, kPngSwitch}) qe_set_handling(kNewTree, o, QE_SELECTABLE, !locked);
  const int window = qe_form_draw(kNewTree);
  int type = QE_IMAGE_VECTOR_OBJECT, answer = 0;
  Qe_event ev{};
  while (answer != -3 && answer != -2 && answer != -8) {
    const int e = dialog_event(ev);
    if (e == -3 || e == -2 || e == -8) answer = e;
    const int t = switch_type(e);
    if (t >= 0) {
      type = t;
      size_fields_active(t != QE_IMAGE_ICON_FILE);
    }
  }
  int pos = 0;
  qe_get_slider(kNewTree, kIconSize, &length, &pos);
  const int w_text = vecedit_read_number(kNewTree, kWidthField), h_text = vecedit_read_number(kNewTree, kHeightField);
  if (window > 0) qe_form_redraw(window);
  if (answer != -3) return nullptr;
  int w = w_text, h = h_text;
  if (type == QE_IMAGE_ICON_FILE) {
    pos = std::clamp(pos, 0, 4);
    fs.icon_info = kIconBits[pos];
    w = h = kIconSides[pos];
  } else if (w < 16 || h < 16) {
    w = h = 2000;
  }
  vector_object* o = new_object_header(w, h);
  if (!o) return nullptr;
  o->flags = kFixedSize;
  const int info = fs.icon_info;
  const int z = info & 0x100 ? 2 : info & 0x80 ? 4 : info & 0x10 ? 8 : info ? 10 : 0;
  o->attributes = 0x700 | z;
  if (!fs.name.empty() && !fs.work_mode) {
    switch (type) {
      case QE_IMAGE_BMP: fs.name = u"New.bmp"; break;
      case QE_IMAGE_PNG: fs.name = u"New.png"; break;
      case QE_IMAGE_JPEG: fs.name = u"New.jpg"; break;
      case QE_IMAGE_ICON_FILE: fs.name = u"New.ico"; break;
      default: fs.name = u"New.qvo"; break;
    }
  }
  return o;
}

void vecedit_settings_dialog(vecedit_state& state) {
  vector_object* o = state.object;
  if (!o || !o->background) return;
  constexpr int kWidth = 194, kHeight = 195, kColour = 61, kPicture = 64, kNoPicture = 65, kFixed = 241;
  vector_background* bg = o->background;
  qe_set_text_unformatedA(kSettingsTree, kWidth, std::to_string(o->box_width).c_str(), 0);
  qe_set_text_unformatedA(kSettingsTree, kHeight, std::to_string(o->box_height).c_str(), 0);
  qe_set_state(kSettingsTree, kFixed, kSelectedState, (o->flags & kFixedSize) ? 1 : 0);
  const int old_colour = bg->kind;
  int colour = bg->kind;
  auto show_colour = [&] {
    if (colour == 254 || colour == -2) qe_set_text_from(kSettingsTree, kColour, -1, -2, 3);
    else if (colour == -1) qe_set_text_from(kSettingsTree, kColour, -1, -2, 4);
    else {
      // A sample: the colour's control, then blanks that show it.
      char sample[160] = {};
      const int n = qe_make_text_ctrlA(sample, -1, -1, colour, colour);
      std::memset(sample + std::max(n, 0), ' ', 100);
      qe_set_text_unformatedA(kSettingsTree, kColour, sample, 0);
    }
  };
  show_colour();
  const int window = qe_form_draw(kSettingsTree);
  std::string picture;
  bool picture_changed = false;
  int answer = 0;
  Qe_event ev{};
  while (answer != -3 && answer != -2 && answer != -8) {
    const int e = dialog_event(ev);
    if (e == -3 || e == -2 || e == -8) answer = e;
    if (e == kColour) {
      colour = qe_select_color(1, kColour, 20, colour, -1);
      if (colour >= 0 && colour < 250) bg->kind = colour;
      show_colour();
    } else if (e == kPicture) {
      std::vector<qe_wchar> chosen(4096, 0);
      FileState& fs = file_state();
      std::copy(fs.last_picture.begin(), fs.last_picture.begin() + std::min<size_t>(fs.last_picture.size(), 1000),
                chosen.begin());
      if (qe_fselW(nullptr, chosen.data(), picture_filters(), 6, chosen.data(), 0x4820) == 1) {
        fs.last_picture = chosen.data();
        const int id = qe_openW(chosen.data(), 0x400);
        const long size = id >= 0 ? qe_lseek(id, 0, 2) : -1;
        if (size > 0 && size < (1L << 28) && qe_lseek(id, 0, 0) == 0) {
          picture.resize(static_cast<size_t>(size));
          if (qe_read(id, picture.data(), static_cast<int>(size)) != size) picture.clear();
          picture_changed = !picture.empty();
        }
        if (id >= 0) qe_close(id);
      }
      qe_fsel_previewW(0, nullptr);
    } else if (e == kNoPicture) {
      picture.clear();
      picture_changed = true;
    }
  }
  if (window > 0) qe_form_redraw(window);
  if (answer != -3) {
    // A colour chosen meanwhile is taken back with the rest. The main
    // window's tree stays as it is: the dialog changes nothing in it, and
    // deleting the tree of the open window would close it.
    bg->kind = old_colour;
    return;
  }
  if (picture_changed) {
    if (bg->image) qe_free(bg->image);
    bg->image = nullptr, bg->size = 0, bg->width = bg->height = 0;
    o->flags &= ~kHasPicture;
    long size = 0;
    // Pictures become BMPs as the open converts them.
    void* bmp = picture.empty() ? nullptr : picture_file_as_bmp(picture, &size);
    BitmapSize dims{};
    if (bmp && bmp_dimensions(bmp, size, &dims)) {
      bg->image = bmp, bg->size = dims.size, bg->width = dims.width, bg->height = dims.height, bg->value4 = 0;
      o->flags |= kHasPicture;
    } else if (bmp) {
      qe_free(bmp);
    }
  }
  bg->kind = colour;
  o->box_width = vecedit_read_number(kSettingsTree, kWidth);
  o->box_height = vecedit_read_number(kSettingsTree, kHeight);
  o->box_x = 0, o->box_y = 1 - o->box_height;
  if (qe_get_state(kSettingsTree, kFixed) & kSelectedState) o->flags |= kFixedSize;
  else o->flags &= ~kFixedSize;
  vecedit_layout_canvas(state, 100);
  vecedit_send(state);
}

long vecedit_export_group(vecedit_state& state, const char16_t* file) {
  const int g = state.current;
  if (g < 0 || g >= state.count || kind_of(state.elements[g]) != kGroupStart) return -1;
  const int length = figure_length(state, g);
  if (length < 2 || g + length > state.count) return -1;
  std::vector<vector_element> list;
  for (int i = 0; i < g && (kind_of(state.elements[i]) == kAnimationReference || kind_of(state.elements[i]) == kName ||
                             state.elements[i].code == kAnimateMode);
       ++i)
    list.push_back(state.elements[i]);
  const vector_element start = state.elements[g];
  int first = g + 1;
  while (first < g + length - 1 && !is_figure_starter(kind_of(state.elements[first]))) ++first;
  const size_t base = list.size();
  list.insert(list.end(), state.elements + first, state.elements + g + length - 1);
  for (size_t i = base; i < list.size(); ++i) {
    vector_element& e = list[i];
    const int kind = kind_of(e);
    if (!(is_figure_starter(kind) || is_point_shape(kind) || kind == kRotatePos || kind == kGroupEnd)) continue;
    if (e.p2 & kRelative) {
      e.p2 &= static_cast<uint8_t>(~kRelative);
      if (kind == kGroupStart) {
        // A relative group keeps its members as they are.
        int depth = 1;
        while (depth > 0 && ++i < list.size()) {
          const int k = kind_of(list[i]);
          depth += k == kGroupStart ? 1 : k == kGroupEnd ? -1 : 0;
        }
      }
      continue;
    }
    e.value1 -= start.value1;
    e.value2 -= start.value2;
  }
  vector_element* saved = state.elements;
  const int saved_count = state.count;
  state.elements = vecedit_alloc_elements(static_cast<int>(list.size()));
  long result = -1;
  if (state.elements) {
    if (!list.empty()) std::memcpy(state.elements, list.data(), list.size() * sizeof(vector_element));
    state.count = static_cast<int>(list.size());
    Box box{};
    bounding_box(state, -1, box, 0);
    if (box.x1 <= box.x2) vecedit_translate(state, -box.x1, -box.y2);
    if (file) result = save_document(state, file, 0);
    qe_free(state.elements);
  }
  state.elements = saved;
  state.count = saved_count;
  return result;
}

}  // namespace qe::vecedit
