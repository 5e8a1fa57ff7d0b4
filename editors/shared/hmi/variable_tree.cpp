#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/hmi/hmi_heap.h"
#include "library/core/heap.h"
#include "library/objects/popups.h"
#include "library/objects/texts.h"

namespace qe::hmied {
namespace {

constexpr int kArrayIcon = 90;
constexpr int kUsesRoom = 1000;
constexpr size_t kDescriptionRoom = 100;

enum : char { kBlankCode = 16, kIconCode = 4, kSubA = 19, kSubOpenA = 20, kLastSubA = 22, kLastSubOpenA = 23,
              kBranch = 18, kLast = 21 };

bool is_container(int32_t type) {
  return type == HMI_KIND_SYSTEM || type == HMI_KIND_NODE || type == HMI_KIND_MEMORY || type == HMI_KIND_GROUP;
}
bool is_generator(const data_node& n) { return n.type == HMI_KIND_GROUP && (n.flags & HMI_NODE_GENERATOR); }

int generator_icon(int32_t shape) {
  switch (shape) {
    case 0: return 92;  // counter
    case 1: return 93;  // ramp
    case 2: return 94;  // triangle
    case 3: return 95;  // sawtooth
    case 4: return 91;  // sine
    default: return 96;
  }
}

std::string icon_text(int icon) {
  if (icon < 0) return "";
  char b[16] = {};
  if (qe_make_text_iconA(b, -1, QE_ICON_POOL_ID, icon) <= 0) return "";
  return std::string(b) + " ";
}

std::string icon_prefix(const data_node& n, int caller_icon) {
  if (is_generator(n)) return icon_text(generator_icon(n.parameter));
  if (is_container(n.type)) return icon_text(caller_icon);
  if (n.type == HMI_KIND_ARRAY) return icon_text(n.dimension > 0 ? kArrayIcon : caller_icon);
  return "";
}

std::string last_component(const char* name) {
  if (!name) return "";
  if (const char* dot = std::strrchr(name, '.')) return dot + 1;
  if (const char* colon = std::strchr(name, ':')) return colon + 1;
  return name;
}

std::string generator_suffix(const data_node& n) {
  if ((n.flags & HMI_CLASS_MASK) != HMI_CLASS_GENERATOR || !n.name) return "";
  static const char* const kShapes[] = {": Counter", ": Ramp", ": Triangle", ": Sawtooth", ": Sine", ": Square"};
  char b[64] = {};
  if (std::strstr(n.name, ".Value")) return n.parameter >= 0 && n.parameter <= 5 ? kShapes[n.parameter] : "";
  if (std::strstr(n.name, "Timing")) std::snprintf(b, sizeof b, ": %ld ms", static_cast<long>(n.value.s32));
  else if (std::strstr(n.name, "Frequency")) std::snprintf(b, sizeof b, ": %ld Hz", static_cast<long>(n.value.s32));
  else if (std::strstr(n.name, ".Increment")) std::snprintf(b, sizeof b, ": %ld", static_cast<long>(n.value.s32));
  else if (std::strstr(n.name, ".Enable")) std::snprintf(b, sizeof b, ": %d", static_cast<int>(n.value.bytes[0]));
  return b;
}

int separators(const char* name) {
  int n = 0;
  for (const char* c = name; c && *c; ++c) n += *c == '.' || *c == ':';
  return n;
}

const char* type_word(int32_t type) {
  static const char* const kWords[] = {"sint8",  "uint8",  "sint16", "uint16", "sint32", "uint32",
                                       "sint64", "uint64", "ieee32", "ieee64", "string"};
  return type >= 0 && type <= HMI_STRING ? kWords[type] : "";
}

template <typename... A>
std::string format(const char* f, A... a) {
  const int n = std::snprintf(nullptr, 0, f, a...);
  if (n <= 0) return "";
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), f, a...);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string value_tooltip(const data_node& n) {
  const char* name = n.name ? n.name : "";
  std::string head = format("VARIABLE:\"%s\"\nType: %s\nValue: ", name, type_word(n.type));
  auto pick = [&](const char* one, const char* three, auto min, auto value, auto max) {
    return min == max ? head + format(one, value) : head + format(three, min, value, max);
  };
  switch (n.type) {
    case HMI_SINT8: return pick("%d", "%d <= %d <= %d", int(n.min.s8), int(n.value.s8), int(n.max.s8));
    case HMI_UINT8: return pick("%u", "%u <= %u <= %u", unsigned(n.min.u8), unsigned(n.value.u8), unsigned(n.max.u8));
    case HMI_SINT16: return pick("%d", "%d <= %d <= %d", int(n.min.s16), int(n.value.s16), int(n.max.s16));
    case HMI_UINT16:
      return pick("%u", "%u <= %u <= %u", unsigned(n.min.u16), unsigned(n.value.u16), unsigned(n.max.u16));
    case HMI_SINT32: return pick("%ld", "%ld <= %ld <= %ld", long(n.min.s32), long(n.value.s32), long(n.max.s32));
    case HMI_UINT32:
      return pick("%lu", "%lu <= %lu <= %lu", (unsigned long)n.min.u32, (unsigned long)n.value.u32,
                  (unsigned long)n.max.u32);
    case HMI_SINT64:
      return pick("%lld", "%lld <= %lld <= %lld", (long long)n.min.s64, (long long)n.value.s64, (long long)n.max.s64);
    case HMI_UINT64:
      return pick("%llu", "%llu <= %llu <= %llu", (unsigned long long)n.min.u64, (unsigned long long)n.value.u64,
                  (unsigned long long)n.max.u64);
    case HMI_FLOAT: return pick("%f", "%f <= %f <= %f", double(n.min.f), double(n.value.f), double(n.max.f));
    case HMI_DOUBLE: return pick("%g", "%g <= %g <= %g", n.min.d, n.value.d, n.max.d);
    default: return "";
  }
}

// `next`: the record after n in its model (an array's first element), or null.
std::string node_tooltip(hmi_project* p, const data_node& n, const data_node* next) {
  const char* name = n.name ? n.name : "";
  std::string t;
  if (n.type == HMI_STRING) {
    t = n.text_value ? format("VARIABLE:\"%s\"\nType: string: \"", name) + n.text_value + "\""
                     : format("VARIABLE:\"%s\"\nType: string", name);
  } else if (n.type >= 0 && n.type < HMI_STRING) {
    t = value_tooltip(n);
  } else if (n.type == HMI_KIND_ARRAY) {
    t = format("ARRAY\nName=\"%s\"", name);
    if (n.dimension > 0 && next && (next->flags & HMI_NODE_ELEMENT)) {
      const data_node& e = *next;
      t += e.type == HMI_STRING ? format("\nType: string\nDimension: %ld", long(n.dimension))
                                : format("\nType: %s\nDimension=%ld", type_word(e.type), long(n.dimension));
    }
  } else if (is_container(n.type)) {
    const char* kind = n.type == HMI_KIND_SYSTEM ? "SYSTEM" : n.type == HMI_KIND_NODE ? "NODE"
                       : n.type == HMI_KIND_MEMORY ? "MEMORY" : "GROUP";
    t = std::string(kind) + format("\nName=\"%s\"", name);
  } else {
    return "";
  }
  if (n.description) {
    const std::string d = n.description;
    t += d.size() <= kDescriptionRoom ? "\nDescription: " + d : "\nDescription: \"" + d.substr(0, kDescriptionRoom) + "...\"";
  }
  std::vector<std::string> uses;
  hmi_find_uses(p, name, &uses);
  for (const std::string& u : uses) {
    if (t.size() > kUsesRoom) {
      t += "\n...";
      break;
    }
    t += "\nUsed by " + u;
  }
  return t;
}

int leading_codes(const char* line) {
  int n = 0;
  while (line[n] >= 16 && line[n] <= 31) ++n;
  return n;
}

// Opens the lines above `selected` that lead to it.
void open_path(char** lines, int selected) {
  int depth = 0;
  const char* s = lines[selected];
  for (int i = 0; s[i] >= 16 && s[i] <= 31; ++i)
    if (s[i] >= 16 && s[i] <= 23 && s[i] != kBranch && s[i] != kLast) ++depth;
  int level = leading_codes(s);
  for (int row = selected - 1; row >= 0 && depth > 0; --row) {
    char* line = lines[row];
    const int n = leading_codes(line);
    if (n >= level || n == 0) continue;
    char& c = line[n - 1];
    if (c == kSubA) c = kSubOpenA;
    else if (c == kLastSubA) c = kLastSubOpenA;
    level = n;
    --depth;
  }
}

}  // namespace

