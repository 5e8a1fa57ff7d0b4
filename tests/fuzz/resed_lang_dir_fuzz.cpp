// Fuzz harness of the designer's language list reader (libFuzzer): the input
// is a lang_dir.txt as found on disk. Built with -DQE_FUZZ=ON.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "editors/resed/languages.h"
#include "library/resources/languages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qe::resed;
  const auto entries = language_list_parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (entries.size() > kLanguageEntriesMax) std::abort();
  for (const LanguageEntry& e : entries) {
    if (e.readable.size() > kLanguageNameMax || std::strlen(e.code) > kLanguageCodeKept) std::abort();
    if (e.id != qe_get_lang_id(e.code)) std::abort();
  }
  return 0;
}
