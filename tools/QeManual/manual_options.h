// The manual's command line, its usage, its settings file, the book-name
// resolution and the body-font steps.
#pragma once

#include <string>
#include <vector>

namespace qe::manual {

inline constexpr const char* kVersion = "Version 7.4.06 Rev 45";
inline constexpr const char* kDate = "03. 11. 2021";

struct Options {
  bool usage = false;         // "-?"
  std::string book;           // first argument not starting with '-' (before '#')
  std::string anchor;         // after '#', with the '#'
  std::string expression;     // "-s=" without a last 'W' or 'A'
  bool expression_given = false;
  bool full_screen = false;   // "-f"
  bool show_index = false;    // "-i"
  int wrap_pixels = 0;        // "-lf="
  bool no_homepage = false;
  bool hide = false;
};

Options parse_options(const std::vector<std::string>& args);  // without the program name
// The usage lines, as printed.
std::string usage_text();

// The settings file's values.
struct Settings {
  int font_height = 12;
  int font_type = -1;  // -1: keep the start-up type
  long window_x = -1, window_y = -1, window_width = -1, window_height = -1;
  int window_maximized = 0;
  int organiser = -1;
  int windows = 2;  // 1 contents pane hidden, 2 shown
};

// Applies the keys found in a settings text to `settings`.
void parse_settings(const std::string& text, Settings* settings);
std::string format_settings(const Settings& settings);
bool read_settings(const std::string& path, Settings* settings);
bool write_settings(const std::string& path, const Settings& settings);

// The next body size of the size button: 12 -> 16 -> 20 -> 12.
int next_font_size(int height);
// Font dialog positions and types.
int size_position(int height);
int family_position(int type);
int family_type(int position);

// Which rows of the menu are enabled.
struct MenuRows {
  bool bookshelf, open, search, font, version;
};
MenuRows menu_rows(bool on_bookshelf, bool no_homepage);

// The order of bookshelf titles: letter case ignored for characters below 256.
bool shelf_title_before(const std::u16string& a, const std::u16string& b);

// The language directory of the bookshelf: "DE" for 0, "JP" for 5, else "EN".
std::string shelf_language(int language);
// The directory `dir/name` as it exists: as given, in capitals, in lower case;
// "" when none exists.
std::string existing_language_dir(const std::string& dir, const std::string& name);

// The book path (the .hlp file without its extension) of a book name; "" when
// not found. `language` is the task's language directory code.
std::string resolve_book(const std::string& install_dir, const std::string& name, const std::string& language);
// A name that names the API reference.
bool is_api_book(const std::string& name);

}  // namespace qe::manual