TreeLines hmi_tree_lines(hmi_project* p, const char* preselected, int* selected, int icon) {
  TreeLines t;
  if (selected) *selected = -1;
  if (!p) return t;
  std::string want = preselected ? preselected : "";
  if (const size_t tab = want.find('\t'); tab != std::string::npos) want.resize(tab);
  for (int32_t m = 0; p->models && m < p->model_count; ++m) {
    const hmi_model& model = p->models[m];
    for (int32_t i = 0; model.nodes && i < model.node_count; ++i) {
      const data_node& n = model.nodes[i];
      std::string line;
      if (i == 0) {
        line = format(" %s%s: %s (\"%s\")", icon_prefix(n, icon).c_str(), model.class_name ? model.class_name : "",
                      last_component(n.name).c_str(), model.name ? model.name : "");
      } else {
        const int blanks = 1 + separators(n.name) + ((n.flags & HMI_NODE_ELEMENT) ? 1 : 0);
        line = std::string(static_cast<size_t>(blanks), ' ') + icon_prefix(n, icon) + last_component(n.name) +
               generator_suffix(n);
      }
      if (selected && *selected < 0 && !want.empty() && n.name && want == n.name)
        *selected = static_cast<int>(t.lines.size());
      t.lines.push_back(std::move(line));
      t.nodes.push_back(&n);
      t.kinds.push_back(i == 0 ? 0 : 1);
    }
  }
  return t;
}

