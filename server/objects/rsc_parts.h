// Where a load found the files of a resource, for a program that sends them
// on (QeLinkC hands them to its display station).
#pragma once
#include <cstdint>
#include <string>

namespace qe {

// Indexes of the parts.
inline constexpr int kPartRsc = 0, kPartTxt = 1, kPartHin = 2, kPartDef = 3;

// The path opened for each part and its size; empty and 0 for parts the load
// did not read.
struct RscPartsRecord {
  std::string path[4];
  int64_t size[4] = {};
};

// While a record is set, every resource file a load opens is noted in it;
// null stops the noting.
void record_rsc_parts(RscPartsRecord* record);
// The file a load in `mode` would open for `ext` (language directories and
// their fallbacks included); "" when none exists.
std::string find_rsc_part(const char* path, int32_t mode, const char* ext);

}  // namespace qe
