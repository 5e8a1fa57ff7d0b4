// Stand-in until the debug channel exists: diagnostics go to standard error.
#include "debug_channel.h"

#include <cstdarg>
#include <cstdio>

extern "C" QE_API int qe_dll_printf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = std::vfprintf(stderr, format, ap);
  va_end(ap);
  return n;
}
