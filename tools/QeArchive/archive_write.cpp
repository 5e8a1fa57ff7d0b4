// Writing an archive: the file and its header, the directory, and the data of
// one file after another (one gzip member each, or the plain bytes).
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "library/compression/gzip.h"
#include "library/connection/connect.h"
#include "library/core/signals.h"
#include "library/files/files.h"
#include "tools/QeArchive/archive.h"
#include "tools/QeArchive/archive_format.h"
#include "tools/QeArchive/archive_internal.h"

namespace qe {
namespace {

using qez::kPiece;

constexpr int kCreateMode = QE_FILE_READ | QE_FILE_WRITE;
constexpr long kModuleMinimum = 48;
constexpr auto kProgressEvery = std::chrono::milliseconds(500);

ArchiveClock local_clock() {
  ArchiveClock c{};
  qe_time(&c.year, &c.month, &c.day, &c.hour, &c.minute, nullptr);
  return c;
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The base-path rule for names that are not absolute.
std::string archive_path(const std::string& name, const std::string& base) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return name;
  const bool base_is_file = !base.empty() && qe_accessA(base.c_str(), 0) == 0 &&
                            qe_accessA(base.c_str(), QE_FILE_DIRECTORY) != 0;
  if (!(contains(base, ".qez") || contains(base, ".QEZ") || contains(base, ".qes") || contains(base, ".QES") ||
        base_is_file))
    return name;
  const size_t slash = base.find_last_of("/\\");
  return slash == std::string::npos ? name : base.substr(0, slash + 1) + name;
}

// An archive write that fails is reported and counted; writing goes on.
void append_to_archive(ArchiveWriter& w, const void* data, long n) {
  if (n <= 0) return;
  if (qe_write(w.file, data, int(n)) == int(n)) return;
  w.settings->write_errors++;
  w.settings->interface().report(ArchiveText::write_error, w.path);
}

int compression_level(const ArchiveWriter& w) {
  const int level = w.archive->level() ? w.archive->level() : w.settings->level;
  return level >= 4 && level <= 9 ? level : 9;
}

bool compression_on(const ArchiveWriter& w, const std::string& source) {
  if (w.settings->no_compress || w.archive->compression_off()) return false;
  return w.settings->compress_csl || !contains(source, "qe_csl");
}

uint16_t get16(const uint8_t* p, bool big) { return big ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]); }

// Rights, execute bits and the text kind that the first piece tells.
void inspect_first_piece(ArchiveSettings& s, const std::string& source, long size, const uint8_t* p, long n,
                         int32_t* mode) {
  bool module = false, big = false;
  if (size > kModuleMinimum && n > kModuleMinimum) {
    if (qez::get_le32(p + 4) == uint32_t(size))
      module = true;
    else if (qez::get_be32(p + 4) == uint32_t(size))
      module = big = true;
  }
  if (module) {
    // OS-9 access word: owner bits at the bottom, public read/write/execute above.
    static const struct { uint16_t os9; int32_t mode; } kAccess[] = {
        {0x0004, 0x100}, {0x0040, 0x010}, {0x0400, 0x001}, {0x0001, 0x400}, {0x0010, 0x040},
        {0x0100, 0x004}, {0x0002, 0x200}, {0x0020, 0x020}, {0x0200, 0x002}};
    const uint16_t access = get16(p + 16, big);
    for (const auto& a : kAccess)
      if (access & a.os9) *mode |= a.mode;
  } else if (contains(source, ".dbg") || contains(source, ".DBG")) {
    *mode |= 0x111;
  }
  *mode &= ~(0x07 << kTextKindShift);
  *mode |= archive_text_kind(s, p, size_t(n)) << kTextKindShift;
}

class Progress {
 public:
  Progress(ArchiveUi& ui, int row, long size) : ui_(ui), row_(row), size_(size) {}
  void update(long done) {
    if (row_ < 0 || size_ <= 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < kProgressEvery) return;
    last_ = now;
    char text[32];
    std::snprintf(text, sizeof text, "%ld %%", long(done * 100 / size_));
    ui_.progress(row_, text);
  }

