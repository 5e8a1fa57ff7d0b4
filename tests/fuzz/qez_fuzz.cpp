// Fuzz harness of the archive reader (libFuzzer, -DQE_FUZZ=ON): the input is a
// .qez file; it is opened and every entry extracted into a fresh directory,
// with line-end conversion on. Run with
//   build-fuzz/bin/qez_fuzz -max_total_time=60 build-fuzz/qez_corpus
// The corpus directory is seeded with archives of every header form.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "library/files/files.h"
#include "tools/QeArchive/archive.h"

namespace {

std::string g_dir;

void write(const std::string& path, const uint8_t* p, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (n) std::fwrite(p, 1, n, f);
  std::fclose(f);
}

class Quiet : public qe::ArchiveUi {
 public:
  int report(qe::ArchiveText, const std::string&) override { return qe::kAnswerOk; }
  void print(const std::string&) override {}
};
Quiet g_ui;

// Archives of the seed files in the three header forms.
void seed(const std::string& corpus) {
  const std::string src = g_dir + "/seed";
  std::filesystem::create_directories(src + "/d");
  write(src + "/a.txt", reinterpret_cast<const uint8_t*>("one\r\ntwo\r\n"), 10);
  std::string text;
  for (int i = 0; i < 300; ++i) text += "a line to compress\n";
  write(src + "/d/b.txt", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const struct {
    const char* name;
    bool short_header, no_compress;
    const char* password;
  } forms[] = {{"standard", false, false, ""}, {"short", true, true, ""}, {"extended", false, false, "pw"}};
  for (const auto& f : forms) {
    qe::ArchiveSettings s;
    s.ui = &g_ui;
    s.short_header = f.short_header;
    s.no_compress = f.no_compress;
    qe::archive_rec rec;
    rec.name = corpus + "/" + f.name;
    rec.password = f.password;
    qe::ArchiveWriter w;
    w.settings = &s;
    w.archive = &rec;
    qe::archive_header h;
    long at = 0;
    const int file = qe::archive_create(w, &h, &at, nullptr);
    if (file < 0) continue;
    const std::string sources[] = {src + "/a.txt", "", src + "/d/b.txt"};
    const char* names[] = {"a.txt", "d", "b.txt"};
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < 3; ++i) {
        int32_t size = 0, mode = qe::kModeDirectory;
        if (!sources[i].empty())
          qe_getstatA(sources[i].c_str(), &size, &mode, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr);
        long stored = 0;
        if (pass == 1 && !sources[i].empty()) stored = qe::archive_store_file(w, sources[i], size, &mode, -1);
        qe::archive_add_entry(w, names[i], size, mode, 0, 0, 0, int32_t(stored < 0 ? 0 : stored));
      }
      if (pass == 0) {
        h.count = 3;
        h.directory_size = int32_t(qe::archive_directory_size(w));
      } else {
        qe::archive_write_header_start(w, at, h);
      }
      qe_lseek(file, at + h.header_size, 0);
      qe::archive_write_directory(w);
    }
    qe_close(file);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = "/tmp/qe_qez_fuzz_" + std::to_string(getpid());
  std::filesystem::create_directories(g_dir);
  const std::string corpus = QE_BINARY_DIR "/qez_corpus";
  std::filesystem::create_directories(corpus);
  seed(corpus);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = g_dir + "/in.qez", out = g_dir + "/out";
  write(path, data, size);
  std::error_code ec;
  std::filesystem::remove_all(out, ec);
  qe::ArchiveSettings s;
  s.ui = &g_ui;
  qe::ArchiveOpened a;
  if (!qe::archive_open(s, path, &a)) return 0;
  const int file = qe_openA(path.c_str(), QE_FILE_READ);
  for (const auto& e : a.table.entries)
    qe::archive_extract_entry(s, file, e, out, "", qe::kExtractLineEnds | qe::kExtractToLf);
  qe_close(file);
  // Nothing may land beside the output directory.
  for (const auto& f : std::filesystem::directory_iterator(g_dir))
    if (f.path() != path && f.path() != out && f.path().filename() != "seed") __builtin_trap();
  return 0;
}
