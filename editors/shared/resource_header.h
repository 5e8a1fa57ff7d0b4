// The C header of a resource: a #define for every named pool entry, window
// and object, so that a program addresses its form by names. The designer
// writes it with every save, the form compiler at build time; both format it
// here from plain tables.
#pragma once
#include <string>
#include <vector>

namespace qe::rscheader {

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

// The lines (without line ends) of the box and the include guard, of one
// pool section (none when no entry has a name of its own), of one window
// section (none for an unnamed window), and of the closing guard.
std::vector<std::string> header_opening(const HeaderInput& in);
std::vector<std::string> header_pool_section(const HeaderPool& pool);
std::vector<std::string> header_window_section(const HeaderWindow& window);
std::vector<std::string> header_closing(const std::string& path);

// The header's bytes (CR LF line ends).
std::string c_header(const HeaderInput& in);

// The date line's text for a time in seconds since 1970, in UTC or local time.
std::string header_date(long long seconds, bool local = false);

}  // namespace qe::rscheader
