// Reading and writing design files. The reader follows the file part by part and checks
// every count and length against the data before it touches them; the writer produces
// the little-endian layout that both readers take.
#include "library/resources/design_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "library/resources/design_file_internal.h"
#include "library/core/heap.h"

namespace qe::design {
namespace {

// Bytes 308..323 are single bytes; every other header byte belongs to a 32-bit word.
constexpr size_t kBytesBegin = 308;
constexpr size_t kBytesEnd = 324;

struct Layout {
  qe_design_size_facts facts{};
  design_header header{};
  int64_t offset[QE_DESIGN_MAX_SYMBOLS]{};
  int32_t length[QE_DESIGN_MAX_SYMBOLS]{};
  bool repaired[QE_DESIGN_MAX_SYMBOLS]{};
};

int set_status(qe_design_status* status, int result, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

int set_status(qe_design_status* status, int result, const char* format, ...) {
  if (status) {
    status->result = result;
    va_list args;
    va_start(args, format);
    std::vsnprintf(status->message, sizeof status->message, format, args);
    va_end(args);
  }
  return result;
}

int32_t min_size_of(qe_design_reader reader) {
  switch (reader) {
    case QE_DESIGN_READ_SERVER: return QE_DESIGN_SERVER_MIN_SIZE;
    case QE_DESIGN_READ_EDITOR: return QE_DESIGN_EDITOR_MIN_SIZE;
    default: return 0;
  }
}

void decode_header(const uint8_t* d, bool swap, design_header* h) {
  auto* out = reinterpret_cast<uint8_t*>(h);
  for (size_t at = 0; at < QE_DESIGN_HEADER_SIZE; at += 4) {
    if (at >= kBytesBegin && at < kBytesEnd) {
      std::memcpy(out + at, d + at, 4);
      continue;
    }
    int32_t v = int32_t(swap ? load_be32(d + at) : load_le32(d + at));
    std::memcpy(out + at, &v, 4);
  }
}

void encode_header(const design_header* h, uint8_t* d) {
  const auto* in = reinterpret_cast<const uint8_t*>(h);
  for (size_t at = 0; at < QE_DESIGN_HEADER_SIZE; at += 4) {
    if (at >= kBytesBegin && at < kBytesEnd) {
      std::memcpy(d + at, in + at, 4);
      continue;
    }
    int32_t v;
    std::memcpy(&v, in + at, 4);
    store_le32(d + at, uint32_t(v));
  }
}

int symbols_of_version(int32_t version, int32_t symbol_count) {
  if (version <= 9) return QE_DESIGN_OLD_SYMBOLS;
  if (version <= 12) return QE_DESIGN_SYMBOLS;
  return symbol_count;
}

// Follows the structure: header, symbols, pad, mouse forms, font table.
int parse_structure(const uint8_t* d, size_t size, qe_design_reader reader, Layout& l,
                    qe_design_status* status) {
  qe_design_size_facts& f = l.facts;
  if (size < QE_DESIGN_HEADER_SIZE)
    return set_status(status, QE_DESIGN_TRUNCATED, "design file of %ld bytes is shorter than its header",
                      long(size));
  uint32_t first = load_le32(d);
  bool swap = first > 0xFFFF;
  uint32_t version = swap ? load_be32(d) : first;
  f.byte_swapped = swap;
  f.version = int32_t(version);
  if (version < 1 || version > QE_DESIGN_VERSION)
    return set_status(status, QE_DESIGN_BAD_VERSION, "design file version 0x%lx is unknown",
                      static_cast<unsigned long>(first));
  decode_header(d, swap, &l.header);

  int n = symbols_of_version(int32_t(version), l.header.symbol_count);
  f.symbol_count = n;
  if (n < 0 || n > QE_DESIGN_MAX_SYMBOLS)
    return set_status(status, QE_DESIGN_BAD_COUNT, "design file claims %d symbol images (at most %d)", n,
                      QE_DESIGN_MAX_SYMBOLS);

  // The editor takes the images of older files as 766-byte icons by position.
  bool fixed_icons = reader == QE_DESIGN_READ_EDITOR && version < 13;
  size_t pos = QE_DESIGN_HEADER_SIZE;
  for (int i = 0; i < n; ++i) {
    size_t avail = size - pos;
    int64_t len = image_length(d + pos, fixed_icons ? std::min<size_t>(avail, QE_DESIGN_ICON_SIZE) : avail);
    bool repaired = len == 0;
    if (fixed_icons || repaired) len = QE_DESIGN_ICON_SIZE;
    if (len < 0 || size_t(len) > avail)
      return set_status(status, QE_DESIGN_TRUNCATED,
                        "symbol image %d at offset %ld reaches beyond the end of the design file", i,
                        long(pos));
    l.offset[i] = int64_t(pos);
    l.length[i] = int32_t(len);
    l.repaired[i] = repaired;
    pos += size_t(len);
    f.symbol_bytes += int32_t(len);
  }
  if (version < 13) {
    f.pad_bytes = QE_DESIGN_PAD_SIZE;
    pos += QE_DESIGN_PAD_SIZE;
  }
  f.mouse_form_offset = int32_t(pos);
  f.font_table_offset = int32_t(pos + QE_DESIGN_MOUSE_BLOCK_SIZE);
  f.complete_size = f.font_table_offset + QE_DESIGN_FONT_TABLE_SIZE;
  f.has_mouse_forms = size >= size_t(f.font_table_offset);
  f.has_font_table = size >= size_t(f.complete_size);
  return set_status(status, QE_DESIGN_OK, "design file version %d read", f.version);
}

// The structure, then the reader's documented minimum size. Whether the server should
// take a complete file below its minimum is the server's decision; the facts tell it.
int parse(const void* data, long size, qe_design_reader reader, Layout& l, qe_design_status* status) {
  if (status) *status = qe_design_status{};
  if (!data || size < 0 || size > 0x7FFFFFFFL)
    return set_status(status, QE_DESIGN_BAD_ARGUMENT, "no design file data");
  l.facts.file_size = int32_t(size);
  l.facts.min_size = min_size_of(reader);
  int result = parse_structure(static_cast<const uint8_t*>(data), size_t(size), reader, l, status);
  if (size < l.facts.min_size)
    result = set_status(status, QE_DESIGN_TOO_SMALL, "design file of %ld bytes is too small (minimum %ld)",
                        size, long(l.facts.min_size));
  if (status) status->facts = l.facts;
  return result;
}

qe_design* build(const uint8_t* d, const Layout& l, qe_design_status* status) {
  auto* design = static_cast<qe_design*>(qe_alloc(long(sizeof(qe_design))));
  if (!design) {
    set_status(status, QE_DESIGN_NO_MEMORY, "no memory for a design");
    return nullptr;
  }
  design->header = l.header;
  for (int i = 0; i < l.facts.symbol_count; ++i) {
    qe_design_symbol& s = design->symbols[i];
    s.data = static_cast<uint8_t*>(qe_alloc(-long(l.length[i])));
    if (!s.data) {
      qe_design_destroy(design);
      set_status(status, QE_DESIGN_NO_MEMORY, "no memory for symbol image %d", i);
      return nullptr;
    }
    std::memcpy(s.data, d + l.offset[i], size_t(l.length[i]));
    if (l.repaired[i]) default_icon_header(s.data);
    s.size = l.length[i];
    s.repaired = l.repaired[i];
    design->symbol_count = i + 1;
  }
  if (l.facts.has_mouse_forms) {
    std::memcpy(design->mouse_forms, d + l.facts.mouse_form_offset, QE_DESIGN_MOUSE_BLOCK_SIZE);
    design->has_mouse_forms = 1;
  }
  if (l.facts.has_font_table) {
    std::memcpy(&design->font_table, d + l.facts.font_table_offset, QE_DESIGN_FONT_TABLE_SIZE);
    design->has_font_table = 1;
  }
  return design;
}

// How many bytes of a symbol go into a file, and whether it needs the default icon header.
int written_length(const qe_design_symbol& s, int index, int version, qe_design_status* status,
                   bool* repair) {
  *repair = false;
  if (!s.data || s.size <= 0)
    return set_status(status, QE_DESIGN_BAD_IMAGE, "symbol image %d is missing", index);
  int64_t len = image_length(s.data, size_t(s.size));
  if (len == 0 && s.size >= QE_DESIGN_ICON_SIZE) {
    *repair = true;
    len = QE_DESIGN_ICON_SIZE;
  }
  if (len <= 0)
    return set_status(status, QE_DESIGN_BAD_IMAGE, "symbol image %d: its header gives no length within %ld bytes",
                      index, long(s.size));
  if (version < 13 && len != QE_DESIGN_ICON_SIZE)
    return set_status(status, QE_DESIGN_BAD_IMAGE,
                      "symbol image %d of %ld bytes: version %d holds only 766-byte icons", index, long(len),
                      version);
  return int(len);
}

}  // namespace
}  // namespace qe::design

using namespace qe::design;

extern "C" {

QE_API int qe_design_symbols_of_version(const design_header* header) {
  return header ? symbols_of_version(header->version, header->symbol_count) : -1;
}

QE_API int qe_design_check(const void* data, long size, qe_design_reader reader, qe_design_status* status) {
  Layout l;
  return parse(data, size, reader, l, status);
}

QE_API qe_design* qe_design_read(const void* data, long size, qe_design_reader reader,
                                 qe_design_status* status) {
  Layout l;
  if (parse(data, size, reader, l, status) != QE_DESIGN_OK) return nullptr;
  return build(static_cast<const uint8_t*>(data), l, status);
}

QE_API qe_design* qe_design_read_file(const char* path, qe_design_reader reader, qe_design_status* status) {
  if (status) *status = qe_design_status{};
  if (!path) {
    set_status(status, QE_DESIGN_BAD_ARGUMENT, "no design file name");
    return nullptr;
  }
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    set_status(status, QE_DESIGN_NO_FILE, "cannot open design file \"%s\"", path);
    return nullptr;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t got;
  bool too_long = false;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (bytes.size() > 0x7FFFFFFFu) {
      too_long = true;
      break;
    }
  }
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed || too_long) {
    set_status(status, QE_DESIGN_NO_FILE, "cannot read design file \"%s\"", path);
    return nullptr;
  }
  qe_design* design = qe_design_read(bytes.data(), long(bytes.size()), reader, status);
  if (!design && status && status->result == QE_DESIGN_TOO_SMALL)
    std::snprintf(status->message, sizeof status->message, QE_DESIGN_TOO_SMALL_TEXT, path);
  return design;
}

