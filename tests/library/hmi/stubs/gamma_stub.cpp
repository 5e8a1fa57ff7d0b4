// A Gamma runtime of our own for the tests: a few process variables, every
// call written as a line to the file named by QE_STUB_LOG. Built twice: the
// common part (attach, detach, error texts) and the variable part.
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

#ifdef STUB_API
struct Variable {
  const char* name;
  int32_t handle;
  int32_t type;  // 9 double, 10 string
  double value;
  char text[64];
};
Variable g_variables[] = {{":Tank", 1, 9, 42.5, ""}, {"Tank", 1, 9, 42.5, ""}, {"Text", 2, 10, 0, "hello"},
                          {"Broken", 3, 9, 0, ""}};

Variable* by_handle(int32_t h) {
  for (Variable& v : g_variables)
    if (v.handle == h) return &v;
  return nullptr;
}
#endif

}  // namespace

// The project builds with hidden symbols; a runtime exports its entries.
#define STUB_EXPORT __attribute__((visibility("default")))

extern "C" {

#ifdef STUB_COMMON
STUB_EXPORT int32_t gc_attachToService(const char* host, int32_t port) {
  note("attach %s %d", host ? host : "null", port);
  const char* result = std::getenv("QE_STUB_ATTACH");
  return result ? std::atoi(result) : 0;
}

STUB_EXPORT int32_t gc_detachFromService() {
  note("detach");
  return 0;
}

STUB_EXPORT const char* gc_getErrorDescription(int32_t number) {
  static char text[64];
  std::snprintf(text, sizeof text, "stub error %d", number);
  return text;
}
#endif

#ifdef STUB_API
STUB_EXPORT int32_t ga_pv_open(int32_t* handle, const char* name, int32_t access) {
  note("open %s %d", name, access);
  for (const Variable& v : g_variables)
    if (!std::strcmp(v.name, name)) {
      *handle = v.handle;
      return 0;
    }
  return 3;
}

STUB_EXPORT int32_t ga_pv_close(int32_t) { return 0; }

STUB_EXPORT int32_t ga_pv_getValue(int32_t handle, void* value8) {
  Variable* v = by_handle(handle);
  if (!v || v->handle == 3) return 5;
  std::memcpy(value8, &v->value, 8);
  return 0;
}

STUB_EXPORT int32_t ga_pv_putValue(int32_t handle, const void* value8) {
  Variable* v = by_handle(handle);
  if (!v) return 4;
  std::memcpy(&v->value, value8, 8);
  note("put %d %g", handle, v->value);
  return 0;
}

STUB_EXPORT int32_t ga_pv_getBinaryValue(int32_t handle, char* buffer, int32_t max, int32_t* length) {
  Variable* v = by_handle(handle);
  if (!v) return 4;
  std::snprintf(buffer, static_cast<size_t>(max), "%s", v->text);
  *length = static_cast<int32_t>(std::strlen(buffer));
  return 0;
}

STUB_EXPORT int32_t ga_pv_putBinaryValue(int32_t handle, const char* text, int32_t length) {
  Variable* v = by_handle(handle);
  if (!v) return 4;
  std::snprintf(v->text, sizeof v->text, "%s", text);
  note("putText %d %s %d", handle, text, length);
  return 0;
}

STUB_EXPORT int32_t ga_pv_getDataType(int32_t handle, int32_t* type) {
  Variable* v = by_handle(handle);
  if (!v) return 4;
  *type = v->type;
  return 0;
}

STUB_EXPORT int32_t ga_pv_getLength(int32_t, int32_t* length) {
  *length = 8;
  return 0;
}

STUB_EXPORT int32_t ga_pv_getMetaConfig(int32_t handle, void*, int32_t which) {
  note("meta %d %d", handle, which);
  return 0;
}

STUB_EXPORT int32_t ga_pv_getPVField(int32_t handle, void* value8, int32_t field) {
  if (handle != 1 || (field != 4 && field != 5)) return 6;
  const double limit = field == 4 ? 10.0 : 90.0;
  std::memcpy(value8, &limit, 8);
  return 0;
}
#endif

}  // extern "C"