 private:
  ArchiveUi& ui_;
  int row_;
  long size_;
  std::chrono::steady_clock::time_point last_{};
};

enum class Pass { stored, abandoned, failed };

struct Store {
  ArchiveWriter& w;
  const std::string& source;
  int src;
  long size;
  int32_t* mode;
  Progress& progress;
  bool inspected = false;
  long written = 0;
  std::vector<uint8_t> in = std::vector<uint8_t>(kPiece);
  std::vector<uint8_t> out = std::vector<uint8_t>(kPiece);

  // The next piece of the source; -1 when the read failed or the file shrank.
  long read_piece(long done) {
    const long want = std::min<long>(kPiece, size - done);
    const int n = qe_read(src, in.data(), int(want));
    if (n != want) {
      // A source shorter than its size sets no error of its own: the
      // report would show a stale one.
      if (n >= 0) errno = EIO;
      return -1;
    }
    if (!inspected) inspect_first_piece(*w.settings, source, size, in.data(), n, mode);
    inspected = true;
    progress.update(done + n);
    return n;
  }

  // Output of the compressor; false once it has reached the file's length.
  bool take(long n) {
    if (written + n >= size) return false;
    append_to_archive(w, out.data(), n);
    written += n;
    return true;
  }

  // Output of one compressor call; false when the codec failed or the output
  // reached the file's length.
  bool emit(long got) { return got >= 0 && take(got); }

  Pass compressed(int level) {
    gzip_ctrl(GZIP_ALLOC | GZIP_MULTIPLE_BLOCKS, level);
    long status = 0;
    Pass result = Pass::stored;
    for (long done = 0; done < size && result == Pass::stored;) {
      const long n = read_piece(done);
      if (n < 0) {
        result = Pass::failed;
        break;
      }
      done += n;
      bool ok = emit(gzip_compress(&status, size, in.data(), n, out.data(), kPiece));
      // Pending output is fetched by calls without input.
      while (ok && !(status & GZIP_INPUT_DATA_REQUIRED))
        ok = emit(gzip_compress(&status, size, nullptr, 0, out.data(), kPiece));
      if (!ok) result = Pass::abandoned;
    }
    // A call without input and nothing pending ends the member.
    while (result == Pass::stored && !(status & GZIP_DONE))
      if (!emit(gzip_compress(&status, size, nullptr, 0, out.data(), kPiece))) result = Pass::abandoned;
    gzip_ctrl(GZIP_FREE, 0);
    return result;
  }

  Pass plain() {
    for (long done = 0; done < size;) {
      const long n = read_piece(done);
      if (n < 0) return Pass::failed;
      append_to_archive(w, in.data(), n);
      done += n;
    }
    written = size;
    return Pass::stored;
  }
};

void read_failed(ArchiveSettings& s, const std::string& source) {
  if (s.shell_mode) {
    s.interface().print(std::string("Error: read failed, ") + qe_strerrorA(-1) + "\n");
  } else {
    s.interface().report(ArchiveText::read_error, source);
  }
}

}  // namespace

int32_t archive_text_kind(ArchiveSettings& s, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = p[i];
    if (b == 0xFF || (b < 0x20 && b != '\t' && b != '\n' && b != '\f' && b != '\r' && b != 0x1A)) return 0;
  }
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == '\r') return s.last_line_end = i + 1 < n && p[i + 1] == '\n' ? kTextCrLf : kTextCr;
    if (p[i] == '\n') return s.last_line_end = kTextLf;
  }
  return s.last_line_end;
}

