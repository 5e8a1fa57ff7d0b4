// Reading and writing symbol files.
#include "tools/QeDesign/symbol_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "library/resources/design_edit.h"
#include "library/resources/design_file.h"

namespace qe::qedesign {

std::vector<Image> read_symbols(const uint8_t* data, size_t size, int max) {
  std::vector<Image> out;
  size_t pos = 0;
  while (data && pos < size && int(out.size()) < max) {
    const size_t avail = size - pos;
    const long len = qe_design_image_size(data + pos, long(std::min<size_t>(avail, 0x7FFFFFFF)));
    if (len < 0 || size_t(len) > avail) break;  // cut short: the images before it count
    if (len == 0) {
      if (avail < QE_DESIGN_ICON_SIZE) break;
      Image icon(data + pos, data + pos + QE_DESIGN_ICON_SIZE);
      qe_design_default_icon_header(icon.data());
      out.push_back(std::move(icon));
      pos += QE_DESIGN_ICON_SIZE;
      continue;
    }
    out.emplace_back(data + pos, data + pos + len);
    pos += size_t(len);
  }
  return out;
}

size_t image_length(const Image& image) {
  if (image.empty()) return 0;
  const long len = qe_design_image_size(image.data(), long(image.size()));
  if (len > 0 && size_t(len) <= image.size()) return size_t(len);
  return image.size() >= QE_DESIGN_ICON_SIZE ? QE_DESIGN_ICON_SIZE : image.size();
}

std::vector<uint8_t> write_symbols(const SymbolTable& symbols) {
  std::vector<uint8_t> out;
  for (const Image& s : symbols) out.insert(out.end(), s.begin(), s.begin() + long(image_length(s)));
  return out;
}

bool read_file_bytes(const std::string& path, long limit, std::vector<uint8_t>* out) {
  out->clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t chunk[65536];
  size_t got = 0;
  while (long(out->size()) < limit &&
         (got = std::fread(chunk, 1, std::min<size_t>(sizeof chunk, size_t(limit) - out->size()), f)) > 0)
    out->insert(out->end(), chunk, chunk + got);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  return ::close(fd) == 0 && done == bytes.size();
}

std::string with_sym_suffix(const std::string& name) {
  const bool ends = name.size() >= 4 && name.compare(name.size() - 4, 4, ".sym") == 0;
  return name.size() > 6 && !ends ? name + ".sym" : name;
}

}  // namespace qe::qedesign
