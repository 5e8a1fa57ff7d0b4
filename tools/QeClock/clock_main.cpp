// QeClock: the date-and-time window, or with -t the analog clock.
#include <cstring>

#include "library/Sarvint9.h"
#include "library/core/entry/entry.h"
#include "library/objects/object_desc.h"
#include "tools/QeClock/clock_app.h"

namespace {

void print_usage() {
  qe_dll_printf("\n\nQeClock [opts]");
  qe_dll_printf("\nmaker        the Sarvint9 project");
  qe_dll_printf("\n             graphics server for operator panels");
  qe_dll_printf("\nversion      %s", qe_get_version_string());
  qe_dll_printf("\ndate         %s\n", qe_get_version_date());
  qe_dll_printf("\nfunction     show time and date");
  qe_dll_printf("\n-font=<size> font size\n");
}

}  // namespace

int program_main(int argc, char** argv) {
  static char name[] = "QeClock";
  argv[0] = name;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-?") == 0) {
      print_usage();
      return 0;
    }
  if (qe_init_appl(argc, argv) < 0) return 1;
  qe::clock::ClockState* s = clock_setup(argc, argv);
  const qe::clock::ClockMode mode = qe::clock::clock_mode();
  int width = 0, height = 0;
  qe_get_screen_size(&width, &height);
  if (width > 0 && width <= 320) {
    qe::Object d{};
    if (qe_get_obj_desc(mode.tree, -1, &d) >= 0) {
      if (mode.tree == 0) {
        d.width = width;
        d.height = width == 240 ? 150 : 180;
      } else {
        d.width = d.width * 3 / 4;
        d.height = d.height * 3 / 4;
      }
      qe_set_obj_desc(mode.tree, -1, &d);
    }
  }
  s->window = qe_form_draw(mode.tree);
  if (mode.tree == 0) clock_show_month(s, s->year, s->month, s->day);
  qe_event();
  return 0;
}
