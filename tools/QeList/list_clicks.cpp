#include "tools/QeList/list_clicks.h"

namespace qe {
namespace {

// Line numbers beyond this are no line numbers.
constexpr size_t kMaxDigits = 18;

std::optional<long> leading_number(const std::string& s, size_t from, size_t* end = nullptr) {
  size_t e = from;
  while (e < s.size() && s[e] >= '0' && s[e] <= '9') ++e;
  if (e == from || e - from > kMaxDigits) return std::nullopt;
  if (end) *end = e;
  return std::stol(s.substr(from, e - from));
}

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") + 1 - a);
}

}  // namespace

FileFindList read_file_find(const std::vector<std::string>& lines, size_t icon_length) {
  FileFindList r;
  size_t count = 0;
  for (const std::string& l : lines)
    if (!l.empty() && l[0] == '\x04') ++count;
  const size_t first_program = lines.size() - count;
  for (size_t i = first_program; i < lines.size(); ++i) r.programs.push_back(lines[i]);
  for (size_t i = 0; i < first_program; ++i) {
    const std::string& l = lines[i];
    const size_t colon = l.find(':');
    size_t end = 0;
    const auto n = leading_number(l, 0, &end);
    // Lines without a program number, or one past the table, show as they are.
    if (r.programs.empty() || colon == std::string::npos || !n || end != colon || size_t(*n) >= r.programs.size()) {
      r.shown.push_back(l);
      continue;
    }
    size_t p = size_t(*n);
    if (r.programs[p].find("QeWrite") != std::string::npos) p = 0;
    r.shown.push_back(r.programs[p].substr(0, icon_length) + "\t" + l.substr(colon + 1));
  }
  return r;
}

std::vector<std::string> file_find_command(const FileFindList& list, const std::string& line,
                                           const std::string& directory, size_t icon_length) {
  std::string program = "QeWrite";
  const std::string icon = line.substr(0, icon_length);
  for (size_t i = 1; i < list.programs.size(); ++i) {
    if (list.programs[i].compare(0, icon_length, icon) == 0) {
      const std::string p = trimmed(list.programs[i].substr(std::min(icon_length, list.programs[i].size())));
      if (!p.empty()) program = p;
      break;
    }
  }
  std::string file = line.size() > icon_length ? line.substr(icon_length) : std::string();
  if (!file.empty() && file[0] == '\t') file.erase(0, 1);
  return {program, directory + file};
}

std::optional<SourceLine> make_message_source(const std::string& raw) {
  const size_t colon = raw.find(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  size_t end = 0;
  const auto n = leading_number(raw, colon + 1, &end);
  if (!n || end >= raw.size() || raw[end] != ':') return std::nullopt;
  return SourceLine{raw.substr(0, colon), *n};
}

std::vector<std::string> editor_command(const SourceLine& s) {
  return {"QeWrite", s.file, "-l=" + std::to_string(s.line)};
}

std::optional<std::vector<std::string>> grep_command(const std::vector<std::string>& lines, size_t index,
                                                     size_t icon_length, const std::string& search) {
  if (index >= lines.size()) return std::nullopt;
  const size_t at = icon_length + 1;
  const auto header = [&](const std::string& l) { return l.size() > at && l[at] == '"'; };
  long number = 1;
  size_t i = index;
  if (!header(lines[i])) {
    const auto n = leading_number(lines[i], lines[i].find_first_not_of(" \t") % lines[i].size());
    if (!n) return std::nullopt;
    number = *n;
    while (i > 0 && !header(lines[i])) --i;
    if (!header(lines[i])) return std::nullopt;
  }
  const std::string& h = lines[i];
  const size_t close = h.find('"', at + 1);
  if (close == std::string::npos) return std::nullopt;
  return std::vector<std::string>{"QeWrite", h.substr(at + 1, close - at - 1), "-l=" + std::to_string(number),
                                  "-f=" + search};
}

}  // namespace qe
