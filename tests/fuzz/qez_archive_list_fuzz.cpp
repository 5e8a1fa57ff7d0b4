// Fuzz harness of the ArchiveList reader (libFuzzer, -DQE_FUZZ=ON): the input
// is a list text read into a small model of two archives whose entries are
// shown, so that destination rows land on archives, directories and files.
// Nothing is read from the disk. Run with
//   build-fuzz/bin/qez_archive_list_fuzz -max_total_time=60 build-fuzz/archive_list_corpus
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/QeArchive/archive_list.h"

namespace {

void write(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

qe::ScriptModel model() {
  qe::ScriptModel m;
  for (const char* name : {"one.qez", "two.qez"}) {
    qe::archive_rec a;
    a.name = name;
    a.flags = qe::kArchiveShown;
    qe::archive_entry e{};
    e.path = a.entries.keep("/src/a.txt");
    e.dest_dir = a.entries.keep("docs/x");
    e.dest_name = a.entries.keep("a.txt");
    e.size = 2;
    a.entries.entries.push_back(e);
    qe::script_order(a);
    for (auto& entry : a.entries.entries) entry.view_flags |= qe::kViewShown;
    m.archives.push_back(std::move(a));
  }
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string corpus = QE_BINARY_DIR "/archive_list_corpus";
  std::filesystem::create_directories(corpus);
  write(corpus + "/drop", "Destination:2,dummy\nSource:/home/u,\nb.txt,12,420,132776961,2566\nsub,0,263679,0,0\n");
  write(corpus + "/blank", "Destination:-1,dummy\r\nSource: ,\r\n/x/y.txt,1,2,3,4\r\n");
  write(corpus + "/bom", "\xEF\xBB\xBF" "Destination:0,x\nSource:/s\n\xC3\xA4.txt,1,2,3,4\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qe::ScriptModel m = model();
  const std::string text(reinterpret_cast<const char*>(data), size);
  qe::archive_list_read(m, "", text);
  qe::model_rows(m);
  return 0;
}
