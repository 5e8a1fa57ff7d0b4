// Extracting one entry: the destination path (never outside the destination
// directory), the data (gzip, the LZW of older writers, or plain), line ends,
// and the file's mode and time.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "library/compression/gzip.h"
#include "library/files/dirs.h"
#include "library/files/files.h"
#include "tools/QeArchive/archive.h"
#include "tools/QeArchive/archive_format.h"
#include "tools/QeArchive/archive_internal.h"

namespace qe {
namespace {

using qez::kPiece;

constexpr int kCreateMode = QE_FILE_READ | QE_FILE_WRITE;
constexpr long kLzwOutput = 33768;
constexpr long kPlainTail = 100;  // a rest this short is read with the piece before it

bool is_separator(char c) { return c == '/' || c == '\\'; }

// A path that stays below the directory it is put under: not absolute, no
// ".." element, not empty.
bool stays_inside(const std::string& rel) {
  if (rel.empty() || is_separator(rel[0])) return false;
  size_t begin = 0;
  bool named = false;
  while (begin <= rel.size()) {
    size_t end = begin;
    while (end < rel.size() && !is_separator(rel[end])) ++end;
    const std::string element = rel.substr(begin, end - begin);
    if (element == "..") return false;
    if (!element.empty() && element != ".") named = true;
    begin = end + 1;
  }
  return named;
}

// No element below the destination may be a symbolic link that leads elsewhere.
bool crosses_link(const std::string& destination, const std::string& rel) {
  std::filesystem::path at = destination.empty() ? std::filesystem::path(".") : std::filesystem::path(destination);
  std::string r = rel;
  std::replace(r.begin(), r.end(), '\\', '/');
  for (const auto& element : std::filesystem::path(r)) {
    at /= element;
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(at, ec))) return true;
  }
  return false;
}

std::string relative_path(const std::string& path, const std::string& prefix, int flags) {
  if (flags & kExtractNoPaths) return qez::last_element(path);
  std::string rel = path;
  if (!prefix.empty() && rel.compare(0, prefix.size(), prefix) == 0) {
    rel.erase(0, prefix.size());
    while (!rel.empty() && is_separator(rel[0])) rel.erase(0, 1);
  }
  return rel;
}

// Writes text line ends as the target kind; a CR LF split between two pieces
// stays one line end.
class LineEnds {
 public:
  LineEnds(bool active, int flags) : active_(active) {
    if (flags & kExtractToCr) target_ = "\r";
    else if (flags & kExtractToLf) target_ = "\n";
    else if (flags & kExtractToCrLf) target_ = "\r\n";
    else active_ = false;
  }
  const uint8_t* convert(const uint8_t* p, long n, long* out_n) {
    if (!active_) {
      *out_n = n;
      return p;
    }
    out_.clear();
    for (long i = 0; i < n; ++i) {
      const uint8_t b = p[i];
      if (b == '\n' && after_cr_) {
        after_cr_ = false;
        continue;
      }
      after_cr_ = b == '\r';
      if (b == '\r' || b == '\n')
        out_.insert(out_.end(), target_.begin(), target_.end());
      else
        out_.push_back(b);
    }
    *out_n = long(out_.size());
    return out_.data();
  }

 private:
  bool active_;
  bool after_cr_ = false;
  std::string target_;
  std::vector<uint8_t> out_;
};

enum class Data { ok, damaged, short_read };

// The output side of one entry.
struct Output {
  ArchiveSettings& s;
  int file;
  const std::string& path;
  long size;  // what the entry says it holds
  LineEnds& ends;
  long produced = 0;
  bool too_long = false;
  bool write_failed = false;  // the disk is full or failing: nothing more is written

  bool stopped() const { return too_long || write_failed; }
  void put(const uint8_t* p, long n) {
    if (n <= 0 || stopped()) return;
    produced += n;
    if (produced > size) {  // more than the record says: damaged (and no bomb)
      too_long = true;
      return;
    }
    long m = 0;
    const uint8_t* q = ends.convert(p, n, &m);
    if (m > 0 && qe_write(file, q, int(m)) != int(m)) {
      write_failed = true;
      s.write_errors++;
      s.interface().report(ArchiveText::write_error, path);
    }
  }
};

// Reads the stored bytes piece by piece.
struct Input {
  int file;
  long left;
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kPiece + kPlainTail);
  // The next piece (the short rest taken along with plain data); -1 on a short read.
  long next(bool take_tail) {
    long n = std::min<long>(left, kPiece);
    if (take_tail && left - n < kPlainTail) n = left;
    if (n == 0) return 0;
    if (qe_read(file, buffer.data(), int(n)) != n) return -1;
    left -= n;
    return n;
  }
};

