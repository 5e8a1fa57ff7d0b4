// The files the server carries inside the program (pointer shapes, the default design,
// its logo and vector objects), so that it runs without an installation directory.
#pragma once
#include <cstdint>

namespace qe {

// One built-in file. The table holds pointers, so it is an in-process record only.
struct BuiltinFile {
  const char* path;
  int32_t compressed;   // 1: the stored bytes are a gzip member
  int32_t size;         // after inflation
  int32_t stored_size;
  const uint8_t* data;  // the stored bytes
};

inline constexpr int kBuiltinFileCount = 25;

// The table, made at build time by make_builtin.
extern const BuiltinFile builtin_files[kBuiltinFileCount];

// Looks `path` up: an exact, case-sensitive match first, else the first entry whose path
// ends with it ("arrow.ico", "CONFIG/qe.conf"). *size (when given) gets the inflated size.
// inflate 0: the stored bytes (copied into `buffer` when given). inflate 1: inflated into
// `buffer` (which must hold the inflated size), or without buffer into a new uncleared
// block of the checked heap that the caller frees. Null for an unknown, null or too long
// path, and when inflating fails. `reserved` is not used.
void* get_builtin_file(const char* path, int inflate, int32_t* size, int32_t reserved, void* buffer);

int builtin_file_count();

}  // namespace qe
