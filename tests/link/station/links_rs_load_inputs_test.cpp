// Crafted load requests through the load-request fuzz harness's entry, in
// every build: names that climb, hide separators or lack their terminator,
// languages that are paths, and fields cut anywhere, under each combination
// of connection flags. The harness traps on a cache path outside the cache.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

void text8(Bytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}

TEST(StationLoadInputs, NamesNeverLeaveTheCache) {
  const std::vector<std::string> names = {"..", "../../x", "a/../..", "C:\\x\\..\\..", "/", "", ".", "EN/..",
                                          "../EN/form", "x/EN/../../y", std::string(1200, 'a'), "a\\b"};
  const std::vector<std::string> languages = {"", "../..", "EN", "EN/../..", "..", "/etc", "en_US"};
  for (uint8_t flags = 0; flags < 4; ++flags)
    for (const std::string& name : names)
      for (const std::string& language : languages) {
        SCOPED_TRACE(name + " | " + language + " | " + std::to_string(flags));
        Bytes in{flags};
        text8(in, name);
        if (flags & 1)
          for (int k = 0; k < 3; ++k) text8(in, name + ".rsc");
        if (flags & 2) text8(in, language);
        in.insert(in.end(), 36, 0x7f);
        for (const size_t cut : {in.size(), in.size() - 3, size_t(4), size_t(1)})
          EXPECT_EQ(LLVMFuzzerTestOneInput(in.data(), std::min(cut, in.size())), 0);
      }
  // A name without its terminator at the end of the record.
  Bytes open{1, 'a', '/', '.', '.'};
  EXPECT_EQ(LLVMFuzzerTestOneInput(open.data(), open.size()), 0);
}

}  // namespace
