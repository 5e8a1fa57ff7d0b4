// Stand-ins until pointing at forms and the icon layout exist. The desktop
// task is the live "ZuDiveriz".
#include "server/core/standin_pointing.h"

#include <algorithm>
#include <string_view>

#include "server/core/api_area_server.h"

namespace qe {

uint32_t& pointer_button_word() {
  static uint32_t word = 0;
  return word;
}

int32_t find_desktop_task() {
  const ServerArea& a = server_area();
  if (!a.attached()) return -1;
  static constexpr std::u16string_view kDesktop = u"ZuDiveriz";
  for (int32_t t = 1; t < a.tasks(); ++t) {
    const task_entry* e = a.entry(t);
    if (!e || e->pid == -1) continue;
    const size_t n = std::find(e->name, e->name + 128, u'\0') - e->name;
    if (std::u16string_view(e->name, n) == kDesktop) return t;
  }
  return -1;
}
bool is_taskbar_obj(const obj_rec*) { return false; }
int32_t icon_bottom_margin() { return 0; }

}  // namespace qe
