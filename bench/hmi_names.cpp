// Projects of 20,000, 40,000 and 80,000 names (windows of one window entry and
// nine object defines each, every object with an OPEN_WINDOW action): reading,
// rebuilding the name table and writing, each beside reading the file's bytes
// and one memchr pass for '<' over them in the same run. Linear work shows as
// the same names per second at every size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/hmi/hmi.h"

namespace {

constexpr int kObjectsPerWindow = 9;

std::string window_body(int w, int windows) {
  std::string s = "\t\t<window name=\"W" + std::to_string(w) + "\">\r\n";
  std::string target = "W" + std::to_string((w + 1) % windows);
  for (int k = 0; k < kObjectsPerWindow; ++k)
    s += "\t\t\t<object name=\"O" + std::to_string(w) + "_" + std::to_string(k) +
         "\">\r\n\t\t\t\t<action cmd=\"OPEN_WINDOW\" name=\"" + target + "\"/>\r\n\t\t\t</object>\r\n";
  return s + "\t\t</window>\r\n";
}

std::string window_names(int w) {
  std::string s = "\t\t<window name=\"W" + std::to_string(w) + "\" id=\"" + std::to_string(w) + "\">\r\n";
  for (int k = 0; k < kObjectsPerWindow; ++k)
    s += "\t\t\t<define name=\"O" + std::to_string(w) + "_" + std::to_string(k) + "\" id=\"" + std::to_string(k) +
         "\"/>\r\n";
  return s + "\t\t</window>\r\n";
}

std::string project(int names) {
  int windows = names / (kObjectsPerWindow + 1);
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Sarvint9:HMI name=\"Bench\">\r\n\t<program>\r\n";
  for (int w = 0; w < windows; ++w) text += window_body(w, windows);
  text += "\t</program>\r\n\t<names>\r\n";
  for (int w = 0; w < windows; ++w) text += window_names(w);
  return text + "\t</names>\r\n</Sarvint9:HMI>\r\n";
}

const std::string& file(int names) {
  static std::map<int, std::string> paths;
  std::string& path = paths[names];
  if (path.empty()) {
    path = "/tmp/qe_bench_hmi_names_" + std::to_string(getpid()) + "_" + std::to_string(names) + ".xml";
    std::string text = project(names);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::exit(1);
    std::fclose(f);
  }
  return path;
}

// A project read whole: every name in the table, every window and object found by its name.
hmi_project* read_whole(benchmark::State& state, int names) {
  hmi_project* p = XML_ReadFileA(file(names).c_str());
  int windows = names / (kObjectsPerWindow + 1);
  bool whole = p && p->name_count == names && p->window_count == windows &&
               p->windows[windows - 1].window_id == windows - 1 &&
               p->windows[windows - 1].objects[kObjectsPerWindow - 1].object_id == kObjectsPerWindow - 1;
  if (!whole) {
    state.SkipWithError("project not read whole");
    XML_FreeStruct(p);
    return nullptr;
  }
  return p;
}

void BM_ReadNames(benchmark::State& state) {
  int names = static_cast<int>(state.range(0));
  file(names);
  for (auto _ : state) {
    hmi_project* p = read_whole(state, names);
    if (!p) break;
    XML_FreeStruct(p);
  }
  state.SetItemsProcessed(state.iterations() * names);
}

// The table rebuilt from the project's own windows and objects (no server
// answers here, so the entries stay without names).
void BM_UpdateNames(benchmark::State& state) {
  int names = static_cast<int>(state.range(0));
  hmi_project* p = read_whole(state, names);
  for (auto _ : state) {
    if (!p) break;
    XML_UpdateNames(p);
    if (p->name_count != names) {
      state.SkipWithError("table not rebuilt whole");
      break;
    }
  }
  XML_FreeStruct(p);
  state.SetItemsProcessed(state.iterations() * names);
}

void BM_WriteNames(benchmark::State& state) {
  int names = static_cast<int>(state.range(0));
  hmi_project* p = read_whole(state, names);
  for (auto _ : state) {
    if (!p) break;
    int32_t length = 0;
    char* text = XML_WriteFileToMemory(p, nullptr, &length);
    if (!text || std::strstr(text, "<define name=\"O0_8\" id=\"8\"/>") == nullptr) {
      state.SkipWithError("project not written whole");
      break;
    }
    qe_free(text);
  }
  XML_FreeStruct(p);
  state.SetItemsProcessed(state.iterations() * names);
}

// The reference: the file's bytes read and one pass for '<'.
void BM_ReadBytes(benchmark::State& state) {
  int names = static_cast<int>(state.range(0));
  const std::string& path = file(names);
  std::vector<char> buffer(1 << 26);
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY);
    ssize_t n = read(fd, buffer.data(), buffer.size());
    close(fd);
    long count = 0;
    for (const char *p = buffer.data(), *e = p + n; (p = static_cast<const char*>(std::memchr(p, '<', e - p)));
         ++p)
      ++count;
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * names);
}

#define QE_NAME_SIZES ->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ReadNames) QE_NAME_SIZES;
BENCHMARK(BM_UpdateNames) QE_NAME_SIZES;
BENCHMARK(BM_WriteNames) QE_NAME_SIZES;
BENCHMARK(BM_ReadBytes) QE_NAME_SIZES;

}  // namespace

BENCHMARK_MAIN();
