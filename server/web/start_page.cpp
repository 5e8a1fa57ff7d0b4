#include "start_page.h"

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "server/win32/display_open.h"
#include "server/objects/language_tables.h"
#include "web_codecs.h"
#include "web_state.h"
#include "white_list.h"

namespace qe {
namespace {

constexpr std::string_view kHidden = "style=\"display:none\" ";
constexpr std::string_view kLoginError = "<p id=\"LoginErrorMessage\"></p>";

// The language table's texts as the page shows them, HTML-escaped.
struct PageTexts {
  const char16_t* table;
  std::string text(LanguageText slot) const { return utf8_from_wide(table + slot); }
  std::string html(LanguageText slot) const { return html_escape(text(slot)); }
};

// One choice of the selector.
struct Option {
  std::string value;
  std::string label;
  uint32_t flags = 0;
  bool program = true;  // a start-page entry (every choice but the mirror display)
};

// What the white list offers this page.
struct Offer {
  std::optional<WhiteListEntry> entry;
  uint32_t flags = 0;
  std::vector<std::string> programs;
  std::vector<Option> options;
  bool mirror = false;
};

void set_after(std::string& page, std::string_view marker, size_t offset, char value) {
  size_t at = page.find(marker);
  if (at != std::string::npos && at + offset < page.size()) page[at + offset] = value;
}

void refuse_everything(std::string& page) { set_after(page, "EnableDoExitNoPerm", 21, '1'); }

// The first "xxxx" after the viewport tag becomes the display width, or the
// height when "height=x" begins in the 10 characters before it.
void fill_viewport(std::string& page) {
  size_t tag = page.find("name=\"viewport");
  if (tag == std::string::npos) return;
  size_t at = page.find("xxxx", tag);
  if (at == std::string::npos || at < 10) return;
  size_t h = page.find("height=x", at - 10);
  DisplaySize d = display_size();
  int value = h != std::string::npos && h < at ? d.max_y + 1 : d.max_x + 1;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%-4d", value);
  page.replace(at, 4, digits, 4);
}

void insert_program(std::string& page) {
  const std::optional<std::string>& program = web_state().requested_program;
  if (!program) return;
  size_t at = page.find("name=\"cmd\"");
  if (at == std::string::npos || at < 10 || at + 20 > page.size()) return;
  page.insert(at + 20, html_escape(*program));
}

uint32_t flags_of(const WhiteList& list, std::optional<std::string_view> program) {
  uint32_t f = 0;
  std::optional<WhiteListEntry> e = list.evaluate(program, nullptr, f);
  return e ? white_list_entry_flags(*e) : 0;
}

// The choices in selector order: the mirror display, the programs with a menu
// entry, the free command line.
void collect_options(const WhiteList& list, const PageTexts& t, Offer& o) {
  if (o.mirror) o.options.push_back({"0", t.html(kTextAttachLocalDisplay), flags_of(list, std::nullopt), false});
  if (o.flags & kWlAsync) {
    for (const std::string& p : o.programs) {
      uint32_t f = flags_of(list, p);
      if (f & kWlMenu) o.options.push_back({html_escape(p), t.html(kTextStartTask) + " " + html_escape(p), f});
    }
  }
  if (o.flags & kWlAnyProgram) {
    uint32_t f = flags_of(list, "any");
    if (f & kWlMenu) o.options.push_back({std::to_string(o.options.size()), t.html(kTextCommandLine), f | kWlCommandLine});
  }
}

std::string host_name() {
  char name[256] = "";
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string heading_or_selector(const PageTexts& t, const Offer& o, int32_t& entries) {
  std::string b;
  if (o.options.size() < 2) {
    for (const Option& op : o.options)
      if (op.flags & kWlCommandLine) ++entries;
    if (o.programs.size() == 1) {
      b += "\t\t<h1 id=\"TaskEntry\" align=\"center\">\"" + html_escape(o.programs.front()) + "\"</h1>\n";
      ++entries;
    } else if (o.mirror) {
      std::string host = host_name();
      if (!host.empty()) b += "\t\t<h1 align=\"center\">" + html_escape(host) + "</h1>\n";
    }
    return b;
  }
  b += "\t\t<p id=\"SelectEntry\">\n";
  b += "\t\t\t<select class=\"TextInput\" id=\"CommandSelector\" name=\"CommandSelector\" "
       "onchange=\"DoSelectSettings(this);\" type=\"select-one\">\n";
  b += "\t\t\t\t<option value=\"\" selected disabled>" + t.html(kTextPleaseSelect) + "</option>\n";
  for (const Option& op : o.options) {
    b += "\t\t\t\t<option value=\"" + op.value + "\">" + op.label + "</option>\n";
    if (op.program) ++entries;
  }
  b += "\t\t\t</select>\n\t\t</p>\n";
  return b;
}

std::string input_paragraph(std::string_view id, std::string_view hide, const std::string& label, std::string_view input) {
  return "\t\t<p " + std::string(hide) + "id=\"" + std::string(id) + "\">" + label + ":<br>" + std::string(input) + "</p>\n";
}

std::string generated_block(std::string& page, const PageTexts& t, const Offer& o, int32_t& entries) {
  std::string b = heading_or_selector(t, o, entries);
  std::string_view hide = o.options.size() >= 2 ? kHidden : std::string_view();
  uint32_t asked = o.flags;
  for (const Option& op : o.options) asked |= op.flags;
  const WhiteListEntry& e = *o.entry;
  if (o.flags & kWlAnyProgram)
    b += input_paragraph("CommandLineEntry", hide, t.html(kTextCommandLine), "<input type=\"text\" name=\"CommandString\">");
  if ((asked & kWlAskUser) || !e.user.empty())
    b += input_paragraph("UsernameEntry", hide, t.html(kTextUsername),
                         "<input type=\"text\" name=\"Username\" autocomplete=\"off\">");
  if ((asked & kWlAskPassword) || !e.password.empty())
    b += input_paragraph("PasswordEntry", hide, t.html(kTextPassword),
                         "<input type=\"password\" name=\"Password\" autocomplete=\"off\">");
  if ((asked & kWlFullScreen) || e.full_screen) {
    set_after(page, "EnableFullscreen = ", 19, static_cast<char>('0' + (e.full_screen ? 1 : 0)));
    b += "\t\t<table " + std::string(hide) + "id=\"RunFullScreenOption\">\n";
    b += "\t\t\t<tr><td>" + t.html(kTextRunFullScreen) + "?</td>\n";
    b += "\t\t\t<td><input type=\"radio\" name=\"Fullscreen\" id=\"FullScreen1\" value=\"1\" checked>"
         "<label for=\"FullScreen1\">" + t.html(kTextYes) + "</label></td>\n";
    b += "\t\t\t<td><input type=\"radio\" name=\"Fullscreen\" id=\"FullScreen0\" value=\"0\">"
         "<label for=\"FullScreen0\">" + t.html(kTextNo) + "</label></td></tr>\n";
    b += "\t\t</table>\n";
  }
  return b;
}

void insert_block(std::string& page, const std::string& block) {
  size_t at = page.find(kLoginError);
  if (at == std::string::npos) return;
  size_t line_end = page.find_first_of("\r\n", at);
  if (line_end == std::string::npos) return;
  size_t next = line_end + (page.compare(line_end, 2, "\r\n") == 0 ? 2 : 1);
  page.insert(next, block);
}

void fill_start_screen_props(std::string& page, const std::vector<Option>& options) {
  if (options.empty()) return;
  size_t at = page.find("var StartScreenProp =");
  if (at == std::string::npos) return;
  size_t line_end = std::min(page.find_first_of("\r\n", at), page.size());
  size_t paren = page.find('(', at);
  if (paren == std::string::npos || paren >= line_end) return;
  std::string values;
  for (const Option& op : options) values += std::to_string(static_cast<long>(op.flags)) + ",";
  page.replace(paren + 1, line_end - paren - 1, values + ");");
}

void fill_script_texts(std::string& page, const PageTexts& t) {
  static constexpr std::pair<const char*, LanguageText> kTexts[] = {
      {"TxtToManyUsers", kTextToManyUsers},     {"TxtLogin", kTextLogin},
      {"TxtTryAgain", kTextTryAgain},           {"TxtActionNotPermitted", kTextActionNotPermitted},
      {"TxtWrongUser", kTextWrongUser},         {"TxtWrongPassword", kTextWrongPassword},
      {"TxtSessionDenied", kTextSessionDenied}, {"TxtSessionClosed", kTextSessionClosed},
  };
  std::string out;
  out.reserve(page.size());
  size_t at = 0;
  while (at < page.size()) {
    size_t end = std::min(page.find_first_of("\r\n", at), page.size());
    std::string_view line(page.data() + at, end - at);
    const std::pair<const char*, LanguageText>* hit = nullptr;
    for (const auto& k : kTexts)
      if (line.find(k.first) != std::string_view::npos) {
        hit = &k;
        break;
      }
    if (hit) out += std::string("var ") + hit->first + " = \"" + js_escape(t.text(hit->second)) + "\";";
    else out += line;
    // The line end stays.
    size_t next = end;
    if (next < page.size() && page[next] == '\r') ++next;
    if (next < page.size() && page[next] == '\n') ++next;
    out.append(page, end, next - end);
    at = next;
  }
  page = std::move(out);
}

// The white list's part of the page (steps of the selector and its fields).
void fill_from_white_list(std::string& page, const PageTexts& t) {
  WebState& web = web_state();
  web.start_page_entries = 0;
  std::string text;
  int fd = load_white_list(text);
  Offer o;
  const std::optional<std::string>& requested = web.requested_program;
  std::optional<std::string_view> program = requested ? std::optional<std::string_view>(*requested) : std::nullopt;
  if (fd < 0) {
    parse_white_list(std::nullopt, program, &o.programs, o.flags);
    refuse_everything(page);
    return;
  }
  WhiteList list(text);
  o.entry = list.evaluate(program, &o.programs, o.flags);
  if (o.entry && requested) o.flags &= ~kWlMirror;
  o.mirror = (o.flags & kWlMirror) != 0;
  if (o.entry && !o.mirror && o.programs.size() == 1) {
    uint32_t f = 0;
    o.entry = list.evaluate(o.programs.front(), nullptr, f);
  }
  if (!o.entry) {
    refuse_everything(page);
    close_and_free(fd, text);
    return;
  }
  collect_options(list, t, o);
  int32_t entries = 0;
  insert_block(page, generated_block(page, t, o, entries));
  web.start_page_entries = entries;
  fill_start_screen_props(page, o.options);
  close_and_free(fd, text);
}

}  // namespace

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string js_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '<': out += "\\x3C"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        // U+2028 and U+2029 end a line in older script engines.
        if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
          out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          i += 2;
        } else {
          out += c;
        }
    }
  }
  return out;
}

size_t httpd_send_page(std::string& page, const char* language) {
  PageTexts t{language_table(load_language_table(language))};
  fill_viewport(page);
  insert_program(page);
  fill_from_white_list(page, t);
  fill_script_texts(page, t);
  page.resize(normalize_line_ends(page.data(), page.size()));
  return page.size();
}

}  // namespace qe
