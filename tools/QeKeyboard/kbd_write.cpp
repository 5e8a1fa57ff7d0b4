// The build's layout writer: kbd_write <layout text> <file.kbd>.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/QeKeyboard/layout_file.h"
#include "tools/QeKeyboard/layout_text.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kbd_write <layout text> <file.kbd>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  qe::KeyboardLayout layout;
  std::string error;
  if (!in || !qe::parse_layout_text(text.str(), layout, error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], in ? error.c_str() : "cannot read");
    return 1;
  }
  if (qe::write_keyboard_layout(argv[2], layout) != 0) {
    std::fprintf(stderr, "%s: cannot write\n", argv[2]);
    return 1;
  }
  return 0;
}
