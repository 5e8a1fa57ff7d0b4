// Reading an archive's header and directory. The file comes from outside:
// every count, size, name and offset is checked against it before use.
#include <strings.h>

#include <cstring>
#include <vector>

#include "library/files/dirs.h"
#include "library/files/files.h"
#include "tools/QeArchive/archive.h"
#include "tools/QeArchive/archive_format.h"
#include "tools/QeArchive/archive_internal.h"

namespace qe {
namespace {

constexpr long kFirstRead = 999;
constexpr int kPasswordTries = 3;
constexpr uint32_t kModuleOffsetSwapped = 0x10000;
constexpr size_t kHeaderRead = qez::kExtendedHeader + qez::kSlotSize;  // all a reader needs of a header

class OpenFile {
 public:
  explicit OpenFile(int id) : id_(id) {}
  ~OpenFile() {
    if (id_ >= 0) qe_close(id_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int id() const { return id_; }

 private:
  int id_;
};

// Reads exactly n bytes at offset.
bool read_at(int file, long offset, uint8_t* out, long n) {
  if (qe_lseek(file, offset, 0) != offset) return false;
  return n == 0 || qe_read(file, out, int(n)) == n;
}

// Where the archive begins: 0, or the offset an OS-9 module header holds.
bool archive_start(int file, long length, long* start) {
  uint8_t first[kFirstRead];
  const long n = std::min(length, kFirstRead);
  if (!read_at(file, 0, first, n)) return false;
  *start = 0;
  if (n < 8) return true;
  const uint32_t word = qez::get_le32(first + 4);
  if (word != uint32_t(length) && qez::swap32(word) != uint32_t(length)) return true;
  const bool os9 = first[0] == qez::kModuleSync0 && first[1] == qez::kModuleSync1;
  const size_t at = os9 ? qez::kModuleOffsetOs9 : qez::kModuleOffsetOs9000;
  if (size_t(n) < at + 4) return false;
  uint32_t offset = qez::get_le32(first + at);
  if (offset >= kModuleOffsetSwapped) offset = qez::swap32(offset);
  *start = long(offset);
  return *start < length;
}

struct Words {
  bool swapped;
  int32_t operator()(const uint8_t* p) const {
    return int32_t(swapped ? qez::get_be32(p) : qez::get_le32(p));
  }
};

bool valid_header_size(int32_t size) {
  return size == qez::kShortHeader || size == qez::kStandardHeader || size >= qez::kExtendedHeader;
}

bool ask_password(ArchiveSettings& s, const std::string& stored) {
  ArchiveUi& ui = s.interface();
  for (int i = 0; i < kPasswordTries; ++i) {
    std::string entered;
    if (!ui.ask_password(&entered)) return false;
    if (entered == stored) return true;
    ui.report(ArchiveText::wrong_password, "");
  }
  return false;
}

size_t count_separators(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += c == '/' || c == '\\';
  return n;
}

uint16_t depth_of(size_t n) { return uint16_t(std::min<size_t>(n, 0xffff)); }

// The directory records, with paths, depths and data offsets.
bool read_directory(const uint8_t* dir, long size, const Words& word, int32_t count, long data_start, long length,
                    ArchiveTable* table) {
  long pos = 0, data = data_start;
  std::string current;
  uint16_t current_depth = 0;
  bool have_directory = false;
  table->entries.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    const void* nul = std::memchr(dir + pos, 0, size_t(size - pos));
    if (!nul) return false;
    const long name_end = static_cast<const uint8_t*>(nul) - dir;
    if (name_end + qez::kRecordOverhead > size) return false;
    std::string name(reinterpret_cast<const char*>(dir + pos), size_t(name_end - pos));
    const uint8_t* w = dir + name_end + 1;
    archive_entry e{};
    e.size = word(w), e.mode = word(w + 4), e.date = word(w + 8), e.time = word(w + 12);
    e.origin = word(w + 16), e.stored_size = word(w + 20);
    pos = name_end + qez::kRecordOverhead;
    if (e.mode & kModeDirectory) {
      current = name;
      have_directory = true;
      current_depth = depth_of(count_separators(name));
      e.path = table->keep(name);
      e.depth = current_depth;
      e.stored_size = 0;
      e.data_offset = 0;
    } else {
      if (e.size < 0 || e.stored_size < 0 || e.stored_size > length - data) return false;
      e.path = table->keep(have_directory ? current + "/" + name : name);
      e.depth = have_directory ? depth_of(size_t(current_depth) + 1) : 0;
      e.data_offset = data;
      data += e.stored_size;
    }
    table->entries.push_back(e);
  }
  return true;
}

int compare_text(const char* a, const char* b) {
  return std::strcmp(a ? a : "", b ? b : "");
}

int display_order(const void* pa, const void* pb) {
  const archive_entry& a = *static_cast<const archive_entry*>(pa);
  const archive_entry& b = *static_cast<const archive_entry*>(pb);
  const char* x = a.path ? a.path : "";
  const char* y = b.path ? b.path : "";
  if (!*x || !*y) return *x ? 1 : *y ? -1 : compare_text(a.dest_name, b.dest_name);
  const size_t lx = std::strlen(x), ly = std::strlen(y);
  const auto slashes = [](const char* s) { return count_separators(s); };
  if (lx < ly && strncasecmp(x, y, lx) == 0 && slashes(y) > slashes(x)) return -1;
  if (ly < lx && strncasecmp(x, y, ly) == 0 && slashes(x) > slashes(y)) return 1;
  const int r = strcasecmp(x, y);
  return r ? r : compare_text(a.dest_name, b.dest_name);
}

bool damaged(ArchiveSettings& s, const std::string& path) {
  s.interface().report(ArchiveText::not_an_archive, path);
  return false;
}

}  // namespace

void archive_sort(std::vector<archive_entry>& entries) {
  if (entries.size() > 1) qe_sort(entries.data(), int(entries.size()), int(sizeof(archive_entry)), display_order);
}

bool archive_open(ArchiveSettings& s, const std::string& path, ArchiveOpened* out) {
  OpenFile file(qe_openA(path.c_str(), QE_FILE_READ));
  if (file.id() < 0) {
    if (s.shell_mode)
      qez::shell_error(s, "can't open \"" + path + "\"");
    else
      s.interface().report(ArchiveText::cant_open, path);
    return false;
  }
  const long length = qe_get_size(file.id());
  long start = 0;
  uint8_t head[kHeaderRead] = {};
  if (length < qez::kShortHeader || !archive_start(file.id(), length, &start) ||
      length - start < qez::kShortHeader || !read_at(file.id(), start, head, qez::kShortHeader))
    return damaged(s, path);
  const Words word{(qez::get_le32(head) & 0xff000000u) != 0};
  archive_header h;
  h.version = word(head), h.count = word(head + 4), h.header_size = word(head + 8);
  h.directory_size = word(head + 12);
  const long room = length - start;
  if (h.version != 1 || h.count < 0 || !valid_header_size(h.header_size) || h.header_size > room ||
      h.directory_size < 0 || h.directory_size > room - h.header_size ||
      h.count > h.directory_size / qez::kRecordOverhead)
    return damaged(s, path);
  const long header_read = std::min<long>(h.header_size, long(kHeaderRead));
  if (!read_at(file.id(), start + qez::kShortHeader, head + qez::kShortHeader, header_read - qez::kShortHeader))
    return damaged(s, path);
  size_t stamp = 0;
  if (h.header_size == qez::kStandardHeader) stamp = qez::kStandardStamp;
  if (h.header_size >= qez::kExtendedHeader) {
    stamp = qez::kExtendedStamp;
    h.password_length = word(head + 20);
    h.trailing_length = word(head + 24);
    if (h.password_length < 0 || h.password_length > kPasswordMax ||
        (h.password_length && h.header_size < qez::kExtendedHeader + qez::kSlotSize))
      return damaged(s, path);
  }
  if (stamp) h.time.assign(reinterpret_cast<const char*>(head + stamp + qez::kMakerSize), qez::kTimeSize);
  if (h.password_length) {
    std::string stored = qez::unscramble_password(head + qez::kExtendedHeader, size_t(h.password_length));
    const bool ok = ask_password(s, stored);
    std::fill(stored.begin(), stored.end(), '\0');
    if (!ok) return false;
  }
  std::vector<uint8_t> dir(size_t(h.directory_size));
  out->table.clear();
  if (!read_at(file.id(), start + h.header_size, dir.data(), h.directory_size) ||
      !read_directory(dir.data(), h.directory_size, word, h.count, start + h.header_size + h.directory_size,
                      length, &out->table)) {
    out->table.clear();
    return damaged(s, path);
  }
  out->path = path;
  out->header = h;
  s.interface().show_archive(qez::last_element(path), h.count, h.time);
  archive_sort(out->table.entries);
  return true;
}

}  // namespace qe
