// Token lists over private copies of the text.
#include "toollink/textparse.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};
using Copy = std::unique_ptr<char, FreeDeleter>;

// Finds token n (from 1) of a copy; its start, or null.
char* find_token(char* copy, const char* separators, int n) {
  char* cursor = copy;
  for (int i = 1; char* token = ovt_strsep(&cursor, separators); ++i)
    if (i == n) return token;
  return nullptr;
}

// Token n into buffer; its offset in the text. False leaves buffer unchanged.
bool copy_token(const char* text, const char* separators, int n, char* buffer, int size, long* offset) {
  if (!text || !separators || !buffer || size <= 0 || n <= 0) return false;
  Copy copy(strdup(text));
  if (!copy) return false;
  const char* token = find_token(copy.get(), separators, n);
  if (!token) return false;
  const size_t keep = std::min(std::strlen(token), static_cast<size_t>(size - 1));
  std::memcpy(buffer, token, keep);
  buffer[keep] = '\0';
  if (offset) *offset = token - copy.get();
  return true;
}

}  // namespace

extern "C" {

char* ovt_strsep(char** cursor, const char* separators) {
  if (!cursor || !*cursor || !**cursor || !separators) return nullptr;
  char* token = *cursor;
  char* end = token + std::strcspn(token, separators);
  if (*end) {
    *end = '\0';
    *cursor = end + 1;
  } else {
    *cursor = nullptr;
  }
  return token;
}

int GetToken(const char* text, const char* separators, int n, char* buffer, int size) {
  return copy_token(text, separators, n, buffer, size, nullptr) ? n : FEHLER;
}

int GetTokenAtPos(const char* text, int n, const char* separators, char* buffer, int size) {
  long offset = 0;
  if (!copy_token(text, separators, n, buffer, size, &offset)) return FEHLER;
  // The second token starts after the first separator.
  return static_cast<int>(offset - static_cast<long>(std::strcspn(text, separators) + 1));
}

int GetTokenNr(const char* word, const char* text, const char* separators) {
  if (!word || !text || !separators) return FEHLER;
  Copy copy(strdup(text));
  if (!copy) return FEHLER;
  char* cursor = copy.get();
  for (int i = 1; char* token = ovt_strsep(&cursor, separators); ++i)
    if (std::strcmp(token, word) == 0) return i;
  return FEHLER;
}

int GetTokenCnt(const char* text, const char* separators) {
  if (!text || !separators) return FEHLER;
  Copy copy(strdup(text));
  if (!copy) return FEHLER;
  char* cursor = copy.get();
  int count = 0;
  while (ovt_strsep(&cursor, separators)) ++count;
  return count;
}

int HoleNaechstenWert(char** cursor, const char* separators, int* value, int min, int max) {
  if (!value) return FEHLER;
  *value = -1;
  const char* token = ovt_strsep(cursor, separators);
  if (!token || !*token) return FEHLER;
  char* end = nullptr;
  const long v = std::strtol(token, &end, 10);
  if (*end || v < min || v > max) return FEHLER;
  *value = static_cast<int>(v);
  return 0;
}

int FullStrCmp(const char* a, const char* b, int n) {
  if (!a || !b || !*a || !*b || n < 0) return FEHLER;
  return std::strncmp(a, b, static_cast<size_t>(n)) == 0 ? 0 : FEHLER;
}

}  // extern "C"