int archive_create(ArchiveWriter& w, archive_header* header, long* header_position, std::string* full_path) {
  ArchiveSettings& s = *w.settings;
  const archive_rec& rec = *w.archive;
  if (rec.password.size() > size_t(kPasswordMax)) {
    s.interface().report(ArchiveText::password_too_long, rec.name);
    return -1;
  }
  const std::string path = archive_path(rec.name, s.base_path);
  int file = qe_creatA(path.c_str(), kCreateMode);
  if (file < 0 && qez::make_parent_directories(path, nullptr)) file = qe_creatA(path.c_str(), kCreateMode);
  if (file < 0) {
    if (s.shell_mode) {
      qez::shell_error(s, "can't create \"" + path + "\"");
      return -1;
    }
    return s.interface().report(ArchiveText::cant_create, path) == kAnswerCancel ? -2 : -1;
  }
  w.file = file;
  w.path = path;
  if (full_path) *full_path = path;
  archive_header h;
  h.count = -1;
  h.directory_size = 0;
  h.trailing_length = 0;
  const std::vector<uint8_t> bytes = qez::encode_header(h, rec.password, s.short_header,
                                                        s.clock ? s.clock() : local_clock());
  h.header_size = int32_t(bytes.size());
  h.password_length = s.short_header ? 0 : int32_t(rec.password.size());
  if (header) *header = h;
  if (header_position) *header_position = qe_lseek(file, 0, 1);
  append_to_archive(w, bytes.data(), long(bytes.size()));
  return file;
}

void archive_add_entry(ArchiveWriter& w, const std::string& name, int32_t size, int32_t mode, int32_t date,
                       int32_t time, int32_t origin, int32_t stored_size) {
  archive_entry e{};
  e.path = w.table.keep(name);
  e.size = size, e.mode = mode, e.date = date, e.time = time, e.origin = origin, e.stored_size = stored_size;
  w.table.entries.push_back(e);
}

long archive_directory_size(const ArchiveWriter& w) {
  long total = 0;
  for (const archive_entry& e : w.table.entries) total += long(std::strlen(e.path)) + qez::kRecordOverhead;
  return total;
}

bool archive_write_directory(ArchiveWriter& w) {
  std::vector<uint8_t> bytes;
  for (const archive_entry& e : w.table.entries) qez::append_record(bytes, e);
  w.table.clear();
  const long before = w.settings->write_errors;
  append_to_archive(w, bytes.data(), long(bytes.size()));
  return w.settings->write_errors == before;
}

bool archive_write_header_start(ArchiveWriter& w, long header_position, const archive_header& header) {
  if (!qez::seek(*w.settings, w.file, header_position, 0)) return false;
  uint8_t start[16];
  qez::encode_header_start(header, start);
  const long before = w.settings->write_errors;
  append_to_archive(w, start, sizeof start);
  return w.settings->write_errors == before;
}

long archive_store_file(ArchiveWriter& w, const std::string& source, long size, int32_t* mode, int row) {
  ArchiveSettings& s = *w.settings;
  const long start = qe_lseek(w.file, 0, 1);
  if (start < 0) {
    qez::seek_failed(s, w.file, 0, 1);
    return -1;
  }
  const int src = qe_openA(source.c_str(), QE_FILE_READ);
  if (src < 0) {
    s.errors++;
    if (s.shell_mode) qez::shell_error(s, "can't open \"" + source + "\"");
    return -1;
  }
  s.files_added++;
  if (s.shell_mode) s.interface().print("Copy: \"" + source + "\"\n");
  int32_t scratch = 0;
  if (!mode) mode = &scratch;
  Progress progress(s.interface(), row, size);
  Store store{w, source, src, size < 0 ? 0 : size, mode, progress};
  // A record holds 32-bit sizes.
  Pass pass = size > INT32_MAX                           ? Pass::failed
              : size > 0 && compression_on(w, source) ? store.compressed(compression_level(w))
                                                      : Pass::abandoned;
  if (pass == Pass::abandoned) {
    // Stored plainly from the start: the source rewound, the archive moved back.
    store.written = 0;
    if (qez::seek(s, src, 0, 0) && qez::seek(s, w.file, start, 0)) pass = store.plain();
    else pass = Pass::failed;
  }
  qe_close(src);
  if (pass == Pass::failed) {
    read_failed(s, source);
    s.errors++;
    qe_lseek(w.file, start, 0);
    return -1;
  }
  return store.written;
}

}  // namespace qe