Data copy_plain(Input& in, Output& out) {
  while (in.left > 0 && !out.stopped()) {
    const long n = in.next(true);
    if (n < 0) return Data::short_read;
    out.put(in.buffer.data(), n);
  }
  return Data::ok;
}

Data inflate_gzip(Input& in, Output& out, long first, long stored) {
  std::vector<uint8_t> piece(kPiece);
  gzip_ctrl(GZIP_ALLOC | GZIP_MULTIPLE_BLOCKS, -1);
  long status = 0;
  Data result = Data::ok;
  const auto deliver = [&](long got) {
    if (got < 0 || (status & GZIP_ERROR)) return false;
    out.put(piece.data(), got);
    return !out.stopped();
  };
  for (long n = first;;) {
    bool ok = deliver(gzip_decompress(&status, stored, in.buffer.data(), n, piece.data(), kPiece));
    // Pending output is fetched by calls without input.
    while (ok && !(status & (GZIP_INPUT_DATA_REQUIRED | GZIP_DONE)))
      ok = deliver(gzip_decompress(&status, stored, nullptr, 0, piece.data(), kPiece));
    if (!ok) result = Data::damaged;
    if (!ok || (status & GZIP_DONE) || in.left == 0) break;
    if ((n = in.next(false)) < 0) {
      result = Data::short_read;
      break;
    }
  }
  // The rest of the stream comes without input.
  while (result == Data::ok && !(status & GZIP_DONE)) {
    const long got = gzip_decompress(&status, stored, nullptr, 0, piece.data(), kPiece);
    if (!deliver(got) || (got == 0 && !(status & GZIP_DONE))) result = Data::damaged;
  }
  gzip_ctrl(GZIP_FREE, 0);
  return result;
}

Data expand_lzw(Input& in, Output& out, long first, long stored) {
  std::vector<uint8_t> piece(static_cast<size_t>(kLzwOutput));
  long mode = -1;  // starts the stream; any positive value continues it
  Data result = Data::ok;
  const auto step = [&](uint8_t* chunk, long n, long* taken) {
    long count = 0;
    *taken = decompress(mode, stored, n, chunk, piece.data(), kLzwOutput, &count);
    mode = 1;
    if (*taken < 0) return -1L;
    out.put(piece.data(), count);
    return out.stopped() ? -1L : count;
  };
  for (long n = first; n > 0 && result == Data::ok;) {
    for (long pos = 0; pos < n;) {
      long taken = 0;
      const long count = step(in.buffer.data() + pos, n - pos, &taken);
      if (count < 0 || (taken == 0 && count == 0)) {
        result = Data::damaged;
        break;
      }
      pos += taken;
    }
    if (result == Data::ok && (n = in.next(false)) < 0) result = Data::short_read;
  }
  // Output the decoder still holds.
  for (long count = 1, taken = 0; result == Data::ok && count > 0;)
    if ((count = step(in.buffer.data(), 0, &taken)) < 0) result = Data::damaged;
  decompress(-3, 0, 0, nullptr, nullptr, 0, nullptr);
  if (out.produced == 0) result = Data::damaged;
  return result;
}

Data extract_data(ArchiveSettings& s, int archive, const archive_entry& e, Output& out) {
  if (!qez::seek(s, archive, long(e.data_offset), 0)) return Data::short_read;
  Input in{archive, e.stored_size};
  if (e.stored_size == e.size) return copy_plain(in, out);
  if (e.stored_size > e.size) return Data::damaged;
  const long first = in.next(false);
  if (first < 0) return Data::short_read;
  if (first >= 2 && in.buffer[0] == 0x1F && in.buffer[1] == 0x8B) return inflate_gzip(in, out, first, e.stored_size);
  return expand_lzw(in, out, first, e.stored_size);
}

// Creates the destination; its missing directories are made once.
int create_destination(ArchiveSettings& s, const std::string& target, bool* cancel) {
  int file = qe_creatA(target.c_str(), kCreateMode);
  if (file >= 0) return file;
  std::string failed;
  if (!qez::make_parent_directories(target, &failed) &&
      s.interface().report(ArchiveText::cant_make_directory, failed) == kAnswerCancel) {
    *cancel = true;
    return -1;
  }
  file = qe_creatA(target.c_str(), kCreateMode);
  if (file < 0 && s.interface().report(ArchiveText::cant_create, target) == kAnswerCancel) *cancel = true;
  return file;
}

