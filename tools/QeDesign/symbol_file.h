// Symbol files (.sym): the symbol images back to back, each as long as its own
// header says, with nothing between them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qe::qedesign {

constexpr int kSymbols = 37;
constexpr long kMaxDefaultSymbolBytes = 100000;

using Image = std::vector<uint8_t>;  // empty: no symbol
using SymbolTable = std::array<Image, kSymbols>;

// The images of a symbol file in order, at most `max`. An image whose header gives
// no length is a 766-byte icon and gets the default icon header; the walk stops
// where fewer bytes remain than an image needs.
std::vector<Image> read_symbols(const uint8_t* data, size_t size, int max = kSymbols);
// All symbols back to back with their real lengths; a missing one adds nothing.
std::vector<uint8_t> write_symbols(const SymbolTable& symbols);

// The real length of an image held in a larger buffer (a 766-byte icon in 768).
size_t image_length(const Image& image);

// A file's bytes, at most `limit`; false when it cannot be read.
bool read_file_bytes(const std::string& path, long limit, std::vector<uint8_t>* out);
// Creates (mode 0666 before the umask) and writes the whole file; false on failure.
bool write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes);

// The name a symbol file is saved under: a name longer than six characters gets
// ".sym" unless it ends in it.
std::string with_sym_suffix(const std::string& name);

}  // namespace qe::qedesign
