// A book's picture bundle: the .qez archive beside its help text, read
// through the archiver's reader. The pictures' stored bytes are kept whole;
// their BMP headers are read from the first bytes of the (unpacked) data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/images/bitmap.h"

namespace qe::manual {

struct BundleEntry {
  std::string path;  // directory entries: their name; files: with their directory
  bool directory = false;
  int32_t size = 0;    // unpacked size
  int32_t stored = 0;  // stored size; below size when compressed
  std::vector<uint8_t> data;
  bool compressed() const { return stored < size; }
};

// The bundle of a book (book path without extension), found like a help
// file; empty when there is none or it cannot be read.
std::vector<BundleEntry> read_bundle(const std::string& book_path);
// The same from an archive file's path.
std::vector<BundleEntry> read_bundle_file(const std::string& archive_path);

// The entry for a picture path: one whose path occurs in it, else one whose
// name holds the path's file name; null when none or when it has no data.
const BundleEntry* find_picture(const std::vector<BundleEntry>& bundle, const std::string& path);

// The BMP info header of an entry's picture (the file header skipped, the
// fields in this machine's order); false when the data hold no BMP.
bool picture_info(const BundleEntry& entry, qe_bitmap_infoheader* info);
// The same for the bytes of a BMP file (its first 54 at least).
bool bmp_info(const uint8_t* data, size_t size, qe_bitmap_infoheader* info);

}  // namespace qe::manual
