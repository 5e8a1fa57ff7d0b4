// The project writer: the canonical layout of a project file (element and
// attribute order, tabs, CR LF) from an hmi_project. Lines and the output grow
// as needed: nothing is cut.
#include <utility>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/files/dirs.h"
#include "library/files/files.h"
#include "library/hmi/hmi_internal.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/colors.h"
#include "library/text/text.h"

namespace qe::hmi {

namespace {

constexpr const char* kNamespace = "urn:sarvint9:hmi";

struct Writer {
  std::string out;
  bool attribute_text = false;
  bool long_form = false;
  bool flat = false;
  int base = 3;
};

Writer& w() {
  static Writer writer;
  return writer;
}

void xml_out_text(const std::string& text) {
  w().out += text;
  w().out += "\r\n";
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(s.data(), s.size() + 1, fmt, args);
  va_end(args);
  return s;
}

#define xml_out(...) xml_out_text(format(__VA_ARGS__))

const char* str(const char* s) { return s ? s : ""; }

// ---- program ----

void xml_write_action(const program_action& a, const char* indent) {
  if (!a.command) return;
  std::string line = std::string(indent) + "<action cmd=\"" + a.command + "\"";
  for (int32_t i = 0; a.arguments && i < a.argument_count; ++i) {
    if (!a.arguments[i]) continue;
    std::string arg = a.arguments[i];
    size_t eq = arg.find('=');
    line += " " + arg.substr(0, eq) + "=\"" + (eq == std::string::npos ? "" : arg.substr(eq + 1)) + "\"";
  }
  if (a.password) line += std::string(" password=\"") + a.password + "\"";
  xml_out_text(line + "/>");
}

void xml_write_actions(const program_action* list, int32_t count, const char* element) {
  if (!list || count <= 0) return;
  xml_out("\t\t\t<%s>", element);
  for (int32_t i = 0; i < count; ++i) xml_write_action(list[i], "\t\t\t\t");
  xml_out("\t\t\t</%s>", element);
}

std::string utf8_task_name(const qe_wchar* name) {
  if (!name) return {};
  int was = qe_set_utf8(1);
  std::string s(unicode_len(name) * 3 + 1, '\0');
  int n = wcs_to_utf8(name, s.data());
  qe_set_utf8(was);
  s.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return s;
}

void write_main(hmi_project* p) {
  if (!p->task && p->initial_count <= 0 && p->loop_count <= 0 && p->final_count <= 0) return;
  xml_out_text("");
  xml_out_text("\t\t<main>");
  if (p->task) {
    std::string icon;
    if (p->task->icon_name) {
      icon = p->task->icon_name;
    } else {
      int32_t pool = static_cast<int16_t>(p->task->icon_id >> 16) == -7 ? -7 : -3;
      icon = XML_IDToName(p, pool, p->task->icon_id & 0xffff);
    }
    xml_out("\t\t\t<task name=\"%s\" icon=\"%s\"/>", utf8_task_name(p->task->name).c_str(), icon.c_str());
  }
  // The interval is written when it is not the default, so that it reads back.
  if (p->delay_interval != 25 && p->delay_interval != 0)
    xml_out("\t\t\t<timing cycle=\"%d\" delay=\"%d\" delayinterval=\"%d\"/>", p->cycle, p->delay, p->delay_interval);
  else
    xml_out("\t\t\t<timing cycle=\"%d\" delay=\"%d\"/>", p->cycle, p->delay);
  xml_write_actions(p->initial, p->initial_count, "initial");
  xml_write_actions(p->loop, p->loop_count, "loop");
  xml_write_actions(p->final, p->final_count, "final");
  xml_out_text("\t\t</main>");
}

std::string colour_text(int32_t bytes, int number) {
  int r = bytes >> 16 & 0xff, g = bytes >> 8 & 0xff, b = bytes & 0xff;
  if (r == 0 && g == 0 && b == 0) qe_get_color_nr(number, &r, &g, &b);
  return format("#%02lx%02lx%02lx", static_cast<long>(r & 0xff), static_cast<long>(g & 0xff), static_cast<long>(b & 0xff));
}

bool shows_access(int code) {
  switch (code) {
    case HMI_TEXT: case HMI_BUTTON: case HMI_GAUGE: case HMI_SLIDER: case HMI_COLOR: case HMI_FILL_COLOR:
    case HMI_TEXT_COLOR: case HMI_DISABLED: case HMI_VISIBILITY: case HMI_SHOW_WINDOW: case HMI_SHOW_MESSAGE:
      return true;
    default:
      return false;
  }
}

void xml_write_object_action(hmi_project* p, data_node& n, bool* access_on) {
  int code = n.code & HMI_CODE_MASK;
  const char* word = hmi_action_word(code);
  bool needs_text = code == HMI_SHELL_COMMAND || code == HMI_COPY_VARIABLE;
  // An action without its word (or without the text it carries) is left out.
  if (!word || (needs_text && (!n.attributes || !*n.attributes))) return;
  std::string line = "\t\t\t\t<action cmd";
  if (static_cast<uint32_t>(n.code) & HMI_CODE_INDEXED) line += format("[%ld]", static_cast<long>((n.code >> 8) & 0x7fffff));
  line += std::string("=\"") + word + "\"";
  if (n.name) {
    line += format(" variable=\"%s\"", n.name);
    switch (n.flags & HMI_CLASS_MASK) {
      case HMI_CLASS_GAMMA: line += " class=\"Gamma\""; break;
      case HMI_CLASS_LOGICAD: line += " class=\"logiCAD\""; break;
      case HMI_CLASS_RADCASE: line += " class=\"RadCase\""; break;
      case HMI_CLASS_CORBA: line += " class=\"Corba\""; break;
      case HMI_CLASS_UNIT: line += " class=\"Unit\""; break;
      case HMI_CLASS_GENERATOR: line += " class=\"Generator\""; break;
      default: break;
    }
  }
  auto password = [&] {
    if (n.password) line += format(" password=\"%s\"", n.password);
  };
  uint32_t access = 0;
  const uint32_t rw = HMI_ACCESS_READ | HMI_ACCESS_WRITE;
  switch (code) {
    case HMI_TEXT:
      if (n.attributes) line += format(" format=\"%s\"", n.attributes);
      access = HMI_ACCESS_READ;
      break;
    case HMI_INPUT:
      line += format(" window=\"%s\" object=\"%s\"", str(XML_WindowIDToName(p, n.parameter >> 16 & 0xff)),
                     XML_IDToName(p, n.parameter >> 16 & 0xff, static_cast<int16_t>(n.parameter & 0xffff)));
      password();
      if (n.attributes) line += format(" format=\"%s\"", n.attributes);
      access = rw;
      break;
    case HMI_BUTTON: case HMI_SLIDER:
      access = rw;
      break;
    case HMI_GAUGE:
      if (n.animate) line += format(" animate=\"%s\"", n.animate);
      if (n.timing >= 0) line += format(" delay=\"%ld\"", static_cast<long>(n.timing / 1000));
      access = rw;
      break;
    case HMI_OPEN_WINDOW: case HMI_CLOSE_WINDOW: case HMI_CLOSE_WINDOWS_ABOVE:
      line += format(" name=\"%s\"", str(XML_WindowIDToName(p, n.parameter)));
      password();
      break;
    case HMI_COLOR: case HMI_FILL_COLOR: case HMI_TEXT_COLOR: {
      line += " min_color=\"" + colour_text(n.min_color, n.parameter & 0xff) + "\" max_color=\"" +
              colour_text(n.max_color, n.parameter >> 16 & 0xff) + "\"";
      long toggle = n.parameter >> 8 & 0xff;
      if (toggle <= 100) line += format(" toggle=\"%ld%%\"", toggle);
      access = HMI_ACCESS_READ;
      break;
    }
    case HMI_EXIT: case HMI_SELECT_LANGUAGE:
      password();
      break;
    case HMI_SHELL_COMMAND: {
      std::string call = n.attributes;
      for (char& c : call)
        if (c == '"') c = '\'';
      line += " call=\"" + call + (n.parameter ? "\" wait=\"false\"" : "\" wait=\"true\"");
      password();
      break;
    }
    case HMI_SET_VARIABLE: case HMI_INCREMENT_VARIABLE:
      if (n.attributes) line += format(" %s", n.attributes);
      password();
      if (code == HMI_INCREMENT_VARIABLE && (n.flags & HMI_NODE_CYCLIC)) line += " mode=\"cyclic\"";
      access = HMI_ACCESS_WRITE;
      break;
    case HMI_COPY_VARIABLE:
      line += format(" %s", n.attributes);
      password();
      break;
    case HMI_SAVE_VARIABLE:
      break;
    default:
      access = HMI_ACCESS_READ;
      break;
  }
  n.access = access;
  if (n.from && *n.from) line += format(" from=\"%s\"", n.from);
  if (shows_access(code)) *access_on = true;
  if (access && *access_on) {
    line += " access=\"";
    if (access & HMI_ACCESS_READ) line += "R";
    if (access & HMI_ACCESS_WRITE) line += "W";
    line += "\"";
  }
  if (n.amin != n.amax) line += format(" amin=\"%ld\" amax=\"%ld\"", static_cast<long>(n.amin), static_cast<long>(n.amax));
  xml_out_text(line + "/>");
}

void xml_write_windows(hmi_project* p) {
  for (int32_t i = 0; p->windows && i < p->window_count; ++i) {
    hmi_window& win = p->windows[i];
    std::string line = format("\t\t<window name=\"%s\"", str(XML_WindowIDToName(p, win.window_id)));
    if (win.flags & HMI_WINDOW_MOVABLE) line += " movable=\"enabled\"";
    else if (win.flags & HMI_WINDOW_MOVABLE_IF_SMALLER) line += " movable=\"if smaller\"";
    else if (win.flags & HMI_WINDOW_FIXED) line += " movable=\"disabled\"";
    if (win.flags & HMI_WINDOW_MAXIMIZED) line += " show=\"maximized\"";
    xml_out_text(line + ">");
    xml_write_actions(win.initial, win.initial_count, "initial");
    // The loop list is kept too, so that what was read is written.
    xml_write_actions(win.loop, win.loop_count, "loop");
    xml_write_actions(win.final, win.final_count, "final");
    for (int32_t o = 0; win.objects && o < win.object_count; ++o) {
      hmi_object& obj = win.objects[o];
      xml_out("\t\t\t<object name=\"%s\">", XML_IDToName(p, win.window_id, obj.object_id));
      bool access_on = false;
      for (int32_t r = 0; obj.references && r < obj.reference_count; ++r)
        xml_write_object_action(p, obj.references[r], &access_on);
      for (int32_t a = 0; obj.actions && a < obj.action_count; ++a) xml_write_action(obj.actions[a], "\t\t\t\t");
      xml_out_text("\t\t\t</object>");
    }
    xml_out_text("\t\t</window>");
  }
}

int compare_names(const void* a, const void* b) {
  const auto* x = static_cast<const name_entry*>(a);
  const auto* y = static_cast<const name_entry*>(b);
  if (x->window_id != y->window_id) return x->window_id < y->window_id ? -1 : 1;
  if (x->object_id != y->object_id) return x->object_id < y->object_id ? -1 : 1;
  return 0;
}

void xml_write_names(hmi_project* p) {
  xml_out_text("");
  xml_out_text("\t<names>");
  if (p->names && p->name_count > 1) {
    qe_sort(p->names, p->name_count, sizeof(name_entry), compare_names);
    drop_name_index(p);
  }
  // Sorted, the entries of one window or pool are a run; each group keeps
  // where its run starts.
  struct Group {
    int32_t id, run;
  };
  std::vector<Group> groups;
  for (int32_t i = 0, run = 0; p->names && i < p->name_count; ++i) {
    const name_entry& e = p->names[i];
    if (i > 0 && e.window_id != p->names[i - 1].window_id) run = i;
    bool pool = e.window_id < -1, window = e.window_id >= 0 && e.object_id == -1;
    if ((pool || window) && (groups.empty() || groups.back().id != e.window_id)) groups.push_back({e.window_id, run});
  }
  for (auto [id, run] : groups) {
    const char* closing = "\t\t</pool>";
    switch (id) {
      case QE_VECTOR_OBJECT_POOL_ID: xml_out_text("\t\t<pool class=\"vector\">"); break;
      case QE_BITMAP_POOL_ID: xml_out_text("\t\t<pool class=\"bitmap\">"); break;
      case QE_ICON_POOL_ID: xml_out_text("\t\t<pool class=\"icon\">"); break;
      case QE_TEXT_POOL_ID: xml_out_text("\t\t<pool class=\"text\">"); break;
      default:
        if (id < -1) continue;  // a pool without a class of its own
        xml_out("\t\t<window name=\"%s\" id=\"%d\">", str(XML_WindowIDToName(p, id)), id);
        closing = "\t\t</window>";
        break;
    }
    for (int32_t i = run; i < p->name_count && p->names[i].window_id == id; ++i) {
      const name_entry& e = p->names[i];
      if (e.object_id != -1) xml_out("\t\t\t<define name=\"%s\" id=\"%d\"/>", e.name, e.object_id);
    }
    xml_out_text(closing);
  }
  xml_out_text("\t</names>");
}

}  // namespace

// ---- data nodes ----

std::string xml_trim_zeros(std::string s) {
  size_t dot = s.find('.');
  if (dot == std::string::npos) return s;
  size_t end = s.find_last_not_of('0');
  if (end < dot + 1) end = dot + 1;
  s.erase(end + 1);
  return s;
}

int xml_name_depth(const char* name, size_t* last) {
  // Separators: every '.', and a ':' before any other separator.
  int depth = 0;
  bool seen = false;
  *last = 0;
  for (size_t i = 0; name && name[i]; ++i) {
    if (name[i] == '.' || (name[i] == ':' && !seen)) {
      ++depth;
      *last = i + 1;
      seen = true;
    }
  }
  return depth + w().base;
}

namespace {

const char* const kTypeWords[] = {"sint8",  "uint8",  "sint16", "uint16", "sint32", "uint32",
                                  "sint64", "uint64", "float",  "double", "string", "blob"};
const char* const kGeneratorWords[] = {"counter", "ramp", "triangle", "sawtooth", "sine", "square"};

const char* type_word(int32_t type) { return type >= 0 && type <= HMI_BLOB ? kTypeWords[type] : "invalid"; }

std::string value_text(int32_t type, const hmi_value& v, const char* text) {
  switch (type) {
    case HMI_SINT8: return format("%d", v.s8);
    case HMI_SINT16: return format("%d", v.s16);
    case HMI_SINT32: return format("%ld", static_cast<long>(v.s32));
    case HMI_UINT8: return format("%u", v.u8);
    case HMI_UINT16: return format("%u", v.u16);
    case HMI_UINT32: return format("%lu", static_cast<unsigned long>(v.u32));
    case HMI_SINT64: return format("%lld", static_cast<long long>(v.s64));
    case HMI_UINT64: return format("%llu", static_cast<unsigned long long>(v.u64));
    case HMI_FLOAT: return xml_trim_zeros(format("%f", static_cast<double>(v.f)));
    case HMI_DOUBLE: return xml_trim_zeros(format("%f", v.d));
    case HMI_STRING: return text ? text : "";
    default: return {};
  }
}

size_t value_size(int32_t type) {
  switch (type) {
    case HMI_SINT8: case HMI_UINT8: return 1;
    case HMI_SINT16: case HMI_UINT16: return 2;
    case HMI_SINT32: case HMI_UINT32: case HMI_FLOAT: return 4;
    default: return 8;
  }
}

bool limits_differ(const data_node& n, int32_t type) {
  return std::memcmp(&n.min, &n.max, value_size(type)) != 0;
}

std::string tabs(int n) { return std::string(n > 0 ? static_cast<size_t>(n) : 0, '\t'); }

int32_t string_length(const data_node& n) {
  int32_t text = n.text_value ? static_cast<int32_t>(std::strlen(n.text_value)) : 0;
  int32_t length = n.text_length;
  if (length < text) length = text + 1;
  return length == 0 ? 100 : length;
}

std::string access_text(uint32_t access) {
  if (!(access & (HMI_ACCESS_READ | HMI_ACCESS_WRITE))) return {};
  std::string s = " access=\"";
  if (access & HMI_ACCESS_READ) s += "R";
  if (access & HMI_ACCESS_WRITE) s += "W";
  return s + "\"";
}

void xml_write_variable(const data_node* n, const data_node* end) {
  Writer& wr = w();
  size_t last = 0;
  int depth = xml_name_depth(n->name, &last);
  std::string indent = wr.flat ? tabs(3) : tabs(depth);
  const char* written = wr.flat ? str(n->name) : str(n->name) + last;
  // An array cut down to one element still writes its element type.
  bool array = n->type == HMI_KIND_ARRAY && n->dimension >= 1;
  int32_t type = array ? (n + 1 < end ? n[1].type : HMI_INVALID_TYPE) : n->type;
  std::string line = indent + format("<variable name=\"%s\" type=\"%s\"", written, type_word(type));
  uint32_t klass = n->flags & HMI_CLASS_MASK;
  if (klass == HMI_CLASS_UNIT && n->attributes && *n->attributes) line += format(" class=\"Unit\" %s", n->attributes);
  else if (klass == HMI_CLASS_GENERATOR) line += " class=\"Generator\"";
  if (n->from && *n->from) line += format(" from=\"%s\"", n->from);
  if (n->dimension >= 1) line += format(" dimension=\"%ld\"", static_cast<long>(n->dimension));
  if (n->description && *n->description) line += format(" description=\"%s\"", n->description);
  if ((n->flags & HMI_NODE_REMEMBER) && !wr.long_form) line += " remember=\"on\"";
  if (wr.attribute_text && n->attributes && *n->attributes && klass != HMI_CLASS_UNIT) line += format(" %s", n->attributes);
  bool differ = limits_differ(*n, type);
  if (wr.long_form || n->dimension > 1 || type == HMI_STRING) {
    xml_out_text(line + access_text(n->access) + ">");
    if (type == HMI_STRING)
      xml_out_text(indent + format("\t<value length=\"%d\">%s</value>", string_length(*n), str(n->text_value)));
    else
      xml_out_text(indent + "\t<value>" + value_text(type, n->value, nullptr) + "</value>");
    if (differ) {
      xml_out_text(indent + "\t<min>" + value_text(type, n->min, nullptr) + "</min>");
      xml_out_text(indent + "\t<max>" + value_text(type, n->max, nullptr) + "</max>");
    }
    for (int32_t i = 0; array && i < n->dimension && n + 1 + i < end; ++i) {
      const data_node& e = n[1 + i];
      if (type == HMI_STRING) {
        int32_t head_len = string_length(*n);
        int32_t len = e.text_length ? e.text_length : n->text_length;
        int32_t text_len = e.text_value ? static_cast<int32_t>(std::strlen(e.text_value)) : 0;
        if (len < text_len) len = text_len + 1;
        bool other = std::strcmp(str(e.text_value), str(n->text_value)) != 0;
        if (!other && len <= head_len) continue;
        std::string v = indent + format("\t<value index=\"%ld\"", static_cast<long>(i));
        if (len > head_len) v += format(" length=\"%ld\"", static_cast<long>(len));
        xml_out_text(v + ">" + str(e.text_value) + "</value>");
      } else if (std::memcmp(&e.value, &n->value, 8) != 0) {
        xml_out_text(indent + format("\t<value index=\"%d\">", i) + value_text(type, e.value, nullptr) + "</value>");
      }
    }
    xml_out_text(indent + "</variable>");
    return;
  }
  line += " value=\"" + value_text(type, n->value, n->text_value) + "\"";
  if (differ) line += " min=\"" + value_text(type, n->min, nullptr) + "\" max=\"" + value_text(type, n->max, nullptr) + "\"";
  xml_out_text(line + access_text(n->access) + "/>");
}

bool is_container(const data_node& n) {
  switch (n.type) {
    case HMI_KIND_SYSTEM: case HMI_KIND_NODE: case HMI_KIND_MEMORY: case HMI_KIND_GROUP: case HMI_KIND_IGNORE:
    case HMI_KIND_GENERATOR:
      return true;
    case HMI_KIND_ARRAY:
      return n.dimension == 0;
    default:
      return false;
  }
}

const data_node* xml_write_node(const data_node* n, const data_node* end) {
  Writer& wr = w();
  size_t last = 0;
  int depth = xml_name_depth(n->name, &last);
  std::string indent = tabs(depth);
  const char* written = str(n->name) + last;
  const char* element = "array";
  if (n->type == HMI_KIND_SYSTEM) element = "system";
  else if (n->type == HMI_KIND_NODE || n->type == HMI_KIND_IGNORE) element = "node";
  else if (n->type == HMI_KIND_MEMORY || (n->flags & HMI_NODE_MEMORY)) element = "memory";
  else if (n->type == HMI_KIND_GROUP || (n->flags & HMI_NODE_GROUP))
    element = (n->flags & HMI_NODE_GENERATOR) ? "generator" : (wr.long_form && depth - wr.base >= 4 ? "array" : "group");
  std::string extra;
  if ((n->flags & HMI_NODE_GENERATOR) && n->parameter >= 0 && n->parameter <= 5) {
    extra = format(" type=\"%s\"", kGeneratorWords[n->parameter]);
    if (n->min_color != 0) extra += format(" repeat=\"%ld\"", static_cast<long>(n->min_color));
  }
  std::string attrs = wr.attribute_text && n->attributes ? n->attributes : "";
  if (!extra.empty()) {
    // The generator's own repeat= is written once, from its field.
    size_t at = attrs.find("repeat=\"");
    if (at != std::string::npos) {
      size_t close = attrs.find('"', at + 8);
      attrs.erase(at, close == std::string::npos ? std::string::npos : close + 1 - at);
      while (!attrs.empty() && attrs.back() == ' ') attrs.pop_back();
      while (!attrs.empty() && attrs.front() == ' ') attrs.erase(0, 1);
    }
  }
  bool has_description = n->description && *n->description;
  if (has_description && !attrs.empty()) {
    size_t at = attrs.find("description=\"");
    if (at != std::string::npos) {
      size_t close = attrs.find('"', at + 13);
      attrs.erase(at, close == std::string::npos ? std::string::npos : close + 1 - at);
    }
  }
  if (!wr.flat) {
    if (n->type == HMI_KIND_IGNORE)
      xml_out_text(indent + format("<node name=\"%s\" use=\"ignore\">", written));
    else if (has_description && !attrs.empty())
      xml_out_text(indent + format("<%s name=\"%s\"%s description=\"%s\" %s>", element, written, extra.c_str(),
                                   n->description, attrs.c_str()));
    else if (has_description)
      xml_out_text(indent + format("<%s name=\"%s\"%s description=\"%s\">", element, written, extra.c_str(), n->description));
    else if (!attrs.empty())
      xml_out_text(indent + format("<%s name=\"%s\"%s %s>", element, written, extra.c_str(), attrs.c_str()));
    else
      xml_out_text(indent + format("<%s name=\"%s\"%s>", element, written, extra.c_str()));
  }
  std::string prefix = str(n->name);
  const data_node* p = n + 1;
  while (p < end && p->name && std::strncmp(p->name, prefix.c_str(), prefix.size()) == 0 &&
         (p->name[prefix.size()] == '.' || p->name[prefix.size()] == ':')) {
    if (is_container(*p)) {
      p = xml_write_node(p, end);
      continue;
    }
    if (!(p->flags & HMI_NODE_ELEMENT)) xml_write_variable(p, end);
    ++p;
  }
  if (!wr.flat) xml_out_text(indent + format("</%s>", element));
  return p;
}

void xml_write_data(const data_node* nodes, int32_t count) {
  xml_out_text("\t\t<data>");
  const data_node* end = nodes + count;
  for (const data_node* p = nodes; p && p < end;) {
    if (is_container(*p)) {
      p = xml_write_node(p, end);
      continue;
    }
    if (!(p->flags & HMI_NODE_ELEMENT)) xml_write_variable(p, end);
    ++p;
  }
  xml_out_text("\t\t</data>");
}

void xml_write_models(hmi_project* p) {
  w().attribute_text = true;
  xml_out_text("");
  for (int32_t i = 0; p->models && i < p->model_count; ++i) {
    hmi_model& m = p->models[i];
    if (m.node_count <= 0) continue;
    if (!m.class_name) {
      const char* c = (p->flags & 0x600) ? "Gamma" : (p->flags & 0x100) ? "Local" : (p->flags & 0x800) ? "logiCAD"
                                                     : (p->flags & 0x1000) ? "RadCase" : nullptr;
      if (c) m.class_name = dup_text(c);
    }
    xml_out("\t<model name=\"%s\" class=\"%s\" address=\"%s\" port=\"%ld\">", str(m.name), str(m.class_name),
            str(m.address), static_cast<long>(m.port));
    xml_write_data(m.nodes, m.node_count);
    xml_out_text("\t</model>");
  }
  w().attribute_text = false;
}

void render(hmi_project* p, const char* form) {
  Writer& wr = w();
  wr = Writer{};
  const char* root = (p->flags & HMI_PROJECT_LOGICAD) ? "LogiCAD:HMI" : "Sarvint9:HMI";
  xml_out_text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  xml_out("<%s xmlns:Sarvint9=\"%s\"", root, kNamespace);
  xml_out_text("\t\txmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"");
  xml_out("\t\tname=\"%s\" version=\"%d.%03d\" edition=\"%d\">", str(p->project_name), p->version_major,
          p->version_minor, p->edition);
  if (p->window_count > 0 || p->model_count > 0) {
    xml_out_text("");
    xml_out_text("\t<program>");
    write_main(p);
    xml_write_windows(p);
    xml_out_text("\t</program>");
    xml_write_names(p);
    xml_write_models(p);
  } else if (p->node_count > 0 && p->nodes) {
    const data_node* nodes = p->nodes;
    int32_t count = p->node_count;
    if (form && std::strcmp(form, "Gamma") == 0) {
      wr.long_form = wr.attribute_text = true;
      wr.base = 1;
      if (nodes[0].type == HMI_KIND_SYSTEM) ++nodes, --count;
    } else if (p == runtime().config_project) {
      wr.flat = true;
    }
    xml_write_data(nodes, count);
  }
  xml_out_text("");
  xml_out("</%s>", root);
}

}  // namespace

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API char* XML_WriteFileToMemory(hmi_project* p, const char* form, int32_t* length) {
  if (length) *length = 0;
  if (!p) return nullptr;
  render(p, form);
  std::string& text = w().out;
  char* block = text.empty() ? nullptr : dup_text(text);
  if (block && length) *length = static_cast<int32_t>(text.size());
  text.clear();
  text.shrink_to_fit();
  return block;
}

QE_API int XML_WriteFileW(hmi_project* p, const qe_wchar* path) {
  int32_t n = 0;
  char* text = XML_WriteFileToMemory(p, nullptr, &n);
  if (!text) return -1;
  int fd = path ? qe_creatW(path, QE_FILE_READ | QE_FILE_WRITE) : -1;
  int result = -1;
  if (fd >= 0) {
    result = qe_write(fd, text, n) == n ? 1 : -1;
    qe_close(fd);
  }
  qe_free(text);
  return result;
}

QE_API int XML_WriteFileA(hmi_project* p, const char* path) {
  if (!path) return -1;
  qe_wchar* wide = alloc_wcs_from_ansi(path);
  if (!wide) return -1;
  int r = XML_WriteFileW(p, wide);
  qe_free(wide);
  return r;
}

}  // extern "C"