QE_API void qe_design_destroy(qe_design* design) {
  if (!design) return;
  for (qe_design_symbol& s : design->symbols)
    if (s.data) qe_free(s.data);
  qe_free(design);
}

QE_API void* qe_design_write(const qe_design* design, int version, long* size, qe_design_status* status) {
  if (status) *status = qe_design_status{};
  if (size) *size = 0;
  if (!design) {
    set_status(status, QE_DESIGN_BAD_ARGUMENT, "no design to write");
    return nullptr;
  }
  if (version == 0) version = QE_DESIGN_VERSION;
  if (version < 1 || version > QE_DESIGN_VERSION) {
    set_status(status, QE_DESIGN_BAD_VERSION, "design file version %d cannot be written", version);
    return nullptr;
  }
  int n = design->symbol_count;
  int wanted = version < 13 ? symbols_of_version(version, 0) : n;
  if (n < 0 || n > QE_DESIGN_MAX_SYMBOLS || n != wanted) {
    set_status(status, QE_DESIGN_BAD_COUNT, "version %d holds %d symbol images, the design has %d", version,
               wanted, n);
    return nullptr;
  }
  int lengths[QE_DESIGN_MAX_SYMBOLS];
  bool repair[QE_DESIGN_MAX_SYMBOLS];
  long total = QE_DESIGN_FIXED_SIZE + (version < 13 ? QE_DESIGN_PAD_SIZE : 0);
  for (int i = 0; i < n; ++i) {
    lengths[i] = written_length(design->symbols[i], i, version, status, &repair[i]);
    if (lengths[i] < 0) return nullptr;
    total += lengths[i];
  }
  // Small vector symbols make files that the server would refuse as damaged; zero bytes
  // behind the font table, which every reader ignores, keep them loadable everywhere.
  if (total < QE_DESIGN_SERVER_MIN_SIZE) total = QE_DESIGN_SERVER_MIN_SIZE;
  auto* out = static_cast<uint8_t*>(qe_alloc(total));
  if (!out) {
    set_status(status, QE_DESIGN_NO_MEMORY, "no memory for a design file of %ld bytes", total);
    return nullptr;
  }
  design_header h = design->header;
  h.version = version;
  if (version >= 13) h.symbol_count = n;
  encode_header(&h, out);
  uint8_t* p = out + QE_DESIGN_HEADER_SIZE;
  for (int i = 0; i < n; ++i) {
    std::memcpy(p, design->symbols[i].data, size_t(lengths[i]));
    if (repair[i]) default_icon_header(p);
    p += lengths[i];
  }
  if (version < 13) p += QE_DESIGN_PAD_SIZE;  // the block is cleared
  std::memcpy(p, design->mouse_forms, QE_DESIGN_MOUSE_BLOCK_SIZE);
  std::memcpy(p + QE_DESIGN_MOUSE_BLOCK_SIZE, &design->font_table, QE_DESIGN_FONT_TABLE_SIZE);
  if (size) *size = total;
  set_status(status, QE_DESIGN_OK, "design file version %d of %ld bytes", version, total);
  return out;
}

QE_API int qe_design_write_file(const qe_design* design, int version, const char* path,
                                qe_design_status* status) {
  long size = 0;
  void* data = qe_design_write(design, version, &size, status);
  if (!data) return status ? status->result : QE_DESIGN_BAD_ARGUMENT;
  if (!path) {
    qe_free(data);
    return set_status(status, QE_DESIGN_BAD_ARGUMENT, "no design file name");
  }
  std::FILE* file = std::fopen(path, "wb");
  bool ok = file && std::fwrite(data, 1, size_t(size), file) == size_t(size);
  if (file && std::fclose(file) != 0) ok = false;
  qe_free(data);
  if (!ok) return set_status(status, QE_DESIGN_NO_FILE, "cannot write design file \"%s\"", path);
  return QE_DESIGN_OK;
}

}  // extern "C"
