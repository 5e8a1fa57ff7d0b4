// Reading archive scripts: lines, keywords and arguments; the archives and
// their entries; the whole script.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/files/files.h"
#include "tools/QeArchive/archive_internal.h"
#include "tools/QeArchive/script.h"

namespace qe {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
bool line_end(char c) { return c == '\r' || c == '\n'; }

struct Keyword {
  const char* word;
  int code;
};
constexpr Keyword kKeywords[] = {
    {"archive:", kScriptArchive}, {"archiv:", kScriptArchive},     {"copy", kScriptCopy},   {"cpy", kScriptCopy},
    {"copy:", kScriptCopy},       {"cpy:", kScriptCopy},           {"rcopy", kScriptRcopy}, {"rcpy", kScriptRcopy},
    {"rcopy:", kScriptRcopy},     {"rcpy:", kScriptRcopy},         {"password:", kScriptPassword},
    {"romfs:", kScriptRomfs},     {"compress:", kScriptCompress}, {"level:", kScriptLevel},
    {"cmd", kScriptCmd},
};

// One argument: it ends at a blank outside quotes or at a tab; a leading
// double quote opens quoting, a later one closes it, neither is copied.
std::string argument(const std::string& line, size_t* at) {
  while (*at < line.size() && blank(line[*at])) ++*at;
  std::string out;
  bool quoted = false;
  if (*at < line.size() && line[*at] == '"') {
    quoted = true;
    ++*at;
  }
  for (; *at < line.size(); ++*at) {
    const char c = line[*at];
    if (c == '\t' || (c == ' ' && !quoted)) break;
    if (c == '"' && quoted) {
      quoted = false;
      continue;
    }
    out.push_back(c);
  }
  return out;
}

void to_slashes(std::string* s) { std::replace(s->begin(), s->end(), '\\', '/'); }

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

int32_t level_from(const std::string& text) {
  const long level = std::strtol(text.c_str(), nullptr, 10);
  return level < 4 || level > 9 ? 9 : int32_t(level);
}

// A copy line's source as a walk root, a pattern and walk flags.
void split_source(const std::string& source, int* flags, std::string* root, std::string* pattern) {
  const size_t star = source.find('*');
  if (star != std::string::npos) {
    const size_t slash = source.rfind('/', star);
    *root = slash == std::string::npos ? "." : source.substr(0, slash);
    *pattern = slash == std::string::npos ? source : source.substr(slash + 1);
  } else if (qe_accessA(source.c_str(), QE_FILE_DIRECTORY) == 0) {
    *root = source;
    *pattern = "*";
    *flags = kWalkRecurse | kWalkPrefix;
  } else {
    const size_t slash = source.rfind('/');
    *root = slash == std::string::npos ? "." : source.substr(0, slash);
    *pattern = slash == std::string::npos ? source : source.substr(slash + 1);
  }
}

void add_placeholder(archive_rec& a, const std::string& path) {
  archive_entry e{};
  e.path = a.entries.keep(path);
  a.entries.entries.push_back(e);
}

}  // namespace

