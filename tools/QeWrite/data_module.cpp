#include "tools/QeWrite/data_module.h"

#include <cstring>

#include "library/core/modules.h"

namespace qe::write {
namespace {

size_t module_size(const std::string& name) {
  const size_t size = display_module_size(name.c_str());
  return size ? size : registered_module_size(name.c_str());
}

}  // namespace

std::string module_text_bytes(const void* view, size_t size) {
  const auto* p = static_cast<const unsigned char*>(view);
  if (!p || size == 0) return {};
  if (size >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
    size_t n = 2;
    while (n + 1 < size && (p[n] || p[n + 1])) n += 2;
    return std::string(reinterpret_cast<const char*>(p), n);
  }
  const void* end = std::memchr(p, 0, size);
  const size_t n = end ? static_cast<size_t>(static_cast<const unsigned char*>(end) - p) : size;
  return std::string(reinterpret_cast<const char*>(p), n);
}

std::string module_bytes(const std::vector<Text>& lines, const TextFormat& format) {
  // Lines go whole: a module that cannot take them is refused, not cut.
  TextFormat f = format;
  std::string out;
  if (f.kind == kKind16Bit) out = encode_line(u"\ufeff", f);
  const std::string end = encode_line(u"\n", f);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += end;
    out += encode_line(lines[i], f);
  }
  out.append(f.kind == kKind16Bit ? 2 : 1, '\0');
  return out;
}

bool load_module(const std::string& name, TextFormat& format, const Asker& ask, std::vector<Text>& lines) {
  lines.clear();
  const void* view = qe_shared_memory_open(name.c_str());
  if (!view) return false;
  const std::string bytes = module_text_bytes(view, module_size(name));
  qe_shared_memory_close(name.c_str());
  return decode_text(bytes, format, ask, lines);
}

bool save_module(const std::string& name, const std::vector<Text>& lines, const TextFormat& format,
                 const Asker& ask) {
  const std::string bytes = module_bytes(lines, format);
  void* view = qe_shared_memory_open(name.c_str());
  const size_t size = view ? module_size(name) : 0;
  if (!view || bytes.size() > size) {
    if (view) qe_shared_memory_close(name.c_str());
    ask(kDialogCannotWrite, name);
    return false;
  }
  std::memcpy(view, bytes.data(), bytes.size());
  qe_shared_memory_close(name.c_str());
  return true;
}

}  // namespace qe::write
