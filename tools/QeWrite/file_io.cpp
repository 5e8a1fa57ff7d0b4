// Text files through the library's file calls.
#include "tools/QeWrite/file_io.h"

#include <algorithm>

#include "library/files/files.h"

namespace qe::write {

bool read_file(const std::string& path, std::string& bytes) {
  bytes.clear();
  const int id = qe_openA(path.c_str(), QE_FILE_READ);
  if (id < 0) return false;
  // Read to the end rather than to a size taken before: the file may change meanwhile.
  std::string chunk(kFileChunk, '\0');
  int n = 0;
  while ((n = qe_read(id, chunk.data(), static_cast<int>(chunk.size()))) > 0) bytes.append(chunk.data(), n);
  qe_close(id);
  return n == 0;
}

bool load_file(const std::string& path, TextFormat& format, const Asker& ask, std::vector<Text>& lines) {
  std::string bytes;
  lines.clear();
  if (!read_file(path, bytes)) return false;
  return decode_text(bytes, format, ask, lines);
}

bool write_file(const std::string& path, std::string_view bytes, int mode, const Asker& ask) {
  const int id = qe_creatA(path.c_str(), mode | QE_FILE_WRITE);
  bool ok = id >= 0;
  for (size_t at = 0; ok && at < bytes.size(); at += kFileChunk) {
    const int n = static_cast<int>(std::min(kFileChunk, bytes.size() - at));
    ok = qe_write(id, bytes.data() + at, n) == n;
  }
  if (id >= 0) {
    qe_setfstatA(id, path.c_str(), mode, 0, 0, -1, 0, 0, 0, 0);
    qe_close(id);
  }
  if (!ok) ask(kDialogCannotWrite, path);
  return ok;
}

SaveOutcome save_file(const std::string& path, std::vector<Text>& lines, TextFormat& format, const Asker& ask,
                      SaveWhat what) {
  // A text that did not load whole must not replace its file.
  if (what == SaveWhat::whole_text && (path.empty() || path == "unnamed" || format.incomplete))
    return SaveOutcome::needs_new_name;
  if (path.empty()) return SaveOutcome::not_saved;
  std::string bytes;
  if (!encode_text(lines, format, path, ask, bytes)) return SaveOutcome::not_saved;
  int mode = kNewFileMode;
  int is_directory = 0;
  if (qe_getstatA(path.c_str(), nullptr, &mode, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  &is_directory) == 0) {
    if (!(mode & kModeWriteBits) && ask(kDialogWriteProtected, path) == kAnswerNo) return SaveOutcome::not_saved;
    const std::string backup = backup_name(path);
    qe_unlinkA(backup.c_str());
    qe_renameA(path.c_str(), backup.c_str());
  }
  return write_file(path, bytes, mode, ask) ? SaveOutcome::saved : SaveOutcome::not_saved;
}

int filter_text_number(std::string_view caption, bool data_module_mode) {
  // By the name's extension, so that "x.csv" is not taken for a C source.
  const size_t dot = caption.rfind('.');
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : caption.substr(dot);
  if (data_module_mode || ext == ".c" || ext == ".h" || ext == ".cpp") return 4;
  return ext == ".txt" ? 11 : 12;
}

}  // namespace qe::write
