// Writing the C header of the current resource next to its files: the tables
// are read from the server, formatted by resource_header.h and written in one
// block of 100,000 bytes.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "editors/shared/resource_header.h"

namespace qe::rscheader {

constexpr size_t kHeaderBlock = 100000;

// The buffered writer: a block, its fill count and the open file (-1 none).
struct HeaderWriter {
  std::vector<char> block = std::vector<char>(kHeaderBlock);
  size_t fill = 0;
  int file = -1;
  bool failed = false;  // a write came short
};

// Appends bytes; a full block goes to the file first.
void header_buffer_put(HeaderWriter& w, const char* bytes, size_t count);
// Appends CR LF.
void header_put_crlf(HeaderWriter& w);
// Appends one pool section of the current resource (-2, -3, -4, -6, -7).
void header_write_pool(int pool, HeaderWriter& w);

// The windows of the current resource with their objects' names, by tree number.
std::vector<HeaderWindow> header_window_table();

// Writes "<path>.h" for the current resource (mode 0x666, replacing a file
// there): 0, or -1 when the file cannot be created or written. `date` empty
// takes the local time. The edition shown is one above `edition_before`, the
// edition before the save that writes it (-1: the resource's present one).
int header_generate(const std::string& path, const std::string& date = "", long edition_before = -1);

}  // namespace qe::rscheader
