// qe_strerrorA/W: the system texts of the error numbers the system stores.
#include <cerrno>
#include <cstring>
#include <string>

#include "library/connection/connect.h"
#include "library/text/text.h"

namespace {

// Error numbers that the system keeps in the last error and in error records
// are the original platform's; these have their own texts. Others are errno values.
struct Known {
  int number;
  const char* text;
};
constexpr Known kKnown[] = {
    {0, "The operation completed successfully."},
    {13, "The data is invalid."},
    {29, "The system cannot write to the specified device."},
    {30, "The system cannot read from the specified device."},
    {112, "There is not enough space on the disk."},
    {10053, "An established connection was aborted by the software in your host machine."},
};

char g_text[100];
qe_wchar g_wide[100];

}  // namespace

extern "C" {

QE_API const char* qe_strerrorA(int number) {
  if (number == -1) number = errno;
  std::string text;
  for (const Known& k : kKnown)
    if (k.number == number) text = k.text;
  if (text.empty()) text = std::strerror(number);
  text = text.substr(0, 99);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n')) text.pop_back();
  std::memcpy(g_text, text.c_str(), text.size() + 1);
  return g_text;
}

QE_API const qe_wchar* qe_strerrorW(int number) {
  ansi_to_unicode(qe_strerrorA(number), g_wide);
  return g_wide;
}

QE_API const char* qe_strerror(int number) { return qe_strerrorA(number); }
QE_API const char* win_strerror(int number) { return qe_strerrorA(number); }

}  // extern "C"
