// The main function or subroutine of a C skeleton, line by line, and the
// bytes of the file it goes to.
#include <cctype>
#include <optional>
#include <string>

#include "editors/resed/skeleton/skeleton_lines.h"

namespace qe::resed::skeleton {
namespace {

constexpr uint32_t kKeysBit = 1u << 26, kFocusBit = 1u << 27;
constexpr size_t kInstallPathUnits = 2000;  // what qe_get_sarvint9_path may write

struct Writer {
  std::string& t;
  const WindowReading& r;
  const SkeletonChoices& c;
  std::string prefix;  // of string literals

  void line(const std::string& s) { t += s; }
  void comment(const std::string& s) {
    if (c.comments) t += s;
  }
};

std::string lower(std::string s) {
  for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

std::string slashes(std::string path) {
  for (char& ch : path)
    if (ch == '\\') ch = '/';
  return path;
}

// "NAME_" and digits: a default name the resource's header leaves out.
bool numbered(const std::string& name) {
  return name.size() > 5 && name.compare(0, 5, "NAME_") == 0 && name_is_numbered(std::string_view(name).substr(5));
}

bool icon_numbered(const std::string& name) {
  return name.size() > 8 && name.compare(0, 8, "ICON_ID_") == 0 && name_is_numbered(std::string_view(name).substr(8));
}

// What follows the installation's "/RSC" in the resource path, when it lies there.
std::optional<std::string> below_rsc(const std::string& rsc_path) {
  const std::string install = installation_dir();
  if (install.empty()) return std::nullopt;
  const std::string path = slashes(rsc_path), base = slashes(install) + "/RSC/";
  if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return std::nullopt;
  return path.substr(base.size() - 1);
}

// A text that goes through a printf-style format: its percent signs doubled.
std::string format_safe(const std::string& s) {
  std::string out;
  for (char ch : s) out += ch == '%' ? std::string("%%") : std::string(1, ch);
  return out;
}

void loading_block(Writer& w, const std::string& rsc_path) {
  const std::string& p = w.prefix;
  const std::optional<std::string> below = below_rsc(rsc_path);
  const std::string path = literal_path(rsc_path);
  if (below) {
    w.line("\tif(qe_get_sarvint9_path(buf) == -1)\n\t{\n");
    w.line("\t\tqe_dialogbox(" + p + "\"Can't find installation directory\",QE_SYMBOL_BOMB,QE_CANCEL_BOX,-1,-1);\n");
    w.line("\t\tqe_deinit_appl();\n\t\texit(0);\n\t}\n");
    w.line("\t" + std::string(w.c.unicode ? "wcs" : "str") + "cat(buf," + p + "\"/RSC" + literal_path(*below) + "\");\n");
    w.line("\trsc = qe_rs_load(buf);\n");
  } else {
    w.line("\trsc = qe_rs_load(" + p + "\"" + path + "\");\n");
  }
  w.line("\tif(rsc == -1)\n\t{\n");
  if (below)
    w.line("\t\tqe_dialogbox(" + p + "\"Can't open %s\",QE_SYMBOL_BOMB,QE_CANCEL_BOX,-1,-1,buf);\n");
  else
    w.line("\t\tqe_dialogbox(" + p + "\"Can't open " + format_safe(path) + "\",QE_SYMBOL_BOMB,QE_CANCEL_BOX,-1,-1);\n");
  w.line("\t\tqe_deinit_appl();\n\t\texit(0);\n\t}\n");
}

void task_icon(Writer& w) {
  const SkeletonChoices& c = w.c;
  if (c.icon_pool.empty()) return;
  w.comment("\n/* Define the task symbol */\n");
  if (icon_numbered(c.icon_name))
    w.line("\tqe_set_task_icon(2,rsc," + c.icon_pool + "," + std::to_string(c.icon_number) + "/*" + c.icon_name +
           "*/);\n");
  else
    w.line("\tqe_set_task_icon(2,rsc," + c.icon_pool + "," + c.icon_name + ");\n\n");
}

// Steps 6 to 8: the head and, for a program, its start and the loading.
void head(Writer& w, const std::string& rsc_path) {
  const SkeletonChoices& c = w.c;
  w.line(c.main_program ? "int main(int argc, char **argv)\n" : "void " + lower(w.r.window_name) + "()\n");
  w.line("{\n\tlong obj_name;\n\tlong rsc;\n\tlong window_id;\n");
  if (!c.main_program) {
    w.line("\n");
    return;
  }
  // The installation path comes in up to 1,999 units, then "/RSC" and the rest.
  if (const std::optional<std::string> below = below_rsc(rsc_path))
    w.line("\tTCHAR buf[" + std::to_string(kInstallPathUnits + 4 + below->size()) + "];\n");
  w.line("\n");
  w.comment("/* Announce task */\n");
  w.line("\tqe_init_appl(argc,argv);\n");
  if (!c.unicode && !c.encoding.empty() && c.encoding != "ascii" && c.encoding != "unicode") {
    w.comment("\n/* Set encoding method */\n");
    w.line("\tqe_set_encoding(\"" + literal_path(c.encoding) + "\",QE_ENABLE_MULTIBYTE);\n");
  }
  w.comment("\n/* Load resource description from file*/\n");
  loading_block(w, rsc_path);
  task_icon(w);
}

// Step 9: the set_ calls.
void set_calls(Writer& w) {
  for (const WindowObject& o : w.r.fillers) {
    const char* what = o.desc.typ == kGraphicType ? "/* Set the vector graphic object"
                       : o.desc.typ == kListType  ? "/* Set the text list object"
                                                  : "/* Set the icon list object";
    w.comment(std::string(what) + " '" + o.name + "' */\n");
    if (numbered(o.name))
      w.line("\tset_" + o.name + "(" + w.r.window_name + "," + std::to_string(o.desc.name) + "/*" + o.name + "*/);\n");
    else
      w.line("\tset_" + o.name + "(" + w.r.window_name + "," + o.name + ");\n");
  }
}

bool event_record_needed(const WindowReading& r) {
  return r.keys || r.focus || r.captions || (r.window.handle & (kKeysBit | kFocusBit));
}

// Steps 10 and 11: drawing, the loop's head and the event read.
void loop_head(Writer& w) {
  const bool record = event_record_needed(w.r);
  w.line("\n");
  w.comment("/* Draw the window */\n");
  w.line("\twindow_id = qe_form_draw(" + w.r.window_name + ");\n\tdo\n\t{\n");
  if (record) w.line("\t\tQe_event event;\n\n");
  if (w.c.blocking) {
    w.comment("\t/* Suspend the task until an event occurs */\n");
    w.line("\t\tobj_name = qe_event();\n");
  } else {
    w.comment("\t/* Check the event queue for an event */\n");
    w.line("\t\tobj_name = qe_check_event();\n");
  }
  if (!record) return;
  w.comment("\t/* Copy extended event information */\n");
  w.line("\t\tqe_get_event_info(&event);\n\n");
}

void window_case(Writer& w, const char* name, const char* remark) {
  w.line(std::string("\t\t\tcase ") + name + ":");
  w.comment(remark);
  w.line("\n\t\t\t\tbreak;\n");
}

// Steps 12 and 13: the window's own cases, focus, keys and captions.
void window_cases(Writer& w) {
  const Object& win = w.r.window;
  const uint16_t style = uint16_t(win.elements);
  if (style & 2) window_case(w, "QE_CLOSE", "\t/* The close button has been activated */");
  if (style & 4) window_case(w, "QE_MAXIMIZED", "\t/* The window has been maximized */");
  if (style & 0x2000) window_case(w, "QE_MINIMIZED", "\t/* The window has been minimized */");
  if (style & (4 | 0x2000)) window_case(w, "QE_NORMALIZED", "\t/* The window has been restored */");
  if (win.handle & 0x42004) window_case(w, "QE_SIZE", "\t/* The size of the window has changed */");
  if (w.r.focus || (win.handle & (kKeysBit | kFocusBit))) {
    w.line("\t\t\tcase QE_FOCUS_CHANGE_REQUEST:\n");
    w.comment("\t\t\t\t/* An object asks for the keyboard focus:\n\t\t\t\t   give it when the program agrees,\n"
              "\t\t\t\t   else the focus stays where it is */\n");
    w.line("\t\t\t\tqe_set_keyboard_focus(" + w.r.window_name + ",event.dest_name);\n\t\t\t\tbreak;\n");
    w.line("\t\t\tcase QE_FOCUS_CHANGED:\n");
    w.comment("\t\t\t\t/* The keyboard focus has moved:\n\t\t\t\t   event.dest_pos is the object that lost it,\n"
              "\t\t\t\t   event.object the one that has it now */\n");
    w.line("\t\t\t\tbreak;\n");
  }
  if (w.r.keys || (win.handle & kKeysBit)) {
    w.line("\t\t\tcase QE_KEY:\n");
    w.comment("\t\t\t\t/* A key the object did not use:\n\t\t\t\t   event.object is the object, event.button the key;\n"
              "\t\t\t\t   given back, the object takes it as typed */\n");
    w.line("\t\t\t\tqe_unget_key(" + w.r.window_name + ",event.object,event.button);\n\t\t\t\tbreak;\n");
  }
  if (w.r.captions) {
    w.line("\t\t\tcase QE_CAPTION_EVENT:\n");
    w.comment("\t\t\t\t/* The caption of a list has been clicked:\n\t\t\t\t   event.object is the list,\n"
              "\t\t\t\t   event.dest_pos the column */\n");
    w.line("\t\t\t\tbreak;\n");
  }
}

bool has_handler(const WindowReading& r, int number) {
  for (const Handler& h : r.handlers)
    if (h.desc.name == number) return true;
  return false;
}

// Step 14: a case per object that sends events; which standard buttons there are.
int object_cases(Writer& w) {
  int buttons = 0;  // bit (-number): the standard buttons seen
  for (const WindowObject& o : w.r.objects) {
    if (!(o.desc.handle & 0x8) || o.name == "QE_WORKAREA") continue;
    if (o.name.empty() || numbered(o.name))
      w.line("\t\t\tcase " + std::to_string(o.desc.name) + ": /* " + o.name + " */\n");
    else
      w.line("\t\t\tcase " + o.name + ":\n");
    if (has_handler(w.r, o.desc.name)) w.line("\t\t\t\thandle_" + o.name + "(" + w.r.window_name + ",obj_name);\n");
    w.line("\t\t\t\tbreak;\n");
    if (o.desc.name <= -2 && o.desc.name >= -6) buttons |= 1 << -o.desc.name;
  }
  return buttons;
}

std::string loop_condition(const WindowReading& r, int buttons) {
  if (uint16_t(r.window.elements) & 2) return "obj_name != QE_CLOSE";
  const struct {
    int number;
    const char* name;
  } order[] = {{-2, "QE_CANCEL"}, {-3, "QE_OK"}, {-4, "QE_CONTINUE"}, {-5, "QE_YES"}, {-6, "QE_NO"}};
  for (const auto& b : order)
    if (buttons & (1 << -b.number)) return std::string("obj_name != ") + b.name;
  return "1";
}

// Steps 15 and 16: the loop's end and the program's end.
void tail(Writer& w, int buttons) {
  if (!w.c.blocking) {
    w.line("\t\t\tdefault:\n\t\t\t\tqe_tsleep(100);");
    w.comment("\t/* Let other tasks also time */");
    w.line("\n\t\t\t\tbreak;\n");
  }
  w.line("\t\t}\n\t}\twhile(" + loop_condition(w.r, buttons) + ");\n\n");
  w.comment("/* Remove the window */\n");
  w.line("\tqe_form_redraw(window_id);\n");
  if (w.c.main_program) {
    w.comment("\n/* Free resource */\n");
    w.line("\tqe_rs_free(rsc);\n");
    w.comment("\n/* Deinitialies the task */\n");
    w.line("\tqe_deinit_appl();\n\treturn 0;\n");
  }
  w.line("}\n\n");
}

}  // namespace

std::string literal_path(const std::string& path) {
  std::string out;
  for (char ch : path) {
    if (ch == '\\') out += '/';
    else if (ch == '"') out += "\\\"";
    else out += ch;
  }
  return out;
}

void write_main_text(std::string& text, const WindowReading& r, const SkeletonChoices& c,
                     const std::string& rsc_path, bool includes) {
  TextStyle style;
  style.unicode = c.unicode;
  Writer w{text, r, c, std::string(style.prefix())};
  if (c.unicode && !includes) w.line("#define UNICODE\n");
  if (!c.main_program) w.line("void " + lower(r.window_name) + "(void);\n");
  for (const WindowObject& o : r.fillers) w.line("long set_" + o.name + "(long,long);\n");
  for (const Handler& h : r.handlers) w.line("void handle_" + h.name + "(long,long);\n");
  w.line("\n");
  head(w, rsc_path);
  set_calls(w);
  loop_head(w);
  w.line("\t\tswitch(obj_name)\n\t\t{\n");
  window_cases(w);
  tail(w, object_cases(w));
}

std::string skeleton_file(const SkeletonText& t, const SkeletonChoices& c, const std::string& file_dir,
                          const std::string& rsc_path) {
  std::string out;
  if (t.includes) {
    if (c.unicode) out += "#define UNICODE\n";
    out += "#include \"" + slashes(relative_path(nullptr, file_dir)) + ".h\"\n";
    out += "#include \"" + slashes(relative_path(&rsc_path, file_dir)) + ".h\"\n";
  }
  out += t.text;
  line_ends_convert(out, 2);
  return out;
}

}  // namespace qe::resed::skeleton
