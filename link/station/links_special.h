// The executors whose records carry more than their row: bulk parts, counts
// of entries, optional fields and packed arrays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/station/links_dispatch.h"

namespace qe::link {

LinksExecutor links_special_executor(int32_t command);

// 181's register form: the arrays packed into each parameter word, by the
// flags' bits 31 (kinds, bits 12-15), 30 (characters, bits 16-31) and 29
// (values, the low 16 bits).
struct RegisterArrays {
  std::vector<int32_t> values, kinds, chars;
  bool has_values = false, has_kinds = false, has_chars = false;
};
RegisterArrays links_unpack_register(const std::vector<int32_t>& words, uint32_t flags);

// Texts cut at 0, LF or CR (a CR LF pair once), at most `count` of them.
std::vector<std::u16string> links_split_texts(const std::u16string& all, long count);

// 125's first field: bit 0x4000 moves to 0x40000000 of the second unless
// the top four bits are all set.
void links_work_area_fields(int32_t& first, int32_t& second);

}  // namespace qe::link
