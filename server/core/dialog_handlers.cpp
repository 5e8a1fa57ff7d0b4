// Commands 99, 160, 164 and 184: dialogue texts and message boxes for clients.
// Texts arrive in bulk; results and out values go back through the task's own
// module only.
#include <cstring>
#include <string>

#include "server/core/dialog_box.h"
#include "server/core/dialog_commands.h"
#include "server/core/dialog_text.h"
#include "server/core/handlers.h"
#include "library/transport/api_area.h"
#include "server/objects/task_registration.h"

namespace qe {
namespace {

constexpr int32_t kCaptionUnits = 256;

// The text of the request's bulk phase; false when a chunk did not come.
bool receive_text(std::u16string* text) {
  return receive_chunked_phase(true, [&](const uint8_t* chunk, int32_t items, size_t room) {
    if (items < 0 || size_t(items) * 2 > room) return false;
    const size_t at = text->size();
    text->resize(at + size_t(items));
    std::memcpy(text->data() + at, chunk, size_t(items) * 2);
    return true;
  });
}

// A 16-bit text the client placed in its module; empty when there is none.
std::u16string module_text(const Call& c, int32_t address) {
  std::u16string s;
  if (address == 0) return s;
  for (int32_t k = 0; k < kCaptionUnits; ++k) {
    const auto* p = static_cast<const char16_t*>(c.resolve(int64_t(address) + 2 * k, 2));
    if (!p || !*p) break;
    s += *p;
  }
  return s;
}

bool live_task(int32_t task) {
  const task_entry* t = qe_get_task_table();
  return t && task > 0 && task < qe_get_max_tasks() && t[task].name[0] != 0;
}

}  // namespace

namespace handlers {

int32_t set_dialog_text(Call& c) {
  std::u16string text;
  if (!receive_text(&text)) return -1;
  return qe::set_dialog_text(c.arg[0], c.arg[1], text.c_str());
}

int32_t get_dialog_info(Call& c) {
  const int32_t size = c.arg[3];
  auto* buffer = size > 0 ? static_cast<char16_t*>(c.resolve(c.arg[2], size_t(size) * 2)) : nullptr;
  DialogInfo info;
  const int32_t r = qe::get_dialog_info(c.arg[0], c.arg[1], buffer, buffer ? size : 0, &info, c.task);
  // Out values only to addresses of the task's own module.
  (void)c.reply(c.arg[4], info.position);
  for (int i = 0; i < 3; ++i) (void)c.reply(c.arg[5 + i], info.buttons[i]);
  (void)c.reply(c.arg[8], info.color);
  return r;
}

int32_t calculate_dialogbox(Call& c) {
  std::u16string text;
  if (!receive_text(&text)) return -1;
  auto* layout = static_cast<int32_t*>(c.resolve(c.arg[3], kDialogLayoutWords * sizeof(int32_t)));
  int32_t words[kDialogLayoutWords];
  (void)qe::calculate_dialogbox(text.empty() ? nullptr : text.c_str(), c.arg[1], c.arg[2], words, c.arg[4],
                                c.arg[5]);
  if (layout) std::memcpy(layout, words, sizeof words);
  return 0;
}

int32_t draw_dialogbox(Call& c) {
  const std::u16string caption = module_text(c, c.arg[5]);
  std::u16string text;
  if (!receive_text(&text)) return -1;
  // The box belongs to the task named, when that is a live task; else to the asking one.
  const int32_t owner = live_task(c.arg[6]) ? c.arg[6] : c.task;
  // The bulk transfer took slots 7 and 8: no line limit travels.
  return qe::draw_dialogbox(text.c_str(), c.arg[1], c.arg[2], c.arg[3], c.arg[4], caption.c_str(), owner, 0,
                            c.arg[9]);
}

}  // namespace handlers
}  // namespace qe
