// 8-bit -> 16-bit -> 8-bit round trips: the library's converters beside iconv.
// Throughput is counted in bytes of 8-bit input per second.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/text/text.h"

namespace {

constexpr size_t kTextSize = 64 * 1024;

std::string repeat_to_size(const std::string& piece) {
  std::string text;
  while (text.size() + piece.size() <= kTextSize) text += piece;
  return text;
}

// German prose in Latin-1: mostly ASCII with umlauts and sharp s.
const std::string& latin1_text() {
  static const std::string text =
      repeat_to_size("Gr\xFC\xDF" "e aus M\xFCnchen: die B\xE4ume bl\xFChen, \xC4rger gibt es keinen. ");
  return text;
}

// Mixed UTF-8: ASCII, two-byte Latin and three-byte CJK characters.
const std::string& utf8_text() {
  static const std::string text = repeat_to_size(
      "Gr\xC3\xBC\xC3\x9F" "e, \xE4\xB8\xAD\xE6\x96\x87\xE6\xB5\x8B\xE8\xAF\x95 and plain ASCII text here. ");
  return text;
}

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "round trip failed: %s\n", what);
    std::exit(1);
  }
}

void library_round_trip(benchmark::State& state, const std::string& text, int utf8) {
  const int previous = qe_set_utf8(utf8);
  std::vector<qe_wchar> wide(text.size() + 1);
  std::string narrow(3 * text.size() + 1, '\0');
  ansi_to_unicode(text.c_str(), wide.data());
  unicode_to_ansi(wide.data(), narrow.data());
  check(narrow.c_str() == text, "library");
  for (auto _ : state) {
    ansi_to_unicode(text.c_str(), wide.data());
    const int n = unicode_to_ansi(wide.data(), narrow.data());
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  qe_set_utf8(previous);
}

size_t iconv_all(iconv_t cd, const char* in, size_t in_size, char* out, size_t out_size) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in);
  char* dst = out;
  size_t left = out_size;
  if (iconv(cd, &src, &in_size, &dst, &left) == static_cast<size_t>(-1)) return 0;
  return out_size - left;
}

void iconv_round_trip(benchmark::State& state, const std::string& text, const char* charset) {
  iconv_t to16 = iconv_open("UTF-16LE", charset);
  iconv_t to8 = iconv_open(charset, "UTF-16LE");
  check(to16 != reinterpret_cast<iconv_t>(-1) && to8 != reinterpret_cast<iconv_t>(-1), "iconv_open");
  std::vector<char> wide(2 * text.size() + 2);
  std::string narrow(3 * text.size() + 1, '\0');
  size_t w = iconv_all(to16, text.data(), text.size(), wide.data(), wide.size());
  size_t n = iconv_all(to8, wide.data(), w, narrow.data(), narrow.size());
  check(narrow.compare(0, n, text) == 0 && n == text.size(), "iconv");
  for (auto _ : state) {
    w = iconv_all(to16, text.data(), text.size(), wide.data(), wide.size());
    n = iconv_all(to8, wide.data(), w, narrow.data(), narrow.size());
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  iconv_close(to16);
  iconv_close(to8);
}

void BM_Latin1_Library(benchmark::State& state) { library_round_trip(state, latin1_text(), 0); }
void BM_Latin1_Iconv(benchmark::State& state) { iconv_round_trip(state, latin1_text(), "ISO-8859-1"); }
void BM_Utf8_Library(benchmark::State& state) { library_round_trip(state, utf8_text(), 1); }
void BM_Utf8_Iconv(benchmark::State& state) { iconv_round_trip(state, utf8_text(), "UTF-8"); }

BENCHMARK(BM_Latin1_Library);
BENCHMARK(BM_Latin1_Iconv);
BENCHMARK(BM_Utf8_Library);
BENCHMARK(BM_Utf8_Iconv);

}  // namespace

BENCHMARK_MAIN();
