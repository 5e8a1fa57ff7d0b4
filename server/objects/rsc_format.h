// The binary resource file (.rsc): its header, its error numbers, the loader
// and the writer of a whole resource with its three text files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "object.h"

namespace qe {

// Error numbers of the resource module (texts in the library's error table).
inline constexpr int32_t kRscErrBadName = 1;
inline constexpr int32_t kRscErrOpen = 7;
inline constexpr int32_t kRscErrOpenTxt = 8;
inline constexpr int32_t kRscErrGeneric = 9;
inline constexpr int32_t kRscErrOpenHin = 14;
inline constexpr int32_t kRscErrTooNew = 25;   // "resource format to new"
inline constexpr int32_t kRscErrDamaged = 29;  // "resource damaged or to new"
// Sets the error word of the resource module; returns -1.
int32_t rsc_error(int line, int32_t number);

inline constexpr int32_t kRscOldestFormat = 32;
inline constexpr int32_t kRscNewestFormat = 43;
inline constexpr size_t kRscSmallestFile = 100;

// Flag word (header word 22).
inline constexpr uint32_t kRscWide = 0x1;          // string block in UTF-16
inline constexpr uint32_t kRscOriginBits = 0x6;
inline constexpr uint32_t kRscVectorRecords = 0x400;
inline constexpr uint32_t kRscWrittenFlags = 0x17F8;

// Header words by their index (the words of the 100-byte resource information).
enum RscWord : int {
  kWObjects = 0, kWObjectNames = 1, kWTrees = 2, kWTexts = 3, kWEtexts = 4, kWStateEntries = 5,
  kWStateDescs = 6, kWLists = 7, kWDialogSections = 8, kWIcons = 9, kWGboxes = 10,
  kWFreeObjectNames = 11, kWFreeTrees = 12, kWFormat = 13, kWLanguage = 14, kWCharClasses = 15,
  kWImages = 16, kWTextPool = 17, kWIconPool = 18, kWBitmapPool = 19, kWHelp = 20, kWEdition = 21,
  kWFlags = 22, kWFontPool = 23, kWVectorPool = 24, kRscHeaderWords = 25,
};
// Byte offset of the string-block length word (formats 41 and later).
inline constexpr size_t kRscLengthWordOffset = 100;
inline size_t rsc_header_size(int32_t format) { return format >= 41 ? 104 : 96; }

// Load kinds of rs_load.
inline constexpr int32_t kLoadPlain = 0;
inline constexpr int32_t kLoadEditor = 1;
inline constexpr int32_t kLoadDialogue = 2;
inline constexpr int32_t kLoadQuiet = 3;
inline constexpr int32_t kLoadMemory = 16;

// Sizes of the .rsc, .txt and .hin data a client hands over with a load.
struct RscSentData {
  int32_t size[3] = {};
  int32_t sent[3] = {};  // 0 < sent < size: packed data of that many bytes
};

// Loads `name` (a path, or a ';'-separated list of which the last counts) for
// `task`. The resource number, current afterwards, or -1 with the error word set.
int32_t rs_load(const char* name, int32_t task, int32_t kind, int32_t reload, int32_t shared,
                const RscSentData* sent = nullptr);
// Writes the current resource as the four files at `path` (".rsc" cut); 0 or -1.
int32_t rs_save(const char* path);
// The format a save of the current resource writes now (40..43).
int32_t rsc_save_format();

// The .rsc image of the current resource as rs_save writes it (`edition` into
// word 21); the text files are not touched.
std::vector<uint8_t> build_rsc_image(int32_t format, int32_t edition);
// Reads a whole .rsc image into the working variables of the current
// (freshly taken, empty) resource. Fills `header` with the header words as
// read. 0, or -1 with the error word set; partial tables stay for the caller
// to discard.
int32_t parse_rsc_image(const uint8_t* data, size_t size, int32_t kind, int32_t header[kRscHeaderWords]);

// One entry of a graphic box's name table as the .rsc file carries it; the
// table is one heap block (entries, then their names and texts), so that the
// graphic box record frees it with one call.
struct gbox_name {
  int32_t value[21];   // words 0..20 as read; word 15 split into `split`
  int32_t base[21];    // base values of words 3..20 for flag bits 0x7FFFF000
  int16_t split[2];    // word 15 as high and low half (flag bits 0x880)
  char* name;          // 8-bit, in the same block
  char16_t* text;      // UTF-16, in the same block, null none
  int32_t name_bytes;  // as stored (a multiple of 4)
  int32_t text_bytes;
};

}  // namespace qe
