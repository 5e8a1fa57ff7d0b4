// Reading an HMI project of 20,000 variables, once as one level of 20,000 and
// once as 200 groups of 100: projects per second beside reading the file's
// bytes and one memchr pass for '<' over them, in the same run. And a project
// of 300 bytes whose variable declares ten million elements, which is refused
// without allocating for them: its reading beside reading its bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/hmi/hmi.h"

namespace {

std::string variable(int i) {
  return "\t\t\t<variable name=\"v" + std::to_string(i) + "\" type=\"sint32\" value=\"" + std::to_string(i) +
         "\" min=\"0\" max=\"100000\" access=\"RW\"/>\r\n";
}

std::string project(bool grouped) {
  std::string body;
  if (grouped) {
    for (int g = 0; g < 200; ++g) {
      body += "\t\t<group name=\"g" + std::to_string(g) + "\">\r\n";
      for (int i = 0; i < 100; ++i) body += variable(g * 100 + i);
      body += "\t\t</group>\r\n";
    }
  } else {
    for (int i = 0; i < 20000; ++i) body += variable(i);
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Sarvint9:HMI name=\"Bench\">\r\n"
         "\t<model name=\"Variables\" class=\"Local\">\r\n\t<data>\r\n" +
         body + "\t</data>\r\n\t</model>\r\n</Sarvint9:HMI>\r\n";
}

const std::string& file(bool grouped) {
  static std::string paths[2];
  std::string& path = paths[grouped];
  if (path.empty()) {
    path = "/tmp/qe_bench_hmi_" + std::to_string(getpid()) + (grouped ? "_groups.xml" : "_level.xml");
    std::string text = project(grouped);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::exit(1);
    std::fclose(f);
  }
  return path;
}

void read_project(benchmark::State& state, bool grouped) {
  const std::string& path = file(grouped);
  for (auto _ : state) {
    hmi_project* p = XML_ReadFileA(path.c_str());
    if (!p || p->model_count != 1 || p->models[0].node_count != (grouped ? 20200 : 20000)) {
      state.SkipWithError("project not read whole");
      break;
    }
    XML_FreeStruct(p);
  }
}

// The reference: the file's bytes read and one pass for '<'.
void read_bytes(benchmark::State& state, bool grouped) {
  const std::string& path = file(grouped);
  std::vector<char> buffer(1 << 24);
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY);
    ssize_t n = read(fd, buffer.data(), buffer.size());
    close(fd);
    long count = 0;
    for (const char* p = buffer.data(), *e = p + n; (p = static_cast<const char*>(std::memchr(p, '<', e - p)));
         ++p)
      ++count;
    benchmark::DoNotOptimize(count);
  }
}

const std::string& huge_dimension_file() {
  static std::string path;
  if (path.empty()) {
    path = "/tmp/qe_bench_hmi_" + std::to_string(getpid()) + "_dimension.xml";
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Sarvint9:HMI name=\"Bench\">\r\n"
        "\t<model name=\"Variables\" class=\"Local\">\r\n\t<data>\r\n"
        "\t\t<variable name=\"ok\" type=\"uint8\" value=\"1\"/>\r\n"
        "\t\t<variable name=\"v\" type=\"sint32\" dimension=\"10000000\" value=\"1\"/>\r\n"
        "\t</data>\r\n\t</model>\r\n</Sarvint9:HMI>\r\n";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::exit(1);
    std::fclose(f);
  }
  return path;
}

void BM_ReadProject_HugeDimension(benchmark::State& state) {
  const std::string& path = huge_dimension_file();
  // Each refusal is reported on the debug output: not into the figures.
  std::fflush(stderr);
  int saved = dup(2), null = open("/dev/null", O_WRONLY);
  dup2(null, 2);
  for (auto _ : state) {
    hmi_project* p = XML_ReadFileA(path.c_str());
    if (!p || p->model_count != 1 || p->models[0].node_count != 1) {
      state.SkipWithError("variable not refused");
      break;
    }
    XML_FreeStruct(p);
  }
  std::fflush(stderr);
  dup2(saved, 2);
  close(null);
  close(saved);
}

void BM_ReadBytes_HugeDimension(benchmark::State& state) {
  const std::string& path = huge_dimension_file();
  char buffer[4096];
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY);
    ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    benchmark::DoNotOptimize(n);
  }
}

void BM_ReadProject_OneLevel(benchmark::State& s) { read_project(s, false); }
void BM_ReadBytes_OneLevel(benchmark::State& s) { read_bytes(s, false); }
void BM_ReadProject_Groups(benchmark::State& s) { read_project(s, true); }
void BM_ReadBytes_Groups(benchmark::State& s) { read_bytes(s, true); }

BENCHMARK(BM_ReadProject_OneLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBytes_OneLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadProject_Groups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBytes_Groups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadProject_HugeDimension)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadBytes_HugeDimension)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
