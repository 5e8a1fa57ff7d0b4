#include "editors/treeed/dialogs/vector_properties.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/pools/pool_tables.h"
#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/dialogs/help_lines.h"
#include "editors/treeed/dialogs/object_action_list.h"
#include "editors/treeed/dialogs/treeed_pools.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_wait.h"
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/hmi/hmi.h"
#include "library/objects/color_select.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/popups.h"
#include "library/objects/texts.h"
#include "library/text/text.h"
#include "library/transport/transport.h"

namespace qe::treeed {
namespace {

constexpr int kGboxTree = 21;
constexpr int kT = kGboxTree;
enum : int {
  kList = 824, kPages = 84, kSlider = 503, kMin = 546, kMax = 553, kValue = 545, kText = 885, kRefer = 805,
  kLinks = 792,
};
constexpr int kTextChars = 512;
constexpr int32_t kTextKind = 0x25;
constexpr int kSearchIcon = 0x801E, kDeleteIcon = 0x801C;
constexpr int32_t kGaugeCode = 4;

struct Group {
  int label, colour1, colour2;
  int radios[9];
};
constexpr Group kGroups[3] = {
    {956, 957, 968, {969, 970, 971, 972, 973, 976, 977, 978, 987}},
    {984, 985, 986, {988, 989, 990, 991, 992, 993, 994, 998, 999}},
    {995, 996, 997, {1000, 1001, 1002, 1003, 1004, 1005, 1008, 1009, 1010}},
};
constexpr uint8_t kStyleCodes[9] = {0, 1, 0x11, 0x21, 0x31, 2, 0x12, 0x22, 0x32};

int style_position(uint8_t code) {
  for (int i = 0; i < 9; ++i)
    if (kStyleCodes[i] == code) return i;
  return 0;
}

std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

int32_t group_bit(int g) { return 0x1000 << g; }

void set_text(int tree, int object, const char* text) {
  UnformattedTexts plain;
  qe_set_textA(tree, object, text, -1);
}

// The lines of the list, position kept.
void fill_lines(const PropertyList& list) {
  std::vector<std::u16string> texts;
  for (const PropertyRecord& r : list.records) texts.push_back(property_line(r));
  std::vector<qe_wchar*> lines;
  for (std::u16string& t : texts) lines.push_back(reinterpret_cast<qe_wchar*>(t.data()));
  if (!lines.empty()) qe_make_tree_structW(lines.data(), static_cast<int>(lines.size()));
  qe_set_listW(kT, kList, lines.empty() ? nullptr : lines.data(), static_cast<int>(lines.size()),
               list.current < 0 ? 0 : list.current, nullptr, 0x101);
}

PropertyRecord* current_record(PropertyList& list) {
  if (list.current < 0 || list.current >= static_cast<int>(list.records.size())) return nullptr;
  return &list.records[static_cast<size_t>(list.current)];
}

void send_animate(int tree, int object, const std::string& name, int32_t value) {
  CurrentResource work(editor().work);
  qe_vector_property_animate(tree, object, name.c_str(), value);
  qe_flush();
}

// "ReferTo=" and the name after it, its double quotes left out; empty without.
std::string referred_name(const std::u16string& text) {
  static const std::u16string kRefer = u"ReferTo=";
  if (text.compare(0, kRefer.size(), kRefer) != 0) return {};
  std::string name;
  for (size_t i = kRefer.size(); i < text.size(); ++i)
    if (text[i] != u'"' && text[i] < 0x80) name += static_cast<char>(text[i]);
  return name;
}

void refer_to_pool_text(int tree, int object, PropertyList& list) {
  PropertyRecord* r = current_record(list);
  if (!r) return;
  const std::string name = referred_name(field_text(kT, kText, kTextChars));
  use_editor_pools();
  int start = -1;
  if (!name.empty()) {
    CurrentResource work(editor().work);
    pools::load_text_pool(false);
    for (const pools::PoolEntry& e : pools::pool_table(pools::kTextPool))
      if (name == e.name) start = e.number;
  }
  int pool = -1;
  const int entry = pool_dialog(1, 2, start, 0, &pool);
  if (entry < 0) return;
  std::string chosen;
  for (const pools::PoolEntry& e : pools::pool_table(pools::kTextPool))
    if (e.number == entry) chosen = e.name;
  if (chosen.empty()) return;
  r->text = u"ReferTo=\"" + widen(chosen) + u"\"";
  r->has_text = true;
  set_field_text(kT, kText, r->text);
  property_send_text(tree, object, r->name, r->text);
  fill_lines(list);
}

void choose_colour(int tree, int object, PropertyRecord& r, int g, bool second) {
  const int shift = second ? 8 : 0;
  const int start = static_cast<int>((r.attrs[g] >> shift) & 0xFF);
  const Group& grp = kGroups[g];
  const int chosen = qe_select_color(kT, second ? grp.colour2 : grp.colour1, second ? 4 : 0x14, start, 0);
  if (chosen < 0) return;
  r.attrs[g] = (r.attrs[g] & ~(0xFFu << shift)) | (static_cast<uint32_t>(chosen & 0xFF) << shift);
  show_colour_in_swatch(kT, second ? grp.colour2 : grp.colour1, chosen & 0xFF);
  property_send(tree, object, r.name, second ? 13 + g : 1 + g, chosen & 0xFF);
}

}  // namespace

PropertyRecord property_record(const qe_animate_entry& e) {
  PropertyRecord r;
  const int32_t flags = e.words[kEntryFlagsWord];
  r.name = e.name ? e.name : "";
  r.kind = (flags & 0x100) ? kValueProperty : (flags & ~0xFFF);
  const int32_t* one = &e.words[kEntryRange1];
  const int32_t* two = &e.words[kEntryRange2];
  r.two_state = (flags & 0x200) && two[0] == 0 && two[1] == 1;
  if (e.words[kEntryIndexWord] != -1) {
    const int32_t* range = two[0] == two[1] ? one : two;
    r.min = range[0], r.max = range[1], r.value = range[2];
  }
  r.text_number = e.words[kEntryTextNumberWord];
  if ((r.kind & kTextProperty) && e.text) {
    r.text = reinterpret_cast<const char16_t*>(e.text);
    r.has_text = !r.text.empty();
  }
  if (e.sub_data && e.sub_size >= 12) std::memcpy(r.attrs, e.sub_data, sizeof r.attrs);
  return r;
}

std::u16string property_line(const PropertyRecord& r) {
  std::u16string line = widen(r.name);
  if (r.kind == kValueProperty && r.min != r.max) {
    char b[120];
    std::snprintf(b, sizeof b, "\tvalue=%ld, min=%ld, max=%ld", long(r.value), long(r.min), long(r.max));
    return line + widen(b);
  }
  line += u"\t";
  if ((r.kind & kTextProperty) && r.has_text) {
    std::u16string part = u"\"" + r.text + u"\", ";
    part.resize(part.size() - 2);
    line += part;
  }
  return line;
}

int property_send(int tree, int object, const std::string& name, int32_t kind, int32_t value) {
  vector_property p{};
  std::snprintf(p.name, sizeof p.name, "%.30s", name.c_str());
  p.kind = kind;
  p.value.i = value;
  CurrentResource work(editor().work);
  return qe_vector_property_set(tree, object, &p, 1);
}

int property_send_text(int tree, int object, const std::string& name, const std::u16string& text) {
  vector_property p{};
  std::snprintf(p.name, sizeof p.name, "%.30s", name.c_str());
  p.kind = kTextKind;
  p.value.text16 = reinterpret_cast<const qe_wchar*>(text.c_str());
  CurrentResource work(editor().work);
  return qe_vector_property_set(tree, object, &p, 1);
}

void property_list_build(int tree, int object, PropertyList& list) {
  int count = 0;
  qe_animate_entry* entries = nullptr;
  {
    CurrentResource work(editor().work);
    QuietErrors quiet;  // a box without a vector object
    entries = qe_animate_entries_get(tree, object, 1, &count);
  }
  PropertyList fresh;
  for (int i = 0; entries && i < count; ++i) {
    PropertyRecord r = property_record(entries[i]);
    if (r.kind == 0) continue;
    auto kept = std::find_if(list.records.begin(), list.records.end(),
                             [&](const PropertyRecord& p) { return p.kind == r.kind && p.name == r.name; });
    if (kept != list.records.end()) {
      r = *kept;
      if (r.kind == kValueProperty) send_animate(tree, object, r.name, r.value);
      else if ((r.kind & kTextProperty) && r.has_text) property_send_text(tree, object, r.name, r.text);
    }
    fresh.records.push_back(std::move(r));
  }
  if (entries) qe_animate_entries_free(entries, count);
  const int n = static_cast<int>(fresh.records.size());
  fresh.current = n == 0 ? -1 : (list.current >= 0 && list.current < n ? list.current : 0);
  property_list_free(list);
  list = std::move(fresh);
  fill_lines(list);
  if (const PropertyRecord* r = current_record(list)) property_show(tree, object, *r);
}

void property_list_free(PropertyList& list) {
  list.records.clear();
  list.records.shrink_to_fit();
  list.current = -1;
}

bool has_two_state(const PropertyList& list) {
  return std::any_of(list.records.begin(), list.records.end(), [](const PropertyRecord& r) { return r.two_state; });
}

namespace {

// Register 84 on a page, its v_pos scrolling that page to the controls shown.
void show_page(int page, int32_t v_pos) {
  Object pages{};
  qe_get_obj_desc(kT, kPages, &pages);
  pages.v_pos = v_pos;
  qe_set_obj_desc(kT, kPages, &pages);
  qe_set_pos(kT, kPages, page);
}

}  // namespace

void property_show(int tree, int object, const PropertyRecord& r) {
  char b[64];
  if (r.kind == kValueProperty) {
    show_page(0, 0);
    Object s{};
    qe_get_obj_desc(kT, kSlider, &s);
    const int64_t length = int64_t(r.max) - r.min + 1;
    s.h_length = static_cast<int16_t>(std::clamp<int64_t>(length, 1, 32767));
    qe_set_obj_desc(kT, kSlider, &s);
    qe_set_pos(kT, kSlider, r.value - r.min);
    std::snprintf(b, sizeof b, "%ld", long(r.min));
    set_text(kT, kMin, b);
    std::snprintf(b, sizeof b, "%ld", long(r.max));
    set_text(kT, kMax, b);
    std::snprintf(b, sizeof b, "%ld", long(r.value));
    set_text(kT, kValue, b);
    char window[64] = {}, name[64] = {};
    {
      CurrentResource work(editor().work);
      qe_get_name(tree, 0, window);
      qe_get_name(tree, object, name);
    }
    window[63] = name[63] = 0;
    char help[300];
    std::snprintf(help, sizeof help, "qe_vector_property_animate(%s,%s,\"%s\",...)", window, name, r.name.c_str());
    set_help_line(kT, kSlider, help);
    return;
  }
  const bool text = (r.kind & kTextProperty) != 0;
  show_page(1, text ? 4 : (r.kind & 0x1000) ? 34 : (r.kind & 0x2000) ? 64 : 0);
  set_field_text(kT, kText, text ? r.text : u"");
  enable_control(kT, kText, text);
  enable_control(kT, kRefer, text);
  for (int g = 0; g < 3; ++g) {
    const Group& grp = kGroups[g];
    const bool has = (r.kind & group_bit(g)) != 0;
    grey_control(kT, grp.label, !has);
    enable_control(kT, grp.colour1, has);
    enable_control(kT, grp.colour2, has);
    for (int radio : grp.radios) enable_control(kT, radio, has);
    if (!has) continue;
    const uint8_t code = static_cast<uint8_t>(r.attrs[g] >> 16);
    show_colour_in_swatch(kT, grp.colour1, static_cast<int32_t>(r.attrs[g] & 0xFF));
    set_switch_on(kT, grp.radios[style_position(code)], true);
    show_colour_in_swatch(kT, grp.colour2, code == 0 ? 255 : static_cast<int32_t>((r.attrs[g] >> 8) & 0xFF));
  }
}

bool property_event(int tree, int object, PropertyList& list, int code) {
  if (code == kList) {
    const int line = qe_get_pos(kT, kList);
    if (line >= 0 && line < static_cast<int>(list.records.size())) {
      list.current = line;
      property_show(tree, object, list.records[static_cast<size_t>(line)]);
    }
    return true;
  }
  PropertyRecord* r = current_record(list);
  if (code == kSlider) {
    if (!r || r->kind != kValueProperty) return true;
    r->value = r->min + qe_get_pos(kT, kSlider);
    char b[32];
    std::snprintf(b, sizeof b, "%ld", long(r->value));
    set_text(kT, kValue, b);
    send_animate(tree, object, r->name, r->value);
    fill_lines(list);
    return true;
  }
  if (code == kText) {
    if (!r || !(r->kind & kTextProperty)) return true;
    r->text = field_text(kT, kText, kTextChars);
    r->has_text = !r->text.empty();
    property_send_text(tree, object, r->name, r->text);
    fill_lines(list);
    return true;
  }
  if (code == kRefer) {
    refer_to_pool_text(tree, object, list);
    return true;
  }
  for (int g = 0; g < 3; ++g) {
    const Group& grp = kGroups[g];
    if (code == grp.colour1 || code == grp.colour2) {
      if (r && (r->kind & group_bit(g))) choose_colour(tree, object, *r, g, code == grp.colour2);
      return true;
    }
    for (int i = 0; i < 9; ++i) {
      if (code != grp.radios[i]) continue;
      if (r && (r->kind & group_bit(g))) {
        // The record follows, so that showing the property again shows the style chosen.
        r->attrs[g] = (r->attrs[g] & ~0xFF0000u) | (static_cast<uint32_t>(kStyleCodes[i]) << 16);
        property_send(tree, object, r->name, 0x10 + g, kStyleCodes[i]);
      }
      return true;
    }
  }
  return false;
}

// ---- Element links ----

std::vector<std::pair<std::string, int32_t>> link_entries(const qe_animate_entry* entries, int count) {
  std::vector<std::pair<std::string, int32_t>> out;
  for (int i = 0; entries && i < count; ++i)
    out.emplace_back(entries[i].name ? entries[i].name : "", entries[i].words[kEntryFlagsWord]);
  for (const char* added : {"VISIBILITY", "DISABLED"})
    if (std::none_of(out.begin(), out.end(), [&](const auto& e) { return e.first == added; }))
      out.emplace_back(added, 0);
  return out;
}

namespace {

hmi_object* links_object(int tree, int object) {
  hmi_project* p = hmied::hmi_editor_project();
  return p ? XML_FindObject(p, hmied::hmi_editor().resource, tree, object) : nullptr;
}

std::string icon_text(int icon) {
  char b[64] = {};
  return qe_make_text_iconA(b, -1, QE_ICON_POOL_ID, icon) > 0 ? std::string(b) : std::string();
}

void fill_link_lines(int tree, int object, ElementLinks& links) {
  hmi_project* p = hmied::hmi_editor_project();
  hmi_object* o = links_object(tree, object);
  const int32_t resource = hmied::hmi_editor().resource;
  std::vector<std::string> lines;
  links.action.assign(links.names.size(), -1);
  const std::string search = icon_text(kSearchIcon), del = icon_text(kDeleteIcon);
  for (size_t i = 0; i < links.names.size(); ++i) {
    const data_node* a = p ? XML_FindVariable(p, resource, tree, object, links.names[i].c_str()) : nullptr;
    if (a && o && a >= o->references && a < o->references + o->reference_count) {
      links.action[i] = static_cast<int>(a - o->references);
      lines.push_back(links.names[i] + "\t" + (a->name ? a->name : "") + "\t" + search + del);
    } else {
      lines.push_back(links.names[i] + "\t----\t" + search);
    }
  }
  std::vector<const char*> ptrs;
  for (const std::string& l : lines) ptrs.push_back(l.c_str());
  const int line = std::max(0, qe_get_pos(kT, kLinks));
  qe_set_listA(kT, kLinks, ptrs.data(), static_cast<int>(ptrs.size()), line, nullptr, 1);
  if (o) action_list_fill(kT, o);
}

// A project replaced under the dialog takes the copy made of the old one with it.
void follow_project(int tree, int object, ElementLinks& links) {
  const int generation = hmied::hmi_editor().generation;
  if (links.generation == generation) return;
  links.generation = generation;
  if (links.saved) hmied::hmi_free_object_copy(links.saved);
  links.saved = nullptr;
  if (links.looked_up)
    if (hmi_object* o = links_object(tree, object)) links.saved = hmied::hmi_copy_object(o);
}

}  // namespace

void element_links_show(int tree, int object, ElementLinks& links) {
  hmi_project* p = hmied::hmi_editor_project();
  if (!p) return;
  int count = 0;
  qe_animate_entry* entries = nullptr;
  {
    CurrentResource work(editor().work);
    QuietErrors quiet;  // a box without a vector object
    entries = qe_animate_entries_get(tree, object, 1, &count);
  }
  links.names.clear();
  links.flags.clear();
  for (auto& [name, flags] : link_entries(entries, count)) {
    links.names.push_back(name);
    links.flags.push_back(flags);
  }
  if (entries) qe_animate_entries_free(entries, count);
  follow_project(tree, object, links);
  const int32_t resource = hmied::hmi_editor().resource;
  hmi_object* o = links_object(tree, object);
  if (!links.looked_up) {
    links.looked_up = true;
    if (!o) o = hmied::hmi_add_object(p, resource, tree, object);
    // A copy even of a new record: Cancel then leaves it without actions.
    if (o && !links.saved) links.saved = hmied::hmi_copy_object(o);
  }
  fill_link_lines(tree, object, links);
}

bool element_links_event(int tree, int object, ElementLinks& links, int code) {
  if (code != kLinks) return false;
  hmi_project* p = hmied::hmi_editor_project();
  if (!p) return true;
  follow_project(tree, object, links);
  const Qe_event& ev = treeed_event_record();
  const int line = ev.cursor_y1;
  if (line < 0 || line >= static_cast<int>(links.names.size())) return true;
  const int32_t resource = hmied::hmi_editor().resource;
  hmi_object* o = links_object(tree, object);
  const int index = links.action[static_cast<size_t>(line)];
  data_node* action = o && index >= 0 && index < o->reference_count ? &o->references[index] : nullptr;
  const bool on_icon = ev.cursor_x1 == 2;
  if (!ev.doubleclick && on_icon && ev.cursor_x2 == 1) {
    if (!action) return true;
    hmied::hmi_bind_variable(p, resource, tree, object, action, nullptr, nullptr);
  } else if (ev.doubleclick || (on_icon && ev.cursor_x2 == 0)) {
    const int dialog = qe_rs_name();
    const data_node* node =
        hmied::hmi_variable_chooser(dialog, kT, kLinks, p, action && action->name ? action->name : nullptr);
    qe__rs_change(dialog);
    if (!node || !node->name) return true;
    const std::string& entry = links.names[static_cast<size_t>(line)];
    const std::string variable = node->name;
    const uint32_t cls = node->flags & HMI_CLASS_MASK;
    data_node* bound = hmied::hmi_bind_variable(p, resource, tree, object, action, variable.c_str(), entry.c_str());
    if (!bound) return true;
    const uint32_t access = (links.flags[static_cast<size_t>(line)] & 0x200) ? 0x30000u : 0x10000u;
    hmied::hmi_set_object_action(bound, kGaugeCode, access, entry.c_str(), bound->attributes, bound->parameter, cls,
                                 bound->password);
  } else {
    return true;
  }
  hmied::hmi_editor().project_changed = 1;
  editor().hmi_changed++;
  fill_link_lines(tree, object, links);
  qe_flush();
  return true;
}

void element_links_restore(int tree, int object, ElementLinks& links) {
  follow_project(tree, object, links);
  if (!links.saved) return;
  hmi_object* o = links_object(tree, object);
  if (!o) return;
  // The copy becomes the object's record.
  hmied::hmi_restore_object(o, links.saved);
  links.saved = nullptr;
}

void element_links_free(ElementLinks& links) {
  if (links.saved) hmied::hmi_free_object_copy(links.saved);
  links = ElementLinks{};
}

}  // namespace qe::treeed
