#include "tools/QeManual/bundle.h"

#include <algorithm>
#include <cstring>

#include "library/compression/gzip.h"
#include "library/files/files.h"
#include "tools/QeArchive/archive.h"
#include "tools/QeManual/help_text.h"

namespace qe::manual {
namespace {

constexpr long kGzipHead = 1000;  // unpacked bytes enough for the headers
constexpr size_t kHeaderBytes = 54;
constexpr int32_t kLargestSide = 32767;

// The manual reads bundles quietly: a damaged one is skipped, a locked one too.
class QuietUi : public ArchiveUi {
 public:
  int report(ArchiveText, const std::string&) override { return kAnswerCancel; }
  bool ask_password(std::string*) override { return false; }
  void show_archive(const std::string&, int, const std::string&) override {}
};

std::string file_name(const std::string& path) {
  const size_t p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

bool read_at(int file, int64_t offset, uint8_t* out, long n) {
  if (qe_lseek(file, long(offset), 0) != long(offset)) return false;
  return n == 0 || qe_read(file, out, int(n)) == n;
}

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The first unpacked bytes of compressed data; empty when damaged.
std::vector<uint8_t> unpack_head(const BundleEntry& e) {
  std::vector<uint8_t> out;
  const uint8_t* in = e.data.data();
  const long n = long(e.data.size());
  if (n >= 2 && in[0] == 0x1F && in[1] == 0x8B) {
    out.resize(size_t(kGzipHead));
    const intptr_t saved = gzip_ctrl(GZIP_SAVE, 0);
    gzip_ctrl(GZIP_ALLOC | GZIP_DECOMPRESS_INCOMPLETE, -1);
    long status = 0, got = 0;
    long m = gzip_decompress(&status, n, in, n, out.data(), kGzipHead);
    while (m > 0 && got + m < kGzipHead && !(status & (GZIP_INPUT_DATA_REQUIRED | GZIP_DONE))) {
      got += m;
      m = gzip_decompress(&status, n, nullptr, 0, out.data() + got, kGzipHead - got);
    }
    if (m > 0) got += m;
    gzip_ctrl(GZIP_FREE, 0);
    if (saved > 0) gzip_ctrl(GZIP_RESTORE, saved);
    out.resize(size_t(std::max(0L, got)));
    return out;
  }
  // LZW: output room for the headers at least.
  const long room = std::max<long>(long(kHeaderBytes), std::min<long>(e.size, 4096));
  out.resize(size_t(room));
  std::vector<uint8_t> copy(e.data);  // the decoder takes a writable chunk
  long count = 0;
  const long taken = decompress(-1, n, n, copy.data(), out.data(), room, &count);
  decompress(-4, 0, 0, nullptr, nullptr, 0, nullptr);
  out.resize(taken < 0 ? 0 : size_t(std::clamp(count, 0L, room)));
  return out;
}

}  // namespace

std::vector<BundleEntry> read_bundle_file(const std::string& archive_path) {
  std::vector<BundleEntry> out;
  QuietUi ui;
  ArchiveSettings settings;
  settings.ui = &ui;
  ArchiveOpened opened;
  if (!archive_open(settings, archive_path, &opened)) return out;
  const int file = qe_openA(archive_path.c_str(), QE_FILE_READ);
  if (file < 0) return out;
  for (const archive_entry& a : opened.table.entries) {
    BundleEntry e;
    e.path = a.path ? a.path : "";
    e.directory = (a.mode & kModeDirectory) != 0;
    e.size = a.size;
    e.stored = a.stored_size;
    if (!e.directory && a.stored_size > 0) {
      e.data.resize(size_t(a.stored_size));
      // The reader checked the stored sizes against the file; a short read drops the data.
      if (!read_at(file, a.data_offset, e.data.data(), a.stored_size)) e.data.clear();
    }
    out.push_back(std::move(e));
  }
  qe_close(file);
  return out;
}

std::vector<BundleEntry> read_bundle(const std::string& book_path) {
  const std::string path = find_help_file(book_path, ".qez");
  if (path.empty()) return {};
  return read_bundle_file(path);
}

const BundleEntry* find_picture(const std::vector<BundleEntry>& bundle, const std::string& path) {
  const BundleEntry* found = nullptr;
  for (const BundleEntry& e : bundle)
    if (!e.directory && !e.path.empty() && path.find(e.path) != std::string::npos) {
      found = &e;
      break;
    }
  if (!found) {
    const std::string name = file_name(path);
    for (const BundleEntry& e : bundle)
      if (!e.directory && !name.empty() && file_name(e.path).find(name) != std::string::npos) {
        found = &e;
        break;
      }
  }
  return found && !found->data.empty() ? found : nullptr;
}

bool bmp_info(const uint8_t* data, size_t size, qe_bitmap_infoheader* info) {
  if (size < kHeaderBytes || data[0] != 'B' || data[1] != 'M') return false;
  const uint8_t* q = data + 14;
  qe_bitmap_infoheader h{};
  h.size = le32(q);
  h.width = int32_t(le32(q + 4));
  h.height = int32_t(le32(q + 8));
  h.planes = uint16_t(q[12] | q[13] << 8);
  h.bit_count = uint16_t(q[14] | q[15] << 8);
  h.compression = le32(q + 16);
  h.image_size = le32(q + 20);
  h.x_pels_per_meter = int32_t(le32(q + 24));
  h.y_pels_per_meter = int32_t(le32(q + 28));
  h.colors_used = le32(q + 32);
  h.colors_important = le32(q + 36);
  qe_swap_bitmapinfo(&h, 1);
  if (h.width <= 0 || h.width > kLargestSide || h.height == 0 || h.height < -kLargestSide ||
      h.height > kLargestSide || h.bit_count == 0 || h.bit_count > 32)
    return false;
  *info = h;
  return true;
}

bool picture_info(const BundleEntry& e, qe_bitmap_infoheader* info) {
  if (e.data.empty()) return false;
  if (!e.compressed()) return bmp_info(e.data.data(), e.data.size(), info);
  const std::vector<uint8_t> head = unpack_head(e);
  return bmp_info(head.data(), head.size(), info);
}

}  // namespace qe::manual
