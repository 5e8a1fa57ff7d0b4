// The data-node reader: nested containers and variables of a model (or of a
// whole file without models) into data_node records with full dotted names.
// Unlike the element scanner it counts nesting of same-named containers.
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/files/dirs.h"
#include "library/hmi/hmi_internal.h"
#include "library/trace/debug_channel.h"

namespace qe::hmi {

namespace {

constexpr int kMaxDepth = 1000;
// Elements of one array variable unless QE_HMI_MAX_DIMENSION says otherwise.
constexpr int64_t kDefaultMaxDimension = 65536;

// Writes a NUL at p for the scope and puts the byte back.
class Cut {
 public:
  explicit Cut(char* p) : p_(p), saved_(p ? *p : 0) {
    if (p_) *p_ = 0;
  }
  ~Cut() {
    if (p_) *p_ = saved_;
  }
  Cut(const Cut&) = delete;
  Cut& operator=(const Cut&) = delete;

 private:
  char* p_;
  char saved_;
};

// A count as a file or the setting writes it: decimal digits with blanks or
// tabs round them, at most INT32_MAX. False for anything else (also a sign).
bool count_text(const std::string& text, int64_t* out) {
  size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
  if (a == std::string::npos) return false;
  int64_t n = 0;
  for (size_t i = a; i <= b; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    n = n * 10 + (text[i] - '0');
    if (n > INT32_MAX) return false;
  }
  *out = n;
  return true;
}

int64_t dimension_limit() {
  const char* setting = std::getenv("QE_HMI_MAX_DIMENSION");
  int64_t n = 0;
  return setting && count_text(setting, &n) && n > 0 ? n : kDefaultMaxDimension;
}

struct Reader {
  hmi_project* project;
  int depth = 1;
  bool system = false;
  std::vector<std::string> path = std::vector<std::string>(kMaxDepth + 1);
  int64_t max_dimension = dimension_limit();
};

struct Element {
  std::string name;
  int kind;
  char* start;  // character after '<'
  char* end;    // where the element's text ends
};

// The end of a start tag: its '>' (or the '/' of "/>"); the text's end without one.
char* start_tag_end(char* text) {
  char* gt = std::strchr(text, '>');
  if (!gt) return text + std::strlen(text);
  return gt > text && gt[-1] == '/' ? gt - 1 : gt;
}

// An attribute of the start tag only.
bool tag_attribute(char* text, const char* key, std::string* out) {
  Cut cut(start_tag_end(text));
  return attribute(text, nullptr, key, out);
}

bool tag_name(char* text, std::string* out) {
  Cut cut(start_tag_end(text));
  return name_attribute(text, nullptr, out);
}

// key= at the start of an attribute (after a blank, tab or line break), so
// that "min=" does not match inside "amin=".
bool own_attribute(const char* text, const char* key, std::string* out) {
  for (const char* p = std::strstr(text, key); p; p = std::strstr(p + 1, key))
    if (p > text && std::isspace(static_cast<unsigned char>(p[-1]))) return attribute(p, nullptr, key, out);
  return false;
}

// ---- finding the elements of a level ----

constexpr const char* kStarts[] = {"<memory ", "<group ", "<array ", "<variable ", "<generator "};
constexpr const char* kEnds[] = {"</memory", "</group", "</array", "</variable", "</generator"};
constexpr int kKinds[] = {HMI_KIND_MEMORY, HMI_KIND_GROUP, HMI_KIND_ARRAY, HMI_KIND_VARIABLE, HMI_KIND_GENERATOR};

// Remembers where each start string occurs next, so that a pass over a level
// searches each string once instead of anew after every element.
struct NextFinder {
  const char* at[5] = {};
  bool searched[5] = {};
  const char* find(int i, const char* from) {
    if (!searched[i] || (at[i] && at[i] < from)) {
      at[i] = std::strstr(from, kStarts[i]);
      searched[i] = true;
    }
    return at[i];
  }
};

char* container_end(char* body, int i) {
  size_t open_len = std::strlen(kStarts[i]), close_len = std::strlen(kEnds[i]);
  int nesting = 0;
  for (char* p = body; (p = std::strchr(p, '<')) != nullptr; ++p) {
    if (std::strncmp(p, kStarts[i], open_len) == 0) {
      ++nesting;
    } else if (std::strncmp(p, kEnds[i], close_len) == 0) {
      if (nesting == 0) return p;
      --nesting;
    }
  }
  return body + std::strlen(body);
}

int xml_next_data_node(char* text, NextFinder* finder, char** start, char** end) {
  const char* found[5];
  for (int i = 0; i < 5; ++i) found[i] = finder->find(i, text);
  // A generator before the first group stands in the group's place.
  int group = 1;
  if (found[4] && (!found[1] || found[4] < found[1])) group = 4;
  int best = -1;
  for (int i : {0, group, 2, 3})
    if (found[i] && (best < 0 || found[i] < found[best])) best = i;
  if (best < 0) return 0;
  char* lt = const_cast<char*>(found[best]);
  *start = lt + 1;
  if (kKinds[best] == HMI_KIND_VARIABLE) {
    char* gt = std::strchr(lt, '>');
    if (gt && gt[-1] == '/') {
      *end = gt + 1;
    } else {
      char* close = std::strstr(lt, "</variable>");
      *end = close ? close : lt + std::strlen(lt);
    }
  } else {
    *end = container_end(lt + std::strlen(kStarts[best]), best);
  }
  return kKinds[best];
}

int32_t xml_node_dimension(char* text, std::string* name) {
  name->clear();
  tag_name(text, name);
  std::string v;
  return tag_attribute(text, " dimension=", &v) ? decimal(v) : 0;
}

// ---- one record ----

const char* const kTypeWords[][2] = {{"sint8", "0"},  {"uint8", "1"},   {"sint16", "2"}, {"uint16", "3"},
                                     {"sint32", "4"}, {"uint32", "5"},  {"sint64", "6"}, {"uint64", "7"},
                                     {"float", "8"},  {"ieee32", "8"},  {"double", "9"}, {"ieee64", "9"},
                                     {"string", "10"}};
const char* const kGenerators[] = {"counter", "ramp", "triangle", "sawtooth", "sine", "square"};
const char* const kTakenAttributes[] = {"description", "type", "name", "remember", "dimension", "class",
                                        "access",      "value", "min", "from",     "max"};

int type_code(const std::string& word) {
  for (const auto& t : kTypeWords)
    if (word == t[0]) return std::atoi(t[1]);
  return HMI_INVALID_TYPE;
}

void store(hmi_value* v, int type, const std::string& text) {
  const char* s = text.c_str();
  switch (type) {
    case HMI_SINT8: case HMI_UINT8: v->u8 = static_cast<uint8_t>(decimal(text)); break;
    case HMI_SINT16: case HMI_UINT16: v->u16 = static_cast<uint16_t>(decimal(text)); break;
    case HMI_SINT32: case HMI_UINT32: v->u32 = static_cast<uint32_t>(std::strtoul(s, nullptr, 10)); break;
    case HMI_SINT64: v->s64 = std::strtoll(s, nullptr, 10); break;
    case HMI_UINT64: v->u64 = std::strtoull(s, nullptr, 10); break;
    case HMI_FLOAT: v->f = std::strtof(s, nullptr); break;
    case HMI_DOUBLE: v->d = std::strtod(s, nullptr); break;
    default: break;
  }
  if (type == HMI_SINT32) v->s32 = decimal(text);
}

// The rest of the start tag after the name's value, without the attributes
// the reader takes into fields; line breaks with the white space round them
// become one blank.
std::string attribute_text(const char* tag, const char* tag_end) {
  const char* p = tag;
  for (const char* n = std::strstr(tag, "name="); n && n < tag_end; n = std::strstr(n + 1, "name=")) {
    if (n > tag && (n[-1] == ' ' || n[-1] == '\t')) {
      const char* open = std::strchr(n + 5, '"');
      const char* close = open ? std::strchr(open + 1, '"') : nullptr;
      p = close && close < tag_end ? close + 1 : tag_end;
      break;
    }
  }
  std::string out;
  while (p < tag_end) {
    const char* ws = p;
    while (p < tag_end && std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool line_break = std::memchr(ws, '\n', static_cast<size_t>(p - ws)) || std::memchr(ws, '\r', static_cast<size_t>(p - ws));
    std::string space = line_break ? std::string(" ") : std::string(ws, static_cast<size_t>(p - ws));
    const char* key = p;
    while (p < tag_end && *p != '=' && !std::isspace(static_cast<unsigned char>(*p))) ++p;
    std::string name(key, static_cast<size_t>(p - key));
    const char* value_end = p;
    if (p < tag_end && *p == '=' && p + 1 < tag_end && p[1] == '"') {
      const char* close = static_cast<const char*>(std::memchr(p + 2, '"', static_cast<size_t>(tag_end - p - 2)));
      value_end = close ? close + 1 : tag_end;
    }
    if (value_end == key) ++value_end;  // a stray '=' or quote: step over it
    p = value_end;
    bool taken = false;
    for (const char* t : kTakenAttributes) taken = taken || name == t;
    if (!taken && key < value_end) out += space + std::string(key, static_cast<size_t>(value_end - key));
  }
  size_t a = out.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : out.substr(a);
}

std::string unit_text(const char* tag) {
  std::string out, v;
  for (const char* key : {"unit1", "unit2", "offset_before", "factor", "offset_after"})
    if (attribute(tag, nullptr, (std::string(key) + "=").c_str(), &v)) out += std::string(key) + "=\"" + v + "\" ";
  return out;
}

bool set_text(char** field, const std::string& v) {
  if (*field) qe_free(*field);
  *field = v.empty() ? nullptr : dup_text(v);
  return true;
}

// The value element of the head (one without index=), or null.
const char* head_value_element(const char* text) {
  for (const char* p = std::strstr(text, "<value"); p; p = std::strstr(p + 1, "<value")) {
    char c = p[6];
    if (c != '>' && c != ' ' && c != '/' && c != '\t') continue;
    const char* gt = std::strchr(p, '>');
    std::string tag(p, gt ? static_cast<size_t>(gt - p) : std::strlen(p));
    if (tag.find("index=") == std::string::npos) return p;
  }
  return nullptr;
}

bool limit_element(const char* text, const char* open, std::string* out) {
  const char* p = std::strstr(text, open);
  return p && xml_element_text(p, out) > 0;
}

void read_value(data_node* n, char* text, char* tag_end_pos) {
  const char* element = head_value_element(text);
  std::string value, lo, hi, v;
  bool has_value = element && xml_element_text(element, &value) >= 0;
  bool lo_given = limit_element(text, "<min>", &lo);
  bool hi_given = limit_element(text, "<max>", &hi);
  {
    Cut cut(tag_end_pos);
    if (!has_value) has_value = own_attribute(text, "value=", &value);
    if (!has_value) return;
    if (!lo_given) lo_given = own_attribute(text, "min=", &lo);
    if (!hi_given) hi_given = own_attribute(text, "max=", &hi);
    if (attribute(text, nullptr, " access=", &v))
      for (size_t i = 0; i < 3 && i < v.size(); ++i) {
        if (v[i] == 'R') n->access |= HMI_ACCESS_READ;
        if (v[i] == 'W') n->access |= HMI_ACCESS_WRITE;
      }
  }
  if (lo_given) store(&n->min, n->type, lo);
  if (hi_given) store(&n->max, n->type, hi);
  if (n->type != HMI_STRING) {
    store(&n->value, n->type, value);
    return;
  }
  set_text(&n->text_value, value);
  int32_t length = 0;
  if (tag_attribute(text, " length=", &v)) {
    length = decimal(v);
  } else if (element) {
    const char* gt = std::strchr(element, '>');
    std::string tag(element, gt ? static_cast<size_t>(gt - element) : 0);
    if (attribute(tag.c_str(), nullptr, "length=", &v)) length = decimal(v);
  }
  int64_t need = static_cast<int64_t>(value.size()) + 1;
  n->text_length = length < need ? static_cast<int32_t>(need < INT32_MAX ? need : INT32_MAX) : length;
}

// Values of single elements: value elements with index="i".
void read_element_values(data_node* elements, int32_t dimension, int type, const char* text) {
  std::vector<bool> done(static_cast<size_t>(dimension), false);
  for (const char* p = std::strstr(text, "index=\""); p; p = std::strstr(p + 1, "index=\"")) {
    const char* q = p + 7;
    if (*q < '0' || *q > '9') continue;
    int64_t i = 0;
    for (; *q >= '0' && *q <= '9' && i < dimension; ++q) i = i * 10 + (*q - '0');
    if (*q != '"' || (q[1] != '>' && q[1] != ' ') || i >= dimension || done[static_cast<size_t>(i)]) continue;
    done[static_cast<size_t>(i)] = true;
    data_node& e = elements[i];
    std::string v;
    xml_element_text(q, &v);
    if (type == HMI_STRING) {
      set_text(&e.text_value, v);
      std::string length;
      const char* gt = std::strchr(p, '>');
      std::string tag(p, gt ? static_cast<size_t>(gt - p) : 0);
      int32_t cap = attribute(tag.c_str(), nullptr, "length=", &length) ? decimal(length) : 0;
      int64_t need = static_cast<int64_t>(v.size()) + 1;
      e.text_length = cap < need ? static_cast<int32_t>(need) : cap;
    } else {
      store(&e.value, type, v);
    }
  }
}

// Room for `need` records in an array whose capacity is the power of two at or
// above its count.
bool reserve(data_node** nodes, int32_t count, int64_t need) {
  size_t have = count <= 0 ? 0 : std::bit_ceil(static_cast<size_t>(count));
  if (*nodes && static_cast<size_t>(need) <= have) return true;
  if (need > 0x7ffffff0 / static_cast<int64_t>(sizeof(data_node))) return false;
  size_t want = std::bit_ceil(static_cast<size_t>(need));
  if (want > 0x7ffffff0u / sizeof(data_node)) want = static_cast<size_t>(need);
  void* p = qe_realloc(*nodes, static_cast<long>(have * sizeof(data_node)), static_cast<long>(want * sizeof(data_node)));
  if (!p) return false;
  *nodes = static_cast<data_node*>(p);
  return true;
}

bool expand_array(Reader& r, int32_t head_index, int32_t dimension, const char* text) {
  hmi_project* p = r.project;
  if (!reserve(&p->nodes, p->node_count, static_cast<int64_t>(p->node_count) + dimension)) return false;
  data_node* head = &p->nodes[head_index];
  data_node* first = &p->nodes[p->node_count];
  for (int32_t i = 0; i < dimension; ++i) {
    data_node& e = first[i];
    e = *head;
    e.name = e.animate = e.attributes = e.text_value = e.previous_text = e.password = e.description = e.from = nullptr;
    char buf[32];
    std::snprintf(buf, sizeof buf, "[%ld]", static_cast<long>(i));
    e.name = dup_text(std::string(head->name) + buf);
    e.flags |= HMI_NODE_ELEMENT;
  }
  p->node_count += dimension;
  read_element_values(first, dimension, head->type, text);
  head->type = HMI_KIND_ARRAY;
  head->dimension = dimension;
  return true;
}

// The own name after the names of the enclosing containers.
std::string full_name(const Reader& r, const std::string& own) {
  std::string full;
  bool first = true;
  for (int d = 1; d < r.depth; ++d) {
    if (r.path[static_cast<size_t>(d)].empty()) continue;
    full += r.path[static_cast<size_t>(d)];
    full += first && r.system ? ":" : ".";
    first = false;
  }
  return full + own;
}

// A variable's dimension (0 without one). A dimension that is no count or
// exceeds the limit is reported with the element's line and the variable is
// left out before anything is allocated for it.
bool variable_dimension(const Reader& r, char* text, const std::string& own, int32_t* out) {
  std::string v;
  {
    Cut cut(start_tag_end(text));
    if (!attribute(text, nullptr, " dimension=", &v)) return *out = 0, true;
  }
  int64_t n = 0;
  if (count_text(v, &n) && n <= r.max_dimension) return *out = static_cast<int32_t>(n), true;
  error_context().position = text - 1;
  std::string shown = full_name(r, own) + " dimension=\"" + v.substr(0, 40) + (v.size() > 40 ? "...\"" : "\"");
  HMI_CheckError(HMI_ERR_LOAD_XML, shown.c_str());
  return false;
}

bool xml_read_data_node(Reader& r, char* text, int kind) {
  std::string own;
  if (!tag_name(text, &own)) return false;
  int32_t dimension = 0;
  if (kind == HMI_KIND_VARIABLE && !variable_dimension(r, text, own, &dimension)) return false;
  hmi_project* p = r.project;
  data_node* n = append(&p->nodes, &p->node_count);
  if (!n) return false;
  int32_t index = p->node_count - 1;
  char* tag_end = start_tag_end(text);
  std::string v;
  {
    Cut cut(tag_end);
    if (kind != HMI_KIND_VARIABLE) r.path[static_cast<size_t>(r.depth)] = own;
    switch (kind) {
      case HMI_KIND_MEMORY: n->type = kind, n->flags = HMI_NODE_MEMORY; break;
      case HMI_KIND_GROUP: n->type = kind, n->flags = HMI_NODE_GROUP; break;
      case HMI_KIND_ARRAY: n->type = kind, n->flags = HMI_NODE_ARRAY; break;
      case HMI_KIND_GENERATOR: n->type = HMI_KIND_GROUP, n->flags = HMI_NODE_GROUP | HMI_NODE_GENERATOR; break;
      case HMI_KIND_VARIABLE: break;
      default: n->type = kind; break;
    }
    n->name = dup_text(full_name(r, own));
    if (std::strstr(text, "class=\"Unit\"")) n->flags |= HMI_CLASS_UNIT;
    else if (std::strstr(text, "class=\"Generator\"")) n->flags |= HMI_CLASS_GENERATOR;
    else n->flags |= HMI_CLASS_GAMMA;
    if (attribute(text, nullptr, " description=", &v)) set_text(&n->description, v);
    set_text(&n->attributes, attribute_text(text, tag_end));
    if (kind == HMI_KIND_GENERATOR) {
      if (attribute(text, nullptr, "type=", &v))
        for (int g = 0; g < 6; ++g)
          if (v == kGenerators[g]) n->parameter = g;
      if (attribute(text, nullptr, "repeat=", &v) && !v.empty() && v[0] >= '0' && v[0] <= '9')
        n->min_color = decimal(v);
    }
  }
  if (kind != HMI_KIND_VARIABLE) return true;
  {
    Cut cut(tag_end);
    n->type = attribute(text, nullptr, " type=", &v) ? type_code(v) : HMI_INVALID_TYPE;
  }
  if (n->type == HMI_INVALID_TYPE) return true;
  read_value(n, text, tag_end);
  {
    Cut cut(tag_end);
    if (std::strstr(text, "class=\"Unit\"")) set_text(&n->attributes, unit_text(text));
    else if (std::strstr(text, "class=\"Generator\"")) n->flags |= HMI_CLASS_GENERATOR;
    if (attribute(text, nullptr, " amin=", &v)) n->amin = decimal(v);
    if (attribute(text, nullptr, " amax=", &v)) n->amax = decimal(v);
    if (std::strstr(text, " remember=\"on")) n->flags |= HMI_NODE_REMEMBER;
  }
  if (dimension > 1 && !expand_array(r, index, dimension, text)) {
    // A file's dimension must not exhaust memory: the variable is left out.
    qe_dll_printf("XML_ReadFile: variable \"%s\" left out, no memory for %ld elements\n", p->nodes[index].name,
                  static_cast<long>(dimension));
    free_node_texts(&p->nodes[index]);
    std::memset(&p->nodes[index], 0, sizeof(data_node));
    --p->node_count;
  }
  return true;
}

// ---- levels ----

void sort_entries(std::vector<Element>& v) {
  if (v.size() < 2) return;
  // qe_sort moves elements bytewise; sort indices of plain records instead.
  struct Key {
    char* lower;
    size_t index;
  };
  std::vector<std::string> lower(v.size());
  std::vector<Key> keys(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    lower[i] = v[i].name;
    for (char& c : lower[i]) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    keys[i] = {lower[i].data(), i};
  }
  qe_sort(keys.data(), static_cast<int>(keys.size()), sizeof(Key), [](const void* a, const void* b) {
    return std::strcmp(static_cast<const Key*>(a)->lower, static_cast<const Key*>(b)->lower);
  });
  std::vector<Element> sorted;
  sorted.reserve(v.size());
  for (const Key& k : keys) sorted.push_back(std::move(v[k.index]));
  v = std::move(sorted);
}

void xml_read_node_level(Reader& r, char* text);

void read_entries(Reader& r, std::vector<Element>& entries) {
  for (Element& e : entries) {
    Cut cut(e.end);
    if (!xml_read_data_node(r, e.start, e.kind)) continue;
    if (e.kind != HMI_KIND_VARIABLE) xml_read_node_level(r, e.start);
  }
}

void xml_read_node_level(Reader& r, char* text) {
  if (r.depth >= kMaxDepth) return;  // deeper elements are skipped
  std::vector<Element> passes[3];
  for (int pass = 0; pass < 3; ++pass) {
    NextFinder finder;
    char *s, *e;
    for (char* at = text; *at;) {
      int kind = xml_next_data_node(at, &finder, &s, &e);
      if (!kind) break;
      Element el{std::string(), kind, s, e};
      int32_t dimension;
      {
        Cut cut(e);
        dimension = xml_node_dimension(s, &el.name);
      }
      bool variable = kind == HMI_KIND_VARIABLE;
      if ((pass == 0 && !variable && dimension < 2) || (pass == 1 && variable && dimension > 1) ||
          (pass == 2 && variable && dimension < 2))
        passes[pass].push_back(std::move(el));
      at = e > at ? e : at + 1;
    }
    sort_entries(passes[pass]);
  }
  ++r.depth;
  for (auto& entries : passes) read_entries(r, entries);
  --r.depth;
  r.path[static_cast<size_t>(r.depth + 1)].clear();
}

void xml_read_node_elements(Reader& r, char* text) {
  int depth = r.depth;
  const char *s, *e;
  bool any = false;
  for (const char* at = text; XML_FindTag("node", at, &s, &e); at = e) {
    any = true;
    Cut cut(const_cast<char*>(e));
    r.depth = depth;
    char* body = const_cast<char*>(s) + 1;
    int kind = std::strstr(body, "use=\"ignore\"") ? HMI_KIND_IGNORE : HMI_KIND_NODE;
    if (xml_read_data_node(r, body, kind)) xml_read_node_level(r, body);
  }
  r.depth = depth;
  if (!any) xml_read_node_level(r, text);
}

void read_system_root(Reader& r, char* element_text) {
  xml_read_data_node(r, element_text, HMI_KIND_SYSTEM);
  r.depth = 2;
}

void mark_generators(hmi_project* p) {
  // A cleared record after the last one bounds the generator's look-ahead.
  if (!grow(reinterpret_cast<void**>(&p->nodes), p->node_count, sizeof(data_node))) return;
  for (int32_t i = 0; i < p->node_count; ++i) {
    data_node& n = p->nodes[i];
    if (n.type != HMI_KIND_GROUP || !(n.flags & HMI_NODE_GENERATOR)) continue;
    for (const char* s : {"Value", "Increment", "Enable", "Timing", "Frequency"}) XML_FindGeneratorVariable(&n, s);
  }
}

}  // namespace

void xml_read_model_data(hmi_project* p, char* text) {
  Reader r{p};
  const char *s, *e;
  uint32_t f = p->flags;
  if (!(f & HMI_PROJECT_MODEL) && !(f & HMI_PROJECT_GAMMA)) {
    if (XML_FindTag("gamma:system", text, &s, &e)) {
      r.system = true;
      Cut cut(const_cast<char*>(e));
      read_system_root(r, const_cast<char*>(s) + 1);
    }
    xml_read_node_elements(r, text);
  } else if (f & HMI_PROJECT_GAMMA) {
    for (const char* at = text; XML_FindTag("system", at, &s, &e); at = e) {
      Cut cut(const_cast<char*>(e));
      r.system = true;
      r.depth = 1;
      read_system_root(r, const_cast<char*>(s) + 1);
      xml_read_node_elements(r, const_cast<char*>(s) + 1);
    }
  } else if (XML_FindTag("system", text, &s, &e)) {
    Cut cut(const_cast<char*>(e));
    r.system = (f & (HMI_PROJECT_GAMMA_SYSTEM | HMI_PROJECT_GAMMA)) != 0;
    read_system_root(r, const_cast<char*>(s) + 1);
    xml_read_node_elements(r, const_cast<char*>(s) + 1);
  } else {
    xml_read_node_elements(r, text);
  }
  mark_generators(p);
}

void xml_read_model_nodes(hmi_model* model, char* text) {
  static const struct {
    const char* name;
    uint32_t klass, flag;
  } kClasses[] = {{"Gamma", HMI_CLASS_GAMMA, HMI_PROJECT_GAMMA_SYSTEM},
                  {"logiCAD", HMI_CLASS_LOGICAD, HMI_PROJECT_LOGICAD},
                  {"RadCase", HMI_CLASS_RADCASE, HMI_PROJECT_RADCASE},
                  {"Corba", HMI_CLASS_CORBA, HMI_PROJECT_CORBA},
                  {"Unit", HMI_CLASS_UNIT, HMI_PROJECT_OWN},
                  {"Generator", HMI_CLASS_GENERATOR, HMI_PROJECT_OWN}};
  uint32_t klass = 0, flag = HMI_PROJECT_OWN;
  for (const auto& c : kClasses)
    if (model->class_name && std::strcmp(model->class_name, c.name) == 0) klass = c.klass, flag = c.flag;
  hmi_project tmp{};
  tmp.flags = HMI_PROJECT_MODEL | flag;
  xml_read_model_data(&tmp, text);
  for (int32_t i = 0; i < tmp.node_count; ++i) {
    data_node& n = tmp.nodes[i];
    if ((n.flags & HMI_CLASS_MASK) != HMI_CLASS_UNIT && !(n.flags & HMI_CLASS_GENERATOR))
      n.flags = (n.flags & ~static_cast<uint32_t>(HMI_CLASS_MASK)) | klass;
  }
  for (int32_t i = 0; i < tmp.node_count; ++i) {
    data_node& g = tmp.nodes[i];
    if (g.type != HMI_KIND_GROUP || !(g.flags & HMI_NODE_GENERATOR)) continue;
    data_node* value = XML_FindGeneratorVariable(&g, "Value");
    if (!value) continue;
    value->parameter = g.parameter;
    if (data_node* inc = XML_FindGeneratorVariable(&g, "Increment")) value->increment = inc->value.s32;
    if (data_node* en = XML_FindGeneratorVariable(&g, "Enable")) {
      if (en->value.u8) value->flags |= HMI_NODE_ENABLED;
      else value->flags &= ~static_cast<uint32_t>(HMI_NODE_ENABLED);
    }
    if (data_node* t = XML_FindGeneratorVariable(&g, "Timing")) value->timing = t->value.s32;
    value->max_color = 0;
    value->leader = 0;
  }
  model->nodes = tmp.nodes;
  model->node_count = tmp.node_count;
}

}  // namespace qe::hmi
