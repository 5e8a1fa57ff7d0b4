// Matching and replacing format values in object descriptions.
#include "editors/resed/format_replace.h"

#include <cstring>

#include "library/Sarvint9.h"

namespace qe::resed {
namespace {

constexpr uint8_t kNoFont = 0xFF;

struct type_switch {
  int type;
  int index;
};
constexpr type_switch kTypeSwitches[] = {
    {1, 0},   {2, 1},   {3, 2},   {5, 3},   {22, 3},  {6, 4},   {8, 5},   {10, 6},  {9, 7},   {14, 7},
    {17, 7},  {18, 7},  {19, 7},  {32, 8},  {34, 9},  {21, 10}, {24, 11}, {35, 12}, {26, 13}, {33, 14},
    {36, 15},
};

bool is_default_font(int32_t font) { return font == -1 || (font & 0xFFF8) == kDefaultFont; }

bool font_matches(int32_t wanted, int32_t font) {
  if (wanted == kFormatAny) return true;
  if (wanted == -1 || wanted == kDefaultFont) return is_default_font(font);
  return wanted == font;
}

bool value_matches(int32_t wanted, int32_t value) { return wanted == kFormatAny || wanted == value; }

}  // namespace

int type_switch_of(int type) {
  for (const type_switch& s : kTypeSwitches)
    if (s.type == type) return s.index;
  return -1;
}

int32_t object_font(const Object& o) {
  if (o.font_type == kNoFont) return -1;
  if (o.font_type == kDefaultFont) return kDefaultFont;
  return o.font_type + 256 * o.ext_data[1];
}

bool format_matches(const Object& o, const format_criteria& search) {
  const int32_t font = object_font(o);
  return value_matches(search.colour, o.color) && value_matches(search.font_colour, o.font_fcolor) &&
         font_matches(search.font, font) && value_matches(search.height, static_cast<int8_t>(o.font_height)) &&
         (search.style < 0 || search.style == (font & 7));
}

void format_replace(Object& o, const format_criteria& replace) {
  if (replace.font == -1 && replace.style == -1) {
    o.font_type = kNoFont;
  } else {
    if (replace.font != kFormatAny) {
      // A pool font keeps its style bits in font_type and its high byte in ext_data[1].
      const auto number = static_cast<uint32_t>(replace.font);
      if ((number & 0xFF00) && !(number & 0xFFFF00F8u)) {
        o.font_type = static_cast<uint8_t>(number & 7);
        o.ext_data[1] = static_cast<uint8_t>(number >> 8);
      } else {
        o.font_type = static_cast<uint8_t>(number);
        o.ext_data[1] = 0;
      }
    }
    if (replace.style >= 0) o.font_type = static_cast<uint8_t>((o.font_type & ~7) | (replace.style & 7));
  }
  if (replace.height != kFormatAny) o.font_height = static_cast<uint8_t>(replace.height);
  if (replace.colour != kFormatAny) o.color = static_cast<uint8_t>(replace.colour);
  if (replace.font_colour != kFormatAny) o.font_fcolor = static_cast<uint8_t>(replace.font_colour);
}

bool format_change(const Object& o, const type_switches& types, const format_criteria& search,
                   const format_criteria& replace, Object* changed) {
  const int index = type_switch_of(o.typ);
  if (index < 0 || !types[index] || !format_matches(o, search)) return false;
  Object result = o;
  format_replace(result, replace);
  if (std::memcmp(&result, &o, sizeof o) == 0) return false;
  if (changed) *changed = result;
  return true;
}

void format_search(int tree, const type_switches& types, const format_criteria& search,
                   const format_criteria& replace, std::vector<format_hit>* hits) {
  int count = 0;
  auto* descs = static_cast<Object*>(qe_get_obj_desc_in(tree, &count));
  if (!descs) return;
  for (int i = 0; i < count; ++i)
    if (format_change(descs[i], types, search, replace, nullptr)) hits->push_back({tree, descs[i].name});
  qe_free(descs);
}

int format_apply(int tree, int object, const type_switches& types, const format_criteria& search,
                 const format_criteria& replace) {
  Object o{};
  if (qe_get_obj_desc(tree, object, &o) != 1) return 0;
  Object changed{};
  if (!format_change(o, types, search, replace, &changed)) return 0;
  return qe_set_obj_desc(tree, object, &changed) >= 0 ? 1 : 0;
}

int32_t font_of_selector(int position, const std::vector<qe::editors::font_family>& families) {
  if (position == 0) return kFormatAny;
  if (position < 0) return kDefaultFont;
  const size_t index = static_cast<size_t>(position - 1);
  return index < families.size() ? families[index].id : kFormatAny;
}

int colour_sample_text(int value) {
  switch (value) {
    case -3: return 22;
    case -2: return 20;
    case -1: return 21;
    case 254: return 41;
    default: return -1;
  }
}

}  // namespace qe::resed
