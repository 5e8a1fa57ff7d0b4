#include "editors/shared/resource_header.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace qe::rscheader {
namespace {

constexpr size_t kBoxWidth = 75;
constexpr size_t kDefineColumn = 32;
const char* const kCrLf = "\r\n";

std::string star_line() { return "/" + std::string(kBoxWidth - 2, '*') + "/"; }

// "/*" + text padded and cut to the box's inside, then "*/".
std::string box_line(const std::string& text) {
  std::string line = "/*" + text;
  line.resize(kBoxWidth - 2, ' ');
  return line + "*/";
}

std::string define_line(const std::string& name, const std::string& value) {
  std::string line = "#define " + name;
  if (line.size() < kDefineColumn) line.resize(kDefineColumn, ' ');
  return line + value;
}

const char* pool_title(int kind) {
  switch (kind) {
    case -2: return "TEXT POOL";
    case -3: return "ICON POOL";
    case -4: return "BITMAP POOL";
    case -6: return "FONT POOL";
    default: return "VECTOR OBJECT POOL";
  }
}

std::string upper_base(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  std::string base = cut == std::string::npos ? path : path.substr(cut + 1);
  for (char& c : base) c = char(std::toupper(static_cast<unsigned char>(c)));
  return base;
}

}  // namespace

bool is_default_define_name(const std::string& name) {
  static const char* const kPrefixes[] = {"NAME_", "TXT_ID_", "ICON_ID_", "BITMAP_ID_", "FONT_ID_"};
  for (const char* p : kPrefixes) {
    const std::string prefix = p;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    size_t i = prefix.size();
    while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
    if (i == name.size() || std::string("\t\n\r ").find(name[i]) != std::string::npos) return true;
  }
  return false;
}

std::string header_date(long long seconds, bool local) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (local) localtime_r(&t, &tm);
  else gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%ld/%02ld/%02ld  %02ld:%02ld", long(tm.tm_year + 1900), long(tm.tm_mon + 1),
                long(tm.tm_mday), long(tm.tm_hour), long(tm.tm_min));
  return buf;
}

std::vector<std::string> header_opening(const HeaderInput& in) {
  const std::string guard = "_" + upper_base(in.path) + "_H";
  return {star_line(),
          box_line("                 R E S O U R C E    H E A D E R F I L E"),
          box_line(""),
          box_line("    Filename:    '" + in.path + ".h'"),
          box_line("        Date:    " + in.date),
          box_line("  Rsc-format:    " + std::to_string(in.format)),
          box_line("     Edition:    " + std::to_string(in.edition)),
          star_line(),
          "",
          "",
          "#ifndef " + guard,
          "#define " + guard,
          ""};
}

std::vector<std::string> header_pool_section(const HeaderPool& pool) {
  std::vector<std::string> lines;
  bool named = false;
  for (const HeaderName& e : pool.entries) named = named || !is_default_define_name(e.name);
  if (!named) return lines;
  lines.push_back(std::string("/* ") + pool_title(pool.kind) + " */");
  for (const HeaderName& e : pool.entries)
    if (!e.name.empty() && !is_default_define_name(e.name))
      lines.push_back(define_line(e.name, "\t\t" + std::to_string(e.value) + "L"));
  lines.push_back("");
  return lines;
}

std::vector<std::string> header_window_section(const HeaderWindow& w) {
  std::vector<std::string> lines;
  if (w.window.name.empty()) return lines;
  // A kind without a name of its own shows its number.
  const std::string kind = w.kind == 0   ? "QE_FORMULAR"
                           : w.kind == 2 ? "QE_DIALOG"
                                         : "STRUCTUR " + std::to_string(static_cast<short>(w.kind));
  lines.push_back(define_line(
      w.window.name, "\t\t" + std::to_string(static_cast<short>(w.window.value)) + "L\t\t\t/* " + kind + " - Window */"));
  for (const HeaderName& o : w.objects)
    if (static_cast<short>(o.value) >= 0 && !o.name.empty() && !is_default_define_name(o.name))
      lines.push_back(define_line(o.name, "\t\t" + std::to_string(static_cast<short>(o.value)) + "L"));
  lines.push_back("");
  return lines;
}

std::vector<std::string> header_closing(const std::string& path) {
  return {"#endif /* _" + upper_base(path) + "_H */"};
}

std::string c_header(const HeaderInput& in) {
  std::string out;
  auto put = [&](const std::vector<std::string>& lines) {
    for (const std::string& line : lines) out += line + kCrLf;
  };
  put(header_opening(in));
  for (const HeaderPool& pool : in.pools) put(header_pool_section(pool));
  for (const HeaderWindow& w : in.windows) put(header_window_section(w));
  put(header_closing(in.path));
  return out;
}

}  // namespace qe::rscheader