int script_next_line(const std::string& text, size_t* position, std::string* first, std::string* second) {
  first->clear();
  second->clear();
  size_t at = *position;
  while (at < text.size() && line_end(text[at])) ++at;  // empty lines vanish
  if (at >= text.size()) {
    *position = at;
    return kScriptEnd;
  }
  size_t end = at;
  while (end < text.size() && !line_end(text[end])) ++end;
  const std::string line = text.substr(at, end - at);
  while (end < text.size() && line_end(text[end])) ++end;
  *position = end;

  size_t k = 0;
  while (k < line.size() && !blank(line[k])) ++k;
  std::string keyword = line.substr(0, k);
  if (keyword.empty()) return kScriptOther;  // a line beginning with a blank
  *first = argument(line, &k);
  *second = argument(line, &k);
  if (!first->empty() && second->empty()) *second = ".";
  to_slashes(&keyword);
  to_slashes(second);
  if (first->compare(0, 5, "copy ") != 0) to_slashes(first);  // a shell copy keeps its backslashes
  std::transform(keyword.begin(), keyword.end(), keyword.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  for (const Keyword& kw : kKeywords)
    if (keyword == kw.word) return kw.code;
  return kScriptOther;
}

void script_add_files(ScriptReader& r, archive_rec& a, const std::string& root, const std::string& pattern,
                      int flags, const std::string& destination) {
  const size_t first_new = a.entries.entries.size();
  ArchiveTable found;
  bool missing = false;
  archive_walk(r.settings, nullptr, found, root, {pattern}, flags, root, &missing);
  for (const archive_entry& e : found.entries) a.entries.add_copy(e);
  if (a.entries.entries.size() == first_new && pattern.find_first_of("*?") == std::string::npos)
    add_placeholder(a, root == "." ? pattern : root + "/" + pattern);
  auto& entries = a.entries.entries;
  if (destination.compare(0, 3, "-w=") == 0) {
    const std::string target = destination.substr(3);
    entries.erase(std::remove_if(entries.begin() + long(first_new), entries.end(),
                                 [](const archive_entry& e) { return (e.mode & kModeDirectory) != 0; }),
                  entries.end());
    for (size_t i = first_new; i < entries.size(); ++i) {
      const std::string source = entries[i].path;
      const std::string name = qez::last_element(source);
      // The part of the source path between the walk root and the file name.
      std::string between = source.substr(0, source.size() - name.size());
      if (root != "." && between.compare(0, root.size(), root) == 0) between.erase(0, root.size());
      while (!between.empty() && between.front() == '/') between.erase(0, 1);
      while (!between.empty() && between.back() == '/') between.pop_back();
      std::string dir = target;
      if (!between.empty()) dir = dir.empty() ? between : dir + "/" + between;
      entries[i].dest_dir = dir.empty() ? nullptr : a.entries.keep(dir);
      entries[i].dest_name = a.entries.keep(name);
    }
  } else if (entries.size() > first_new && (destination == "." || destination.empty())) {
    // No destination: the file keeps its own name at the archive's root.
    archive_entry& e = entries[first_new];
    e.dest_name = a.entries.keep(qez::last_element(e.path));
  } else if (entries.size() > first_new) {
    const size_t slash = destination.rfind('/');
    archive_entry& e = entries[first_new];
    e.dest_dir = slash == std::string::npos ? nullptr : a.entries.keep(destination.substr(0, slash));
    e.dest_name = a.entries.keep(slash == std::string::npos ? destination : destination.substr(slash + 1));
  }
}

bool script_read_archive(ScriptReader& r, const std::string& text, size_t* position, archive_rec& a) {
  for (;;) {
    const size_t line_start = *position;
    std::string first, second;
    const int code = script_next_line(text, position, &first, &second);
    if (code == kScriptEnd) break;
    switch (code) {
      case kScriptArchive:
        if (!a.entries.entries.empty()) {
          *position = line_start;  // the next archive's line
          script_order(a);
          ++r.archive_index;
          return true;
        }
        a.name = first;
        if (a.name.size() < 4 || !contains(a.name, ".qez")) a.name += ".qez";
        break;
      case kScriptPassword: a.password = first; break;
      case kScriptLevel: a.set_level(level_from(first)); break;
      case kScriptCompress:
        if (first == "no" || first.compare(0, 7, "disable") == 0) a.flags |= kArchiveCompressOff;
        break;
      case kScriptRomfs:
        a.module_target = module_target_from_script(second);
        a.module_name = a.module_target == ModuleTarget::none ? "" : first;
        break;
      case kScriptCmd:
        r.model.commands.push_back({r.archive_index, a.entries.entries.empty() ? 0 : 1, first});
        break;
      case kScriptCopy:
      case kScriptRcopy: {
        if (first.empty()) break;
        int flags = code == kScriptCopy ? kWalkPrefix : kWalkRecurse | kWalkPrefix;
        std::string root, pattern, source = first;
        for (;;) {
          split_source(source, &flags, &root, &pattern);
          const size_t before = a.entries.entries.size();
          script_add_files(r, a, root, pattern, flags, second);
          // A placeholder stands for a missing file: ask what to do with it.
          const auto& entries = a.entries.entries;
          if (entries.size() != before + 1 || entries.back().mode || entries.back().size || r.ignore_missing) break;
          std::string replacement;
          const MissingAnswer answer = r.settings.interface().missing_file(entries.back().path, &replacement);
          if (answer == MissingAnswer::keep) break;
          if (answer == MissingAnswer::keep_all) {
            r.ignore_missing = true;
            break;
          }
          a.entries.entries.pop_back();
          r.model.changed = true;
          if (answer == MissingAnswer::cancel) {
            a.entries.clear();
            r.cancelled = true;
            return false;
          }
          if (answer == MissingAnswer::skip || replacement.empty()) break;
          source = replacement;
          flags = code == kScriptCopy ? kWalkPrefix : kWalkRecurse | kWalkPrefix;
        }
        break;
      }
      default: break;
    }
  }
  const bool any = !a.entries.entries.empty();
  script_order(a);
  ++r.archive_index;
  return any;
}

bool script_open(ArchiveSettings& s, const std::string& path, ScriptModel* model) {
  if (s.shell_mode) s.interface().print("QeArchive: " + path + "\n");
  const int file = qe_openA(path.c_str(), QE_FILE_READ);
  if (file < 0) {
    if (s.shell_mode) qez::shell_error(s, "can't open \"" + path + "\"");
    return false;
  }
  std::string text;
  char piece[qez::kPiece];
  for (int n; (n = qe_read(file, piece, sizeof piece)) > 0;) text.append(piece, size_t(n));
  qe_close(file);
  // Relative sources refer to the script's directory.
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) qe_chdirA(slash == 0 ? "/" : path.substr(0, slash).c_str());
  *model = ScriptModel{};
  ScriptReader reader{s, *model};
  size_t position = 0;
  for (;;) {
    archive_rec a;
    if (!script_read_archive(reader, text, &position, a)) break;
    if (a.name.empty()) a.name = (path.size() >= 4 ? path.substr(0, path.size() - 4) : path) + ".qez";
    model->archives.push_back(std::move(a));
  }
  // Commands of the archive that was not kept go with it.
  const int kept = int(model->archives.size());
  model->commands.erase(std::remove_if(model->commands.begin(), model->commands.end(),
                                       [kept](const cmd_rec& c) { return c.archive >= kept; }),
                        model->commands.end());
  model->commands_read = model->commands;
  return true;
}

}  // namespace qe
