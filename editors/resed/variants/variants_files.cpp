// The variants' files: where they lie, whether a variant's resource differs
// from the master's, and the copy of the master's files over a variant's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "editors/resed/languages.h"
#include "editors/resed/resed_files.h"
#include "editors/resed/variants/variants.h"
#include "library/Sarvint9.h"

namespace qe::resed {
namespace {

constexpr size_t kHeaderBytes = 100, kFormatOffset = 52, kLanguageOffset = 56;

// The language directories of `dir`: 1 with codes, 0 without, -1 unreadable.
int language_dirs(const std::string& dir, std::vector<std::string>* codes) {
  file_list_entryA* dirs = nullptr;
  int count = 0;
  if (qe_get_file_listA(dir.c_str(), nullptr, 0, -1, -1, &dirs, nullptr, &count, nullptr, -1) < 0) return -1;
  for (int i = 0; dirs && i < count; ++i)
    if (dirs[i].name && qe_get_lang_id(dirs[i].name) >= 0) codes->push_back(dirs[i].name);
  qe_free_file_list(dirs, count);
  return codes->empty() ? 0 : 1;
}

bool read_file(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

uint32_t le32_read(const std::string& bytes, size_t at) {
  uint32_t w = 0;
  for (int i = 3; i >= 0; --i) w = (w << 8) | uint8_t(bytes[at + size_t(i)]);
  return w;
}

void le32_write(std::string& bytes, size_t at, uint32_t w) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = char((w >> (8 * i)) & 0xFF);
}

bool file_exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Writes all of `bytes` to a fresh file beside `target` and renames it over.
int replace_file(const std::string& target, const std::string& bytes) {
  std::string temporary = target + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  const bool written = done == bytes.size() && ::fsync(fd) == 0;
  // The copy keeps the permissions of the file it replaces.
  struct stat st {};
  ::fchmod(fd, ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
  if (::close(fd) != 0 || !written || std::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return -1;
  }
  return 0;
}

}  // namespace

int variants_find(const std::string& master, std::string* base_dir, std::vector<VariantCandidate>* out) {
  const std::string dir = directory_of(master);
  const std::string file = dir.empty() ? master : master.substr(dir.size() + 1);
  std::vector<std::string> codes;
  std::string base = dir.empty() ? "." : dir;
  const int here = language_dirs(base, &codes);
  if (here <= 0) {
    // The master lies in a language directory itself: its siblings.
    base = directory_of(base);
    if (base.empty()) base = "/";
    const int above = language_dirs(base, &codes);
    if (above <= 0) return here < 0 && above < 0 ? -1 : 0;
  }
  if (base_dir) *base_dir = base;
  std::vector<VariantCandidate> found;
  for (const std::string& code : codes) {
    VariantCandidate c;
    c.path = (base == "/" ? "" : base) + "/" + code + "/" + file;
    if (path_compare(c.path, master) == 0 || !file_exists(c.path + ".rsc")) continue;
    c.code = code;
    c.language = qe_get_lang_id(code.c_str());
    if (language_find(code.c_str(), &c.name) < 0 || c.name.empty()) c.name.assign(code.begin(), code.end());
    found.push_back(c);
  }
  std::sort(found.begin(), found.end(),
            [](const VariantCandidate& a, const VariantCandidate& b) { return a.name < b.name; });
  if (out) *out = found;
  return 1;
}

int rsc_files_differ(const std::string& a, const std::string& b) {
  std::string x, y;
  if (!read_file(a + ".rsc", &x) || !read_file(b + ".rsc", &y)) return 1;
  if (x.size() != y.size()) return 1;
  if (x.size() <= kHeaderBytes) return 0;
  return x.compare(kHeaderBytes, std::string::npos, y, kHeaderBytes, std::string::npos) == 0 ? 0 : 1;
}

int rsc_companion_copy(const std::string& source, const std::string& target, const std::string& ending,
                       int language) {
  std::string bytes;
  if (!read_file(source + "." + ending, &bytes)) return -1;
  if (language >= 0) {
    // A file too short for its header is no resource: the variant stays.
    if (bytes.size() < kHeaderBytes) return -1;
    // A format word with its top byte in use: the file has the other order.
    uint32_t word = uint32_t(language);
    if (le32_read(bytes, kFormatOffset) & 0xFF000000u) word = __builtin_bswap32(word);
    le32_write(bytes, kLanguageOffset, word);
  }
  return replace_file(target + "." + ending, bytes);
}

}  // namespace qe::resed