// An entry that would grow beyond the bound from few stored bytes; its size
// is what the output is held to, so this bounds what it can write. Entries
// up to kFreeExpansion expand freely: a blank picture compresses a
// thousandfold, and so small an output fills no disk.
bool expands_too_much(const ArchiveSettings& s, const archive_entry& e) {
  return s.expansion_bound > 0 && e.stored_size > 0 && int64_t(e.size) > kFreeExpansion &&
         int64_t(e.size) > int64_t(e.stored_size) * s.expansion_bound;
}

// Whether the entry fits the free space where the target will be; asked of
// the nearest existing directory, before an existing file is truncated. True
// when the space is not known. Entries of a piece or less are not asked
// about: a failed write stops them as well.
bool fits(const std::string& target, const archive_entry& e) {
  if (e.size <= kPiece) return true;
  std::filesystem::path at = std::filesystem::path(target).parent_path();
  std::error_code ec;
  while (!at.empty() && !std::filesystem::exists(at, ec)) at = at.parent_path();
  if (at.empty()) at = ".";
  int32_t free_kb = 0;
  if (qe_get_device_infoA(at.string().c_str(), nullptr, nullptr, &free_kb) == -1) return true;
  return int64_t(e.size) <= int64_t(free_kb) * 1000;
}

// Refuses, before anything is written, an entry the destination cannot take.
bool refused(ArchiveSettings& s, const archive_entry& e, const std::string& path, const std::string& target) {
  ArchiveText why;
  if (expands_too_much(s, e)) why = ArchiveText::expansion_refused;
  else if (!fits(target, e)) why = ArchiveText::no_space;
  else return false;
  s.errors++;
  s.interface().report(why, path);
  return true;
}

void set_status(int file, const std::string& target, const archive_entry& e) {
  const int year = e.date >> 16, month = (e.date >> 8) & 0xff, day = e.date & 0xff;
  const int hour = (e.time >> 8) & 0xff, minute = e.time & 0xff;
  const bool dated = month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour < 24 && minute < 60;
  qe_setfstatA(file, target.c_str(), e.mode & 0x00ffffff, -1, -1, dated ? year : -1, month, day, hour, minute);
}

}  // namespace

int archive_extract_entry(ArchiveSettings& s, int archive, const archive_entry& e, const std::string& destination,
                          const std::string& common_prefix, int flags) {
  const std::string path = e.path ? e.path : "";
  const std::string rel = relative_path(path, common_prefix, flags);
  if (!stays_inside(rel) || crosses_link(destination, rel)) {
    s.errors++;
    s.interface().report(ArchiveText::entry_outside, path);
    return kExtractSkipped;
  }
  const std::string target = destination.empty() ? rel : destination + "/" + rel;
  if (e.mode & kModeDirectory) {
    if (!(flags & kExtractNoPaths)) qez::make_parent_directories(target + "/", nullptr);
    return kExtractSkipped;
  }
  if (refused(s, e, path, target)) return kExtractSkipped;
  const bool text = (e.mode >> kTextKindShift) & 0x07;
  int result = text ? kExtractText : kExtractBinary;
  if ((flags & kExtractAskOverwrite) && qe_accessA(target.c_str(), 0) == 0) {
    switch (s.interface().ask_overwrite(target)) {
      case OverwriteAnswer::skip: return kExtractSkipped;
      case OverwriteAnswer::cancel: return kExtractCancel;
      case OverwriteAnswer::overwrite_all: result = kExtractOverwriteAll; break;
      case OverwriteAnswer::overwrite: break;
    }
  }
  bool cancel = false;
  const int file = create_destination(s, target, &cancel);
  if (file < 0) {
    s.errors++;
    return cancel ? kExtractCancel : kExtractSkipped;
  }
  // The entry's kind decides, not the answer: "overwrite all" says nothing of it.
  LineEnds ends((flags & kExtractLineEnds) && text, flags);
  Output out{s, file, target, e.size, ends};
  Data data = Data::ok;
  if (e.stored_size == 0) {
    // A source that could not be read when the archive was written.
    if (e.size > 0) {
      s.errors++;
      s.interface().report(ArchiveText::entry_not_stored, path);
    }
  } else {
    data = extract_data(s, archive, e, out);
    if (data == Data::ok && (out.produced != e.size || out.write_failed)) data = Data::damaged;
  }
  if (data == Data::ok) set_status(file, target, e);
  qe_close(file);
  if (data == Data::ok) return result;
  // A damaged, short or partly written copy must not pass for the file.
  qe_unlinkA(target.c_str());
  s.errors++;
  if (!out.write_failed)  // a failed write was reported as it happened
    s.interface().report(data == Data::short_read ? ArchiveText::read_error : ArchiveText::data_damaged, path);
  return kExtractSkipped;
}

}  // namespace qe
