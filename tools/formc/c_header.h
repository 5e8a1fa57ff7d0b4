// The C header of a resource: a #define for every named pool entry, window
// and object, so that a program addresses its form by names.
#pragma once
#include <string>
#include <vector>

namespace qe::formc {

struct HeaderName {
  long value = 0;
  std::string name;
};

struct HeaderPool {
  int kind = 0;  // -2 text, -3 icon, -4 bitmap, -6 font, -7 vector object
  std::vector<HeaderName> entries;
};

struct HeaderWindow {
  HeaderName window;
  int kind = 0;  // the window record's structure field: 0 a form, 2 a dialog
  std::vector<HeaderName> objects;  // in tree order
};

struct HeaderInput {
  std::string path;  // the resource's path without ending, as the filename line shows it
  std::string date;  // "%ld/%02ld/%02ld  %02ld:%02ld"
  long format = 0, edition = 0;
  std::vector<HeaderPool> pools;  // in the order text, icon, bitmap, font, vector object
  std::vector<HeaderWindow> windows;
};

// Names the server makes for unnamed entries and objects get no define.
bool is_default_define_name(const std::string& name);

// The header's bytes (CR LF line ends).
std::string c_header(const HeaderInput& in);

// The date line's text for a time in seconds since 1970, in UTC.
std::string header_date(long long seconds);

}  // namespace qe::formc
