// The client commands of the font cache: load_font, _qe_free_font and
// get_font_size.
#include <algorithm>
#include <cstring>
#include <string>

#include "library/core/heap.h"
#include "server/core/handlers.h"
#include "server/core/tasks.h"
#include "server/objects/client_args.h"
#include "server/text/font_cache.h"
#include "server/text/text_output.h"
#include "server/win32/text_metrics.h"

namespace qe {
namespace {

// The zero-terminated UTF-16 text at a client address, resolved only inside the
// task's own module; false when it is no such address or not terminated there.
bool client_wide_text(const Call& c, int32_t address, std::u16string* out) {
  if (!_qe_addr_check(address)) return false;
  const size_t room = client_room(c, address);
  if (room < 2) return false;
  const auto* p = static_cast<const unsigned char*>(c.resolve(address, room));
  if (!p) return false;
  out->clear();
  for (size_t i = 0; i + 1 < room; i += 2) {
    const char16_t unit = static_cast<char16_t>(p[i] | p[i + 1] << 8);
    if (!unit) return true;
    out->push_back(unit);
  }
  return false;
}

// The reply room of an output pointer; null for no pointer or one outside the
// task's module.
void* reply_place(const Call& c, int32_t address, size_t len) {
  if (!address || !_qe_addr_check(address)) return nullptr;
  return c.resolve(address, len);
}

}  // namespace

int32_t get_font_size(int height, int32_t type, int32_t* char_width, int32_t* line_height, font_metrics* record) {
  if (type == -1) return -1;
  // A load-font key without its style bits; larger ids are families and rows.
  if (type >= 136 && type <= 255) type &= 0xf8;
  const FontState before = font_state();
  int32_t width = 0;
  const int32_t r = get_font_metrics(std::max(8, height), type, &width, line_height, record);
  if (char_width) *char_width = width;
  if (r == 0 && record)
    record->widths[kFontMetricsTabWidth] = static_cast<uint8_t>(std::clamp(width * text_tab_factor, 0, 255));
  restore_font_state(before);
  return r;
}

namespace handlers {

int32_t load_font(Call& c) {
  std::u16string name;
  if (!client_wide_text(c, c.arg[0], &name)) return -1;
  return qe::load_font(name.c_str(), c.arg[1], c.arg[2]);
}

int32_t _qe_free_font(Call& c) { return free_font_key(current_task(), c.arg[0]); }

int32_t get_font_size(Call& c) {
  font_metrics record{};
  int32_t width = 0, height = 0;
  const bool with_record = c.arg[4] != 0;
  const int32_t r = qe::get_font_size(c.arg[0], c.arg[1], &width, &height, with_record ? &record : nullptr);
  if (r < 0) return r;
  void* width_at = reply_place(c, c.arg[2], sizeof width);
  void* height_at = reply_place(c, c.arg[3], sizeof height);
  if (width_at) std::memcpy(width_at, &width, sizeof width);
  if (height_at) std::memcpy(height_at, &height, sizeof height);
  if (with_record && width_at && height_at)
    if (void* at = reply_place(c, c.arg[4], sizeof record)) std::memcpy(at, &record, sizeof record);
  return r;
}

}  // namespace handlers
}  // namespace qe
