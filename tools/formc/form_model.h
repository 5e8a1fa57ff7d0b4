// A form description as the compiler holds it after reading: the resource's
// pools and windows with their objects, every value where the text gave it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qe::formc {

// A place in the description: 1-based line and column (in characters).
struct Where {
  int line = 0, column = 0;
};

// A text per language, in the order of the form's languages; unset when the
// description does not give it.
struct Texts {
  bool set = false;
  std::vector<std::string> by_language;  // UTF-8
};

// One field of the 80-byte object description, set by its key.
struct Field {
  int offset = 0;   // byte offset in the description
  int size = 0;     // 1, 2 or 4; 8 or 16 for the byte rows
  std::vector<int64_t> values;  // one, or one per byte of a row
};

struct Box {
  int x = 0, top = 0, width = 0, height = 0;
};

struct Entry {
  Where at;
  int32_t value = 0;
  Texts text;
};

enum PoolKind : int { kTextPool = -2, kIconPool = -3, kBitmapPool = -4, kFontPool = -6, kVectorPool = -7 };

struct PoolEntry {
  Where at;
  int pool = kTextPool;
  int id = 0;
  std::string name;
  Texts text;         // text pool: the text; font pool: the font's name
  std::string file;   // icon, bitmap and vector pools: the file, resolved against the form's folder
};

struct FormObject {
  Where at;
  int number = 0;
  std::string name;
  int type = 0;
  std::optional<Box> box;
  std::vector<Field> fields;
  Texts text, help, value;
  std::optional<std::string> templ, classes;
  std::vector<Entry> entries;
  int current = -1;       // the entry shown
  Where parent_at;
  int parent = -1, page = -1;  // the register whose page holds the object
  int text_pool = -1, icon_pool = -1, bitmap_pool = -1, vector_pool = -1;
  std::string icon_file;
  std::string vector_file;  // a graphic object's drawing, a vector object
};

struct Window {
  Where at;
  int number = 0;
  std::string name;
  int kind = 0;  // 0 a form, 2 a dialogue window, or another kind number
  std::optional<Box> box;  // x, y, width, height as the window record holds them
  std::vector<Field> fields;
  Texts text, help;
  Texts dialogue;  // the message text of section "#<number>#" of the .hin
  std::vector<FormObject> objects;
};

struct Form {
  std::string file;  // as named on the command line: the prefix of messages
  std::string resource;
  int edition = 1;
  std::vector<std::string> languages;  // the first is the main language
  std::vector<PoolEntry> pools;
  std::vector<Window> windows;
};

}  // namespace qe::formc
