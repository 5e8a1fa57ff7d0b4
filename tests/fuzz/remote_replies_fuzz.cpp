// Fuzz harness of what a station sends back (-DQE_FUZZ=ON): byte 0 picks the
// reader of the rest: a listing (16-bit text), a device table (cut or padded
// to its size when byte 0 says so) or a "/VarnokMan.cfg" file. Seeds: the
// fixtures of remote_parse_test.cpp.
#include <cstdint>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/remote/remote.h"

using namespace qe::remote;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 200000) return 0;
  const std::vector<uint8_t> rest(data + 1, data + size);
  switch (data[0] % 3) {
    case 0: {
      std::u16string text(rest.size() / 2, u'\0');
      for (size_t i = 0; i < text.size(); ++i) text[i] = char16_t(rest[2 * i] | rest[2 * i + 1] << 8);
      for (const ListLine& l : parse_listing(text)) (void)l.name.size();
      break;
    }
    case 1: {
      std::vector<uint8_t> table = rest;
      if (data[0] & 0x80) table.resize(16384, 0);
      int count = 0;
      if (qe_device_entry* e = parse_device_table(table, &count)) {
        for (int i = 0; i < count; ++i) (void)std::char_traits<char16_t>::length(reinterpret_cast<char16_t*>(e[i].fs_name));
        qe_free(e);
      }
      break;
    }
    default:
      for (const Device& d : parse_device_list(rest)) (void)d.modem.size();
      break;
  }
  return 0;
}
