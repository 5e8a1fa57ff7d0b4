// Action elements of a project file: program actions (lists of the program
// and of windows) and object actions (one data node per action of an object).
#include <cstring>
#include <string>

#include "library/core/heap.h"
#include "library/hmi/hmi_internal.h"

namespace qe::hmi {

namespace {

bool has(const char* tag, const char* text) { return std::strstr(tag, text) != nullptr; }

std::string value_of(const char* tag, const char* key) {
  std::string v;
  attribute(tag, nullptr, key, &v);
  return v;
}

// The command word and the index of cmd[n]=; null when the tag has none.
const char* command_word(const char* tag, std::string* word, int64_t* index) {
  *index = -1;
  if (const char* p = std::strstr(tag, "cmd=")) {
    if (p[4] != '"') return nullptr;
    const char* close = std::strchr(p + 5, '"');
    if (!close) return nullptr;
    word->assign(p + 5, static_cast<size_t>(close - p - 5));
    return p + 4;
  }
  const char* p = std::strstr(tag, "cmd[");
  if (!p) return nullptr;
  p += 4;
  int64_t n = 0;
  for (int i = 0; i < 16 && *p >= '0' && *p <= '9'; ++i, ++p) n = n * 10 + (*p - '0');
  const char* open = std::strchr(p, '"');
  if (!open) return nullptr;
  const char* close = std::strchr(open + 1, '"');
  if (!close) return nullptr;
  word->assign(open + 1, static_cast<size_t>(close - open - 1));
  *index = n;
  return open;
}

bool add_argument(program_action* a, const std::string& text) {
  char* t = dup_text(text);
  if (!t) return false;
  char** slot = append(&a->arguments, &a->argument_count);
  if (!slot) {
    qe_free(t);
    return false;
  }
  *slot = t;
  return true;
}

// A colour of min_color=/max_color=: "#rrggbb" gives number 255 with the
// bytes; a plain number gives that number without bytes.
struct Colour {
  int32_t number = 255;
  int32_t bytes = 0;
};

int32_t number_text(const std::string& v) { return qe::hmi::number_text(v.c_str()); }

bool colour(const char* tag, const char* key, Colour* out) {
  std::string v;
  if (!attribute(tag, nullptr, key, &v)) return false;
  if (!v.empty() && v[0] == '#') {
    out->number = 255;
    out->bytes = number_text(v) & 0xffffff;
  } else {
    out->number = number_text(v) & 0xff;
    out->bytes = 0;
  }
  return true;
}

void colour_fields(const char* tag, data_node* n) {
  Colour lo, hi;
  bool has_min = colour(tag, "min_color=", &lo);
  if (!colour(tag, "max_color=", &hi)) hi = lo;
  if (!has_min) lo = Colour{};
  int32_t toggle = 255;
  std::string t;
  if (attribute(tag, nullptr, "toggle=", &t)) {
    int32_t v = number_text(t);
    if (v >= 0 && v <= 100) toggle = v;
  }
  n->min_color = lo.bytes;
  n->max_color = hi.bytes;
  n->parameter = lo.number | toggle << 8 | hi.number << 16;
}

// "key=\"value\"" parts for the attribute text, each only when given.
std::string pairs(const char* tag, const char* first_key, const char* first_search, const char* second_key,
                  const char* second_search) {
  std::string out, v;
  if (attribute(tag, nullptr, first_search, &v)) out += std::string(first_key) + "=\"" + v + "\"";
  if (attribute(tag, nullptr, second_search, &v)) out += " " + std::string(second_key) + "=\"" + v + "\"";
  return out;
}

bool set_text(char** field, const std::string& v) {
  if (*field) qe_free(*field);
  *field = dup_text(v);
  return *field != nullptr;
}

void fields_by_code(hmi_project* project, const char* tag, data_node* n) {
  std::string v;
  switch (n->code & HMI_CODE_MASK) {
    case HMI_TEXT:
      if (attribute(tag, nullptr, "format=", &v)) set_text(&n->attributes, v);
      if (attribute(tag, nullptr, "from=", &v)) set_text(&n->from, v);
      break;
    case HMI_INPUT: {
      if (attribute(tag, nullptr, "format=", &v)) set_text(&n->attributes, v);
      int32_t window = XML_WindowNameToID(project, value_of(tag, "window=").c_str());
      int32_t object = XML_NameToID(project, value_of(tag, "object=").c_str());
      int32_t resource = n->resource_id;
      if (window == -1 || object == -1) {
        n->code = 0;
        break;
      }
      n->parameter = static_cast<int32_t>(static_cast<uint32_t>(resource) << 24 |
                                          (static_cast<uint32_t>(window) & 0xff) << 16 |
                                          (static_cast<uint32_t>(object) & 0xffff));
      break;
    }
    case HMI_COLOR:
    case HMI_FILL_COLOR:
    case HMI_TEXT_COLOR:
      colour_fields(tag, n);
      break;
    case HMI_SHELL_COMMAND:
      if (attribute(tag, nullptr, "call=", &v)) {
        for (char& c : v)
          if (c == '\'') c = '"';
        set_text(&n->attributes, v);
      }
      n->parameter = attribute(tag, nullptr, "wait=", &v) && v == "true" ? 0 : 1;
      break;
    case HMI_SET_VARIABLE:
      // " on=" with its blank: a bare "on=" would match the end of other names.
      if (std::string t = pairs(tag, "off", "off=", "on", " on="); !t.empty()) set_text(&n->attributes, t);
      break;
    case HMI_INCREMENT_VARIABLE:
      if (attribute(tag, nullptr, "increment=", &v)) set_text(&n->attributes, "increment=\"" + v + "\"");
      if (attribute(tag, nullptr, "mode=", &v) && v.find("yclic") != std::string::npos) n->flags |= HMI_NODE_CYCLIC;
      break;
    case HMI_COPY_VARIABLE:
      if (std::string t = pairs(tag, "from", "from=", "to", " to="); !t.empty()) set_text(&n->attributes, t);
      break;
    default:
      break;
  }
}

}  // namespace

bool read_program_action(hmi_project* project, const char* tag, const char* end, program_action* out) {
  (void)end;
  std::memset(out, 0, sizeof *out);
  std::string word;
  int64_t index;
  const char* quote = command_word(tag, &word, &index);
  if (!quote) return false;
  out->resource_id = out->window_id = out->object_id = -1;
  out->code = hmi_action_code(word.c_str());
  if (index >= 0)
    out->code = static_cast<int32_t>(static_cast<uint32_t>(out->code) | HMI_CODE_INDEXED |
                                     (static_cast<uint32_t>(index) & 0x7fffff) << 8);
  out->command = dup_text(word);
  int code = out->code & HMI_CODE_MASK;
  std::string v;
  if (code >= HMI_OPEN_WINDOW && code <= HMI_CLOSE_WINDOWS_ABOVE && attribute(tag, nullptr, "name=", &v))
    out->window_id = XML_WindowNameToID(project, v.c_str());
  bool password = attribute(tag, nullptr, "password=", &v);
  if (password) out->password = dup_text(v);
  // The pairs after the word: skip at least six characters past its opening
  // quote, then to the next blank.
  const char* p = quote;
  for (int i = 0; i < 6 && *p; ++i) ++p;
  while (*p && *p != ' ') ++p;
  for (int used; (used = xml_next_argument(p, &v)) > 0; p += used) {
    if (v.compare(0, 7, "access=") == 0) continue;
    if (password && v.compare(0, 9, "password=") == 0) continue;
    add_argument(out, v);
  }
  if (code == HMI_INPUT && has(tag, "format=\"hex\"")) add_argument(out, "format=hex");
  return true;
}

bool read_object_action(hmi_project* project, const hmi_object* object, const char* tag, const char* end,
                        data_node* n) {
  std::memset(n, 0, sizeof *n);
  program_action a;
  if (!read_program_action(project, tag, end, &a)) return false;
  n->object_type = -1;
  n->timing = -1;
  n->resource_id = object->resource_id;
  n->window_id = object->window_id;
  n->object_id = object->object_id;
  n->code = a.code;
  n->password = a.password;
  int32_t target = a.window_id;
  a.password = nullptr;
  XML_FreeAction(&a);

  std::string v;
  if (attribute(tag, nullptr, "variable=", &v)) n->name = dup_text(v);
  if (attribute(tag, nullptr, " access=", &v)) {
    for (size_t i = 0; i < 2 && i < v.size(); ++i) {
      if (v[i] == 'R') n->access |= HMI_ACCESS_READ;
      if (v[i] == 'W') n->access |= HMI_ACCESS_WRITE;
    }
  }
  static const struct {
    const char* text;
    uint32_t klass;
    uint32_t project_bit;
  } kClasses[] = {{"class=\"Gamma\"", HMI_CLASS_GAMMA, HMI_CLASS_GAMMA},
                  {"class=\"logiCAD\"", HMI_CLASS_LOGICAD, HMI_CLASS_LOGICAD},
                  {"class=\"RadCase\"", HMI_CLASS_RADCASE, HMI_CLASS_RADCASE},
                  {"class=\"Corba\"", HMI_CLASS_CORBA, HMI_CLASS_CORBA},
                  {"class=\"Unit\"", HMI_CLASS_UNIT, 0},
                  {"class=\"Generator\"", HMI_CLASS_GENERATOR, 0},
                  // The runtime's own dialogs bind the GUI variables.
                  {"class=\"GUI\"", HMI_CLASS_GUI, 0}};
  for (const auto& c : kClasses) {
    if (!has(tag, c.text)) continue;
    n->flags |= c.klass;
    project->flags |= c.project_bit;
    if (c.klass == HMI_CLASS_GENERATOR) n->type = HMI_SINT32;
    break;
  }
  if (attribute(tag, nullptr, " amin=", &v)) n->amin = decimal(v);
  if (attribute(tag, nullptr, " amax=", &v)) n->amax = decimal(v);
  if (attribute(tag, nullptr, " delay=", &v))
    n->timing = static_cast<int32_t>(static_cast<uint32_t>(decimal(v)) * 1000u);
  // The window an OPEN_WINDOW-like action names travels in the parameter word.
  int code = n->code & HMI_CODE_MASK;
  if (code >= HMI_OPEN_WINDOW && code <= HMI_CLOSE_WINDOWS_ABOVE) n->parameter = target;
  fields_by_code(project, tag, n);
  code = n->code & HMI_CODE_MASK;
  if (attribute(tag, nullptr, "animate=", &v)) {
    n->animate = dup_text(v);
  } else if (code == HMI_COLOR || code == HMI_FILL_COLOR || code == HMI_TEXT_COLOR || code == HMI_DISABLED ||
             code == HMI_VISIBILITY) {
    n->animate = dup_text(hmi_action_word(code));
  }
  return true;
}

}  // namespace qe::hmi
