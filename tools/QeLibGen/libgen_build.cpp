#include "tools/QeLibGen/libgen_build.h"

#include <cstdint>

#include "library/files/files.h"
#include "tools/QeLibGen/libgen_source.h"

namespace qe {
namespace {

constexpr int kCreateMode = QE_FILE_READ | QE_FILE_WRITE;

const char* const kUsage[] = {
    "QeLibGen [options]\n",
    "version:   1.1\n",
    "date:      2000/04/19\n",
    "Sarvint9 resource-library generator\n",
    "-make=<filename>    update library file if components are newer\n",
    "-build=<filename>   build library file\n",
};

// The whole file, or false when it cannot be read.
bool read_whole(const std::string& path, std::vector<uint8_t>* out) {
  const int file = qe_openA(path.c_str(), QE_FILE_READ);
  if (file < 0) return false;
  const long size = qe_get_size(file);
  bool ok = size >= 0;
  if (ok) {
    out->resize(size_t(size));
    ok = size == 0 || qe_read(file, out->data(), int(size)) == int(size);
  }
  qe_close(file);
  return ok;
}

// Minutes of the file's modification time, -1 when it has none.
long long minutes(const std::string& path) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  if (qe_getstatA(path.c_str(), nullptr, nullptr, nullptr, nullptr, &year, &month, &day, &hour, &minute, nullptr) != 0)
    return -1;
  return ((static_cast<long long>(year) * 12 + month) * 31 + day) * 1440 + hour * 60 + minute;
}

// Names every component that is not there; true when all are.
bool all_present(const std::vector<std::string>& names, const LibGenPrint& print) {
  bool all = true;
  for (const std::string& n : names)
    if (minutes(n) < 0) {
      print("QeLibGen: can't find " + n + "\n");
      all = false;
    }
  return all;
}

bool any_newer(const std::string& library, const std::vector<std::string>& names) {
  const long long own = minutes(library);
  for (const std::string& n : names) {
    const long long t = minutes(n);
    // One gone since it was looked for counts as newer: the build then names it.
    if (t < 0 || t >= own) return true;
  }
  return false;
}

}  // namespace

bool libgen_build(const std::string& path, const std::vector<std::string>& names, const LibGenPrint& print) {
  std::vector<LibComponent> components;
  for (const std::string& name : names) {
    if (!valid_component_name(name)) {
      print("QeLibGen: a component name holds control characters or ends in '{'; nothing written\n");
      return false;
    }
    print("QeLibGen: add " + name + "\n");
    std::vector<uint8_t> bytes;
    if (!read_whole(name, &bytes)) {
      print("QeLibGen: can't read " + name + "; nothing written\n");
      return false;
    }
    components.push_back(make_component(name, std::move(bytes), true));
  }
  const std::string text = library_source(components);
  const int file = qe_creatA(path.c_str(), kCreateMode);
  if (file < 0) {
    print("QeLibGen: can't create " + path + "\n");
    return false;
  }
  const bool written = qe_write(file, text.data(), int(text.size())) == int(text.size());
  qe_close(file);
  if (!written) print("QeLibGen: can't write " + path + "\n");
  return written;
}

int libgen_command_line(const std::vector<std::string>& args, const LibGenPrint& print) {
  for (const std::string& a : args)
    if (a.find("-?") != std::string::npos) {
      for (const char* line : kUsage) print(line);
      return 1;
    }
  for (const std::string& a : args) {
    const bool make = a.compare(0, 6, "-make=") == 0;
    if (!make && a.compare(0, 7, "-build=") != 0) continue;
    const std::string library = a.substr(make ? 6 : 7);
    std::vector<uint8_t> bytes;
    std::vector<std::string> names;
    if (read_whole(library, &bytes)) names = read_library_names(std::string(bytes.begin(), bytes.end()));
    if (names.empty()) {
      print("QeLibGen: this is no library file\n");
      continue;
    }
    if (make && !all_present(names, print)) return 1;
    if (make && !any_newer(library, names)) {
      print("QeLibGen: no newer files found\n");
      return 0;
    }
    return libgen_build(library, names, print) ? 0 : 1;
  }
  // No build: the form needs the display; the usage says what works here.
  for (const char* line : kUsage) print(line);
  return 1;
}

}  // namespace qe
