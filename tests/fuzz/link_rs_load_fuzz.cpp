// Fuzz harness of the station's load-request reader (-DQE_FUZZ=ON; the
// regular build replays crafted inputs through it in
// tests/link/station/links_rs_load_inputs_test.cpp): byte 0 picks the
// connection flags, the rest is the record after its command number. Every
// name the request carries must come out of the cache-path rules as a path
// one file (or one known language directory and a file) below the cache
// directory, or be refused.
#include <cstdint>
#include <string>
#include <vector>

#include "link/frames/frame_fields.h"
#include "link/station/links_frames.h"
#include "link/station/links_resources.h"

using namespace qe::link;

namespace {

bool below_cache(const std::string& path, const std::string& cache) {
  if (path.compare(0, cache.size() + 1, cache + "/") != 0) return false;
  const std::string rest = path.substr(cache.size() + 1);
  size_t parts = 0, from = 0;
  for (;;) {
    const size_t slash = rest.find('/', from);
    const std::string part = rest.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string::npos) return false;
    ++parts;
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  return parts <= 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 100000) return 0;
  std::vector<uint8_t> body(data + 1, data + size);
  links().in = FrameCursor{body.data(), long(body.size()), 0, false};
  const uint32_t flags = (data[0] & 1 ? kSeparateNames : 0) | (data[0] & 2 ? kLanguageField : 0);
  const LinksLoadRequest r = links_read_load_request(flags);
  if (links().in.pos > links().in.length) __builtin_trap();
  const std::string cache = "/nonexistent/REMOTE/host";
  for (const std::string& name : {r.name, r.rsc, r.txt, r.hin}) {
    for (const std::string& language : {r.language, links_parent_language(name)}) {
      std::string path = name;
      links_cache_path(path, language, false, cache);
      if (!path.empty() && !below_cache(path, cache)) __builtin_trap();
    }
  }
  links().in = FrameCursor{};
  return 0;
}
