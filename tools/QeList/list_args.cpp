#include "tools/QeList/list_args.h"

namespace qe {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

std::string unquote(std::string s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

}  // namespace

std::u16string decode_list_argument(const std::string& arg) {
  std::u16string out;
  if (!starts_with(arg, "feff")) {
    for (unsigned char c : arg) out.push_back(char16_t(c));
    return out;
  }
  for (size_t i = 4; i < arg.size(); i += 4) {
    unsigned v = 0;
    for (size_t k = i; k < i + 4 && k < arg.size(); ++k) v = v * 16 + unsigned(hex_digit(arg[k]));
    out.push_back(char16_t(v));
  }
  return out;
}

std::string narrow_utf8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xc0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3f)));
    } else {
      out.push_back(char(0xe0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
      out.push_back(char(0x80 | (c & 0x3f)));
    }
  }
  return out;
}

ListCommand build_list_command(const std::vector<std::string>& words) {
  ListCommand r;
  for (const std::string& w : words) {
    if (r.command == "make") r.command += " -j 4";
    if (!r.command.empty()) r.command += ' ';
    r.command += w;
    // Right after "make" the caption names the target; "-f" there is dropped.
    if (r.caption == "make" && !r.make_mode) {
      if (w == "-f") continue;
      r.caption = "make \"" + w + "\"";
      r.make_mode = true;
      continue;
    }
    if (!r.caption.empty()) r.caption += ' ';
    r.caption += w;
  }
  return r;
}

ListOptions parse_list_options(const std::vector<std::string>& args) {
  ListOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string a = narrow_utf8(decode_list_argument(args[i]));
    if (a == "-?") {
      o.usage = true;
    } else if (a == "-e") {
      std::vector<std::string> words;
      for (size_t k = i + 1; k < args.size(); ++k) words.push_back(narrow_utf8(decode_list_argument(args[k])));
      o.command = build_list_command(words);
      break;
    } else if (starts_with(a, "-m=")) {
      o.caption = a.substr(3);
      if (o.caption == "grep") o.mode = ListMode::Grep;
      if (o.caption == "file_find") o.mode = ListMode::FileFind;
    } else if (starts_with(a, "-dm=")) {
      o.module = a.substr(4);
    } else if (starts_with(a, "-f=")) {
      o.search = unquote(a.substr(3));
    } else if (starts_with(a, "-d=")) {
      o.directory = unquote(a.substr(3)) + "/";
    } else if (i == 0) {
      o.path = a;
    }
  }
  return o;
}

std::string list_caption(const ListOptions& o, int language) {
  std::string c;
  if (o.mode == ListMode::Grep) c = language == 0 ? "Suche" : "Grep";
  else if (o.mode == ListMode::FileFind) c = language == 0 ? "Dateisuche von" : "Filefind";
  else if (!o.caption.empty()) c = o.caption;
  else if (!o.command.caption.empty()) c = o.command.caption;
  else c = "QeList " + o.path;
  if (!o.search.empty()) c += " \"" + o.search + "\"";
  return unquote(c);
}

}  // namespace qe
