// A logiCAD runtime of our own for the tests: variables by name, every call
// written as a line to the file named by QE_STUB_LOG. QE_STUB_ATTACH gives
// the attach's result, QE_STUB_PUT_FAILS how many writes are refused before
// one gets through (-1: none does). Built once more without putValue.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void note(const char* format, ...) {
  const char* path = std::getenv("QE_STUB_LOG");
  if (!path) return;
  FILE* f = std::fopen(path, "a");
  if (!f) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(f, format, args);
  va_end(args);
  std::fputc('\n', f);
  std::fclose(f);
}

double g_tank = 12.5;
#ifndef STUB_NO_PUT
int g_refused = 0;
#endif

}  // namespace

// The project builds with hidden symbols; a runtime exports its entries.
#define STUB_EXPORT __attribute__((visibility("default")))

extern "C" {

STUB_EXPORT int32_t attachToService(const char* host, int32_t port, const char* user, const char* password, int32_t flags) {
  note("attach %s %d %s %s %d", host ? host : "null", port, user ? user : "null", password ? password : "null", flags);
  const char* result = std::getenv("QE_STUB_ATTACH");
  return result ? std::atoi(result) : 0;
}

STUB_EXPORT int32_t detachFromService() {
  note("detach");
  return 0;
}

STUB_EXPORT const char* getErrorDescription(int32_t number) {
  static char text[64];
  std::snprintf(text, sizeof text, "plc error %d", number);
  return text;
}

STUB_EXPORT int32_t getDataType(const char* name, int32_t* type) {
  note("type %s", name);
  if (!std::strcmp(name, "Tank")) *type = 9;
  else if (!std::strcmp(name, "Level")) *type = 4;
  else return 1;
  return 0;
}

STUB_EXPORT int32_t getValue(const char* name, void* value8) {
  if (std::strcmp(name, "Tank")) return 2;
  std::memcpy(value8, &g_tank, 8);
  return 0;
}

#ifndef STUB_NO_PUT
STUB_EXPORT int32_t putValue(const char* name, const void* value8) {
  const char* fails = std::getenv("QE_STUB_PUT_FAILS");
  const int limit = fails ? std::atoi(fails) : 0;
  if (limit < 0 || g_refused < limit) {
    ++g_refused;
    note("refused %s", name);
    return 3;
  }
  g_refused = 0;
  std::memcpy(&g_tank, value8, 8);
  note("put %s %g", name, g_tank);
  return 0;
}
#endif

}  // extern "C"
