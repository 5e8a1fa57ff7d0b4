#include "tools/QeKeyboard/keyboard_options.h"

#include <cstdlib>
#include <cstring>

#include "tools/QeKeyboard/keyboard_placement.h"

namespace qe {
namespace {

const char* value_of(const char* arg, const char* key) {
  const size_t n = std::strlen(key);
  return std::strncmp(arg, key, n) == 0 ? arg + n : nullptr;
}

int as_int(const char* v) { return static_cast<int>(parse_decimal(v)); }

}  // namespace

KeyboardOptions parse_keyboard_options(int argc, char** argv) {
  KeyboardOptions o;
  if (const char* nb = std::getenv("KEYBOARD_NUMBLOCK")) o.numblock = !std::strcmp(nb, "on") || !std::strcmp(nb, "ON");
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* v = nullptr;
    if (!std::strcmp(a, "-?")) o.usage = true;
    else if (!std::strcmp(a, "-edit")) o.edit = true;
    else if (!std::strcmp(a, "-test")) o.test = true;
    else if (!std::strcmp(a, "-p")) o.pass_once = true;
    else if (!std::strcmp(a, "-num")) o.numeric_only = o.numblock = o.attached = true;
    else if (!std::strcmp(a, "-num=on")) o.numblock = true;
    else if ((v = value_of(a, "-raise="))) o.raise = parse_decimal(v);
    else if ((v = value_of(a, "-window="))) o.window = parse_decimal(v);
    else if ((v = value_of(a, "-ppid="))) o.ppid = parse_decimal(v), o.ppid_given = true;
    else if ((v = value_of(a, "-x="))) o.x = as_int(v);
    else if ((v = value_of(a, "-y="))) o.y = as_int(v);
    else if ((v = value_of(a, "-h="))) o.h = as_int(v);
    else if ((v = value_of(a, "-rsc="))) o.rsc = as_int(v), o.rsc_given = o.attached = true;
    else if ((v = value_of(a, "-tree="))) o.tree = as_int(v), o.tree_given = true;
    else if ((v = value_of(a, "-obj="))) o.obj = as_int(v);
    else if ((v = value_of(a, "-color="))) o.color = parse_decimal(v);
    else if ((v = value_of(a, "-dc_color="))) o.dc_color = parse_decimal(v);
    else if ((v = value_of(a, "-fkt_color="))) o.fkt_color = parse_decimal(v), o.fkt_given = true;
    else if ((v = value_of(a, "-width="))) o.width = v;
    else if ((v = value_of(a, "-height="))) o.height = v;
    else if ((v = value_of(a, "-fonttype="))) o.fonttype = v;
    else if ((v = value_of(a, "-fontheight="))) o.fontheight = v;
    else if ((v = value_of(a, "-ft="))) o.ft = v;
    else if ((v = value_of(a, "-fh="))) o.fh = v;
  }
  // The file argument: anything naming a .kbd that is not an option; layout
  // files may come from Windows-made lists, so '\' counts as '/'.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    for (char& c : a)
      if (c == '\\') c = '/';
    if (a.find(".kbd") != std::string::npos && a[0] != '-') {
      o.file = a;
      o.edit = true;
    }
  }
  return o;
}

const std::vector<std::string>& keyboard_usage_lines() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> l = {
        "QeKeyboard [options] [filename]",
        "\nVersion 7.4.06 Rev 45",
        "\nOptions:",
        "\n-color=[predefined color number]     color of the keyboard",
        "\n-dc_color=[predefined color number]  color of the dead char keys",
        "\n-fkt_color=[predefined color numer]  color of the function keys",
        "\n-edit                                open soft keyboard in edit mode",
        "\n-fonttype=[font type]                \"courier\", \"helvetica\", \"sansserif\"",
        "\n                                     \"serif\", \"times\", \"dereded\"",
        "\n                                     default = \"sansserif\"",
        "\n-fontheight=[font height]            default = 12",
        "\n-num                                 display only the numeric block",
        "\n-width=[width]                       width and height of the keyboard in pixel",
        "\n-height=[height]                     or in percent if terminated by a '%' sign",
        "\n\nEnvironment variables:",
        "\nAll environment variables will be overwritten by the appropriate arguments",
        "\nKEYBOARD_WIDTH=[width]               width and height of the keyboard in pixel",
        "\nKEYBOARD_HEIGHT=[height]             or in percent if terminated by a '%' sign",
        "\nKEYBOARD_FONTTYPE=[font type]        \"courier\", \"helvetica\", \"sansserif\"",
        "\n                                     \"serif\", \"times\", \"dereded\"",
        "\n                                     default = \"sansserif\"",
        "\nKEYBOARD_FONTHEIGHT=[font height]    default = 12",
        "\nKEYBOARD_NUMBLOCK=[on/off]           show/hide numeric block\n",
    };
    return l;
  }();
  return lines;
}

}  // namespace qe
