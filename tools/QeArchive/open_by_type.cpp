// Opening an archive entry by its type.
#include "tools/QeArchive/open_by_type.h"

#include <cstring>
#include <string>

#include "library/core/programs.h"
#include "library/files/dirs.h"
#include "library/files/files.h"
#include "tools/QeArchive/archive_internal.h"

namespace qe {
namespace {

// Programs outside the system are left to the desktop's choice.
constexpr const char* kDesktop = "xdg-open";

struct TypeProgram {
  const char* extension;
  const char* program;
};

constexpr TypeProgram kTypes[] = {
    {"ico", "QeIconEd"},   {"bmp", "QeBitmap"},  {"jpg", "QeBitmap"},    {"png", "QeBitmap"},
    {"qef", "QeShowFont"}, {"qez", "QeArchive"}, {"qes", "QeArchive"},   {"rsc", "QeResEd"},
    {"p65", kDesktop},     {"pdf", kDesktop},    {"zip", kDesktop},      {"ppt", kDesktop},
    {"mpg", kDesktop},     {"mpeg", kDesktop},   {"qvo", "QeVecEdit"},
};

constexpr int32_t kDesignSize = 19000;  // the size of a design file

const char* program_for(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return nullptr;
  const std::string extension = name.substr(dot + 1);
  for (const TypeProgram& t : kTypes)
    if (extension == t.extension) return t.program;
  return nullptr;
}

std::string without_extension(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.find_last_of("/\\");
  return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

bool extract(ArchiveSettings& s, int file, const archive_entry& e, const std::string& directory) {
  const int r = archive_extract_entry(s, file, e, directory, "", kExtractNoPaths);
  return r == kExtractBinary || r == kExtractText;
}

}  // namespace

std::string open_command(const std::string& directory, const std::string& name, int32_t size) {
  if (name.find('"') != std::string::npos || directory.find('"') != std::string::npos) return "";
  const char* program = program_for(name);
  if (!program) {
    const bool design = (name.find(".conf") != std::string::npos || name.find(".CONF") != std::string::npos) &&
                        size == kDesignSize;
    program = design ? "QeDesign" : "QeWrite";
  }
  return std::string(program) + " \"" + directory + "/" + name + "\"";
}

std::string open_directory() {
  char user[QE_USER_PATH_BUFFER];
  if (qe_get_sarvint9_user_pathA(user) < 0) return "";
  std::string dir = user;
  if (!dir.empty() && dir.back() == '/') dir.pop_back();
  for (const char* sub : {"/TMP", "/ARCHIVE"}) {
    dir += sub;
    if (qe_accessA(dir.c_str(), QE_FILE_DIRECTORY) != 0 && qe_mkdirA(dir.c_str()) != 0) return "";
  }
  return dir;
}

int open_by_type(ArchiveSettings& s, const std::string& archive_path, const std::string& directory,
                 const std::vector<archive_entry>& entries, int index) {
  if (index < 0 || index >= int(entries.size())) return -1;
  const archive_entry& e = entries[size_t(index)];
  if (e.mode & kModeDirectory) return -1;
  const std::string path = e.path ? e.path : "";
  const std::string name = qez::last_element(path);
  const std::string command = open_command(directory, name, e.size);
  // An archive names its entries: a quote in a name could add arguments.
  if (command.empty()) {
    s.interface().report(ArchiveText::open_refused, path);
    return -1;
  }
  const int file = qe_openA(archive_path.c_str(), QE_FILE_READ);
  if (file < 0) {
    s.interface().report(ArchiveText::cant_open, archive_path);
    return -1;
  }
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && name.substr(dot + 1) == "rsc") {
    // The resource's companions, found by name beside it.
    const std::string base = without_extension(path);
    for (const archive_entry& c : entries)
      for (const char* extension : {".txt", ".def", ".hin"})
        if (c.path && base + extension == c.path) extract(s, file, c, directory);
  }
  const bool extracted = extract(s, file, e, directory);
  qe_close(file);
  if (!extracted) return -1;
  // Programs of the type table run on their own; the editors register first.
  return qe_systemA(command.c_str(), program_for(name) ? -1 : 1);
}

}  // namespace qe
