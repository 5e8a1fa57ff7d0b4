// Writing and extracting a .qez archive of a 100 MB mixed tree, at level 9
// and uncompressed, beside tar with gzip -9 and plain tar on the same tree in
// the same run.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "library/files/files.h"
#include "tools/QeArchive/archive.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr size_t kTreeBytes = 100u * 1000 * 1000;
constexpr int kDirectories = 10;
constexpr int kFilesPerLevel = 10;

// Text lines, structured binary records and noise, about 4:3:3.
Bytes content(std::mt19937& rng, size_t n, int kind) {
  Bytes b;
  b.reserve(n);
  static const char* words[] = {"panel ", "value ", "alarm ", "window ", "server ", "trend\n", "pressure ", "42 "};
  while (b.size() < n) {
    if (kind == 0) {
      const char* w = words[rng() % 8];
      b.insert(b.end(), w, w + std::char_traits<char>::length(w));
    } else if (kind == 1) {
      const uint32_t rec[4] = {uint32_t(b.size()), uint32_t(rng() % 100), 0x12345678u, uint32_t(rng() % 4)};
      b.insert(b.end(), reinterpret_cast<const uint8_t*>(rec), reinterpret_cast<const uint8_t*>(rec) + 16);
    } else {
      b.push_back(uint8_t(rng()));
    }
  }
  b.resize(n);
  return b;
}

struct Item {
  std::string name, source;
};

// d<i>/ with files, d<i>/sub/ with files; the items in the archive's naming.
std::vector<Item> make_tree(const std::string& root) {
  std::mt19937 rng(5);
  std::vector<Item> items;
  const size_t per_file = kTreeBytes / (kDirectories * kFilesPerLevel * 2);
  int n = 0;
  for (int d = 0; d < kDirectories; ++d)
    for (const std::string& level : {"d" + std::to_string(d), "d" + std::to_string(d) + "/sub"}) {
      fs::create_directories(root + "/" + level);
      items.push_back({level, ""});
      for (int f = 0; f < kFilesPerLevel; ++f, ++n) {
        const int kind = n % 10 < 4 ? 0 : n % 10 < 7 ? 1 : 2;
        const std::string name = "f" + std::to_string(f) + (kind == 0 ? ".txt" : ".bin");
        const Bytes b = content(rng, per_file, kind);
        std::ofstream(root + "/" + level + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        items.push_back({name, root + "/" + level + "/" + name});
      }
    }
  return items;
}

void write_qez(qe::ArchiveSettings& s, const std::string& path, const std::vector<Item>& items) {
  qe::archive_rec rec;
  rec.name = path;
  qe::ArchiveWriter w;
  w.settings = &s;
  w.archive = &rec;
  qe::archive_header h;
  long at = 0;
  const int file = qe::archive_create(w, &h, &at, nullptr);
  if (file < 0) std::exit(1);
  for (int pass = 0; pass < 2; ++pass) {
    for (const Item& it : items) {
      int32_t size = 0, mode = qe::kModeDirectory | 0x700;
      if (!it.source.empty())
        qe_getstatA(it.source.c_str(), &size, &mode, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr);
      long stored = 0;
      if (pass == 1 && !it.source.empty()) stored = qe::archive_store_file(w, it.source, size, &mode, -1);
      qe::archive_add_entry(w, it.name, size, mode, 0, 0, it.source.empty(), int32_t(stored));
    }
    if (pass == 0) {
      h.count = int32_t(items.size());
      h.directory_size = int32_t(qe::archive_directory_size(w));
    } else {
      qe::archive_write_header_start(w, at, h);
    }
    qe_lseek(file, at + h.header_size, 0);
    qe::archive_write_directory(w);
  }
  qe_close(file);
}

void extract_qez(qe::ArchiveSettings& s, const std::string& path, const std::string& out) {
  qe::ArchiveOpened a;
  if (!qe::archive_open(s, path, &a)) std::exit(1);
  const int file = qe_openA(path.c_str(), QE_FILE_READ);
  for (const auto& e : a.table.entries) qe::archive_extract_entry(s, file, e, out, "", 0);
  qe_close(file);
}

template <typename F>
double seconds(F&& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

uintmax_t tree_bytes(const std::string& dir) {
  uintmax_t n = 0;
  for (const auto& f : fs::recursive_directory_iterator(dir))
    if (f.is_regular_file()) n += f.file_size();
  return n;
}

void line(const char* what, double write_s, double extract_s, const std::string& file, const std::string& out) {
  if (tree_bytes(out) != kTreeBytes) std::printf("%s: the extracted tree differs in size\n", what);
  const double mb = double(kTreeBytes) / 1e6;
  std::printf("%-22s write %6.2f s (%6.1f MB/s)  extract %6.2f s (%6.1f MB/s)  size %7.1f MB\n", what, write_s,
              mb / write_s, extract_s, mb / extract_s, double(fs::file_size(file)) / 1e6);
}

}  // namespace

int main() {
  const std::string root = fs::temp_directory_path().string() + "/qe_bench_archive_" + std::to_string(getpid());
  const std::string src = root + "/src";
  const std::vector<Item> items = make_tree(src);
  std::printf("tree: %zu entries, %.0f MB (text, records, noise)\n", items.size(), double(kTreeBytes) / 1e6);

  for (const bool plain : {false, true}) {
    qe::ArchiveSettings s;
    s.no_compress = plain;
    const std::string qez = root + (plain ? "/plain.qez" : "/level9.qez");
    const std::string out = root + (plain ? "/out_plain" : "/out_level9");
    const double w = seconds([&] { write_qez(s, qez, items); });
    const double x = seconds([&] { extract_qez(s, qez, out); });
    line(plain ? "qez -nc" : "qez level 9", w, x, qez, out);
  }
  {
    const std::string tgz = root + "/t.tar.gz", out = root + "/out_tgz";
    fs::create_directories(out);
    const double w = seconds([&] { run("tar -cf - -C " + src + " . | gzip -9 > " + tgz); });
    const double x = seconds([&] { run("gzip -dc " + tgz + " | tar -xf - -C " + out); });
    line("tar | gzip -9", w, x, tgz, out);
  }
  {
    const std::string tar = root + "/t.tar", out = root + "/out_tar";
    fs::create_directories(out);
    const double w = seconds([&] { run("tar -cf " + tar + " -C " + src + " ."); });
    const double x = seconds([&] { run("tar -xf " + tar + " -C " + out); });
    line("tar", w, x, tar, out);
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