char** hmi_variable_tree(hmi_project* p, const char* preselected, int* count, int* selected, int icon) {
  int at = -1;
  const TreeLines t = hmi_tree_lines(p, preselected, &at, icon);
  if (count) *count = static_cast<int>(t.lines.size());
  if (selected) *selected = at;
  if (t.lines.empty()) return nullptr;
  const int n = static_cast<int>(t.lines.size());
  auto** lines = static_cast<char**>(qe_alloc(static_cast<long>(sizeof(char*)) * n));
  if (!lines) {
    if (count) *count = 0;
    return nullptr;
  }
  for (int i = 0; i < n; ++i) lines[i] = heap_text(t.lines[static_cast<size_t>(i)]);
  qe_make_tree_structA(lines, n);
  // A line with an icon is shown as one that can open, keeping whether it is
  // the last of its level.
  for (int i = 0; i < n; ++i) {
    char* line = lines[i];
    const int k = line ? leading_codes(line) : 0;
    if (k == 0 || line[k] != kIconCode) continue;
    char& c = line[k - 1];
    if (c == kBranch) c = kSubA;
    else if (c == kLast) c = kLastSubA;
  }
  if (at >= 0) open_path(lines, at);
  return lines;
}

const data_node* hmi_tree_line_node(hmi_project* p, int line) {
  const TreeLines t = hmi_tree_lines(p, nullptr, nullptr, -1);
  if (line < 0 || line >= static_cast<int>(t.nodes.size()) || t.kinds[static_cast<size_t>(line)] == 0) return nullptr;
  const data_node* n = t.nodes[static_cast<size_t>(line)];
  if (n->type >= 0 && n->type < 20) return n;
  if (n->type == HMI_KIND_ARRAY && n->dimension > 0) return n;
  return nullptr;
}

std::string hmi_tooltip_text(hmi_project* p, int line) {
  const TreeLines t = hmi_tree_lines(p, nullptr, nullptr, -1);
  if (line < 0 || line >= static_cast<int>(t.nodes.size())) return "";
  const size_t i = static_cast<size_t>(line);
  if (t.kinds[i] == 0) {
    // The model's line: its class and name.
    for (int32_t m = 0; m < p->model_count; ++m)
      if (p->models[m].nodes == t.nodes[i])
        return format("NODE\nClass: \"%s\"\nFile: \"%s\"", p->models[m].class_name ? p->models[m].class_name : "",
                      p->models[m].name ? p->models[m].name : "");
    return "";
  }
  const data_node* next = i + 1 < t.nodes.size() && t.kinds[i + 1] != 0 ? t.nodes[i + 1] : nullptr;
  return node_tooltip(p, *t.nodes[i], next);
}

void hmi_node_tooltip(hmi_project* p, int line, int tree, int object) {
  const std::string text = hmi_tooltip_text(p, line);
  if (!text.empty()) qe_set_obj_helpA(tree, object, text.c_str());
}

}  // namespace qe::hmied
