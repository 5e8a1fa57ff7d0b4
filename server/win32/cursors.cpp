#include "server/win32/cursors.h"

#include <bitset>
#include <cstring>
#include <optional>
#include <vector>

#include "library/trace/debug_channel.h"
#include "server/core/api_area_server.h"
#include "server/core/command_table.h"
#include "server/core/handlers.h"
#include "server/core/memory.h"
#include "server/core/pointer_hover.h"
#include "server/core/pointer_input.h"
#include "server/forms/standin_form_open.h"
#include "server/objects/lookup.h"
#include "server/render/pictures/icon_convert.h"
#include "server/render/server_palette.h"
#include "server/web/web_display.h"
#include "server/win32/display_open.h"
#include "server/win32/window_icons.h"
#include "server/win32/window_proc.h"
#include "server/win32/windows.h"

namespace qe {
namespace {

using platform::StandardCursor;

constexpr int32_t kSide = platform::kCursorSide;
constexpr size_t kImageBytes = 766, kPixelsAt = 126, kMaskAt = 638;
constexpr int32_t kGrowth = 16;
constexpr int kSmCxCursor = 13, kSmCyCursor = 14;
constexpr int kFlagModeSwitch = 129;  // switched by modes 1024 and 1025 only
constexpr int32_t kTouchMode = 2;
constexpr int32_t kMaxTaskBits = 256;
constexpr int32_t kDesignCursor = 20;

struct CursorState {
  std::array<intptr_t, kCursorSlots> slots{};
  std::vector<CursorRecord> records;
  int32_t current = -1;
  // What set_cursor_shape showed last and on which server window, so that a
  // repeat costs nothing.
  int32_t last_number = -1;
  int32_t last_window = -1;
  int32_t mode = 0;
  std::bitset<kMaxTaskBits> busy;
};

CursorState& state() {
  static CursorState s;
  return s;
}

platform::Display* display() { return screen_state().display.get(); }

std::optional<StandardCursor> standard_shape(int32_t n) {
  switch (n) {
    case 0: return StandardCursor::Arrow;
    case 1: return StandardCursor::Cross;
    case 2: return StandardCursor::Hand;
    case 3: return StandardCursor::Wait;
    case 4: return StandardCursor::IBeam;
    case 5: case 6: return StandardCursor::SizeAll;
    case 7: case 14: case 16: return StandardCursor::SizeWE;
    case 8: case 13: case 15: return StandardCursor::SizeNS;
    case 9: case 11: return StandardCursor::SizeNWSE;
    case 10: case 12: return StandardCursor::SizeNESW;
    case 17: return StandardCursor::Help;
    case 19: return StandardCursor::No;
    default: return std::nullopt;
  }
}

// What stands in for a made cursor on displays whose cursors are not 32 x 32.
StandardCursor replacement_shape(int32_t n) {
  switch (n) {
    case 1: case 5: return StandardCursor::Cross;
    case 3: return StandardCursor::Wait;
    case 4: return StandardCursor::IBeam;
    case 9: case 11: return StandardCursor::SizeNWSE;
    case 10: case 12: return StandardCursor::SizeNESW;
    case 13: case 15: return StandardCursor::SizeNS;
    case 14: case 16: return StandardCursor::SizeWE;
    case 19: return StandardCursor::Icon;
    default: return StandardCursor::Arrow;
  }
}

bool in_slots(int32_t n) { return n >= 0 && n < kCursorSlots; }

bool user_number_taken(int32_t n) {
  const CursorState& s = state();
  return n >= kBuiltinCursors && n < int32_t(s.records.size()) && s.records[size_t(n)].owner != 0;
}

constexpr uint32_t kClear = 0, kBlack = 0xff000000u, kWhite = 0xffffffffu;

// The image's pixels as cursor words, top row first (the image is bottom-up);
// true when some pixel is neither black nor white.
bool cursor_words(const uint8_t* image, std::vector<uint32_t>& out) {
  out.assign(size_t(kSide * kSide), kClear);
  if (!image) return false;
  const uint8_t* pixels = image + kPixelsAt;
  const uint8_t* mask = image + kMaskAt;
  const bool low_depth = screen_state().planes * screen_state().bits < 5;
  bool colour = false;
  for (int32_t i = 0; i < kSide * kSide; ++i) {
    if (mask[i / 8] >> (i % 8) & 1) continue;
    const int32_t c = (pixels[i / 2] >> ((i & 1) ? 0 : 4)) & 15;
    uint32_t& word = out[size_t((kSide - 1 - i / kSide) * kSide + i % kSide)];
    if (c == 15 || c == 0 || low_depth) {
      word = (c == 15 || (c != 0 && (c & 8))) ? kWhite : kBlack;
    } else {
      colour = true;
      uint8_t bgra[4] = {};
      icon_pixel_rgba(icon_color_map()[size_t(c)], i / kSide, i % kSide, bgra);
      word = 0xff000000u | uint32_t(bgra[2]) << 16 | uint32_t(bgra[1]) << 8 | bgra[0];
    }
  }
  return colour;
}

// The design's drag cursor in colour: moved 4 left and 2 up over a half-dark
// shadow of itself where it was.
void add_shadow(std::vector<uint32_t>& words) {
  std::vector<uint32_t> out(words.size(), kClear);
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) {
      if (words[size_t(y * kSide + x)] == kClear) continue;
      out[size_t(y * kSide + x)] = 0x80000000u;
    }
  for (int32_t y = 2; y < kSide; ++y)
    for (int32_t x = 4; x < kSide; ++x)
      if (uint32_t w = words[size_t(y * kSide + x)]; w != kClear) out[size_t((y - 2) * kSide + x - 4)] = w;
  words = std::move(out);
}

platform::CursorId make_cursor(const std::vector<uint32_t>& words, platform::Point hot) {
  auto surface = platform::Surface::create(platform::PixelFormat::Argb8888Premul, {kSide, kSide});
  if (!surface) return platform::kNoCursor;
  for (int32_t y = 0; y < kSide; ++y)
    std::memcpy(surface->row(y), &words[size_t(y * kSide)], size_t(kSide) * 4);
  return display()->cursor_create(*surface, hot);
}

void free_record(int32_t n) {
  CursorRecord& r = state().records[size_t(n)];
  for (void*& block : r.blocks) {
    (void)mem_free(block);
    block = nullptr;
  }
  r.owner = 0;
  r.hot_x = r.hot_y = r.width = r.height = 0;
}

// Frees user number n: the arrow first when it shows.
void free_user_cursor(int32_t n) {
  if (state().current == n) (void)set_cursor_form(0);
  destroy_cursor(n);
  free_record(n);
}

// The first free user number, a new one when none is; -1 when every number
// a slot can hold is taken.
int32_t take_user_number() {
  std::vector<CursorRecord>& records = state().records;
  for (int32_t n = kBuiltinCursors; n < int32_t(records.size()); ++n)
    if (records[size_t(n)].owner == 0) return n;
  if (int32_t(records.size()) >= kCursorSlots) return -1;
  if (records.size() == records.capacity()) records.reserve(records.size() + kGrowth);
  records.emplace_back();
  return int32_t(records.size()) - 1;
}

void write_task_cursor_byte(int32_t n) {
  task_entry* e = server_area().attached() ? server_area().entry(0) : nullptr;
  // Byte 348 of the server's own entry is the server's: it keeps the shape number.
  if (e && int8_t(e->reserved_348) != int8_t(n)) e->reserved_348 = uint8_t(int8_t(n));
}

}  // namespace

std::array<intptr_t, kCursorSlots>& cursor_slots() { return state().slots; }
int32_t& current_cursor() { return state().current; }
int32_t cursor_count() { return int32_t(state().records.size()); }
int32_t cursor_mode() { return state().mode; }

CursorRecord* cursor_record(int32_t n) {
  auto& records = state().records;
  return n >= 0 && n < int32_t(records.size()) ? &records[size_t(n)] : nullptr;
}

bool cursor_task_busy(int32_t task) { return task >= 0 && task < kMaxTaskBits && state().busy[size_t(task)]; }

void open_cursor_table() {
  CursorState& s = state();
  s.slots.fill(0);
  for (int32_t n = 0; n < int32_t(s.records.size()); ++n) free_record(n);
  s.records.clear();
  s.records.reserve(size_t((kBuiltinCursors + kGrowth) / kGrowth * kGrowth));
  s.records.resize(size_t(kBuiltinCursors));
  s.last_number = s.last_window = -1;
}

void close_cursor_table() {
  CursorState& s = state();
  for (int32_t n = 0; n < kCursorSlots; ++n) destroy_cursor(n);
  for (int32_t n = 0; n < int32_t(s.records.size()); ++n) free_record(n);
  s.records.resize(std::min(s.records.size(), size_t(kBuiltinCursors)));
  s.current = -1;
  s.last_number = s.last_window = -1;
  s.busy.reset();
}

platform::CursorId create_cursor(int32_t n, const uint8_t* image, int32_t hot_x, int32_t hot_y) {
  // The browsers hear of the design's cursor before it is rebuilt.
  if (n == kDesignCursor) (void)httpd_msg(n, 33, (intptr_t(hot_y) & 0xFFFF) << 16 | (hot_x & 0xFFFF));
  platform::Display* d = display();
  if (!d) return platform::kNoCursor;
  if (d->system_metric(kSmCxCursor) != kSide || d->system_metric(kSmCyCursor) != kSide)
    return d->cursor_standard(replacement_shape(n));
  std::vector<uint32_t> words;
  const bool colour = cursor_words(image, words);
  platform::Point hot = hot_x == -1 && hot_y == -1 ? platform::Point{16, 16} : platform::Point{hot_x, kSide - 1 - hot_y};
  if (n == kDesignCursor && colour) {
    add_shadow(words);
    hot.x -= 4, hot.y -= 2;
  }
  if (n != -1) destroy_cursor(n);
  platform::CursorId id = platform::kNoCursor;
  if (colour && n != kDesignCursor)
    id = make_icon_from_image(image + kPixelsAt, image + kMaskAt, screen_state().planes * screen_state().bits, hot.x, hot.y);
  else
    id = make_cursor(words, hot);
  if (in_slots(n)) state().slots[size_t(n)] = intptr_t(id);
  if (CursorRecord* r = cursor_record(n); r && id != platform::kNoCursor) {
    r->hot_x = hot.x, r->hot_y = kSide - 1 - hot.y;
    r->width = r->height = kSide;
  }
  return id;
}

const CursorRecord* cursor_picture(int32_t n, std::vector<uint32_t>& words) {
  const CursorRecord* r = cursor_record(n);
  if (n < kBuiltinCursors || !r || r->owner == 0 || !r->blocks[0] || r->width <= 0) return nullptr;
  (void)cursor_words(static_cast<const uint8_t*>(r->blocks[0]), words);
  return r;
}

void destroy_cursor(int32_t n) {
  if (!in_slots(n)) return;
  intptr_t& slot = state().slots[size_t(n)];
  if (!slot) return;
  platform::Display* d = display();
  if (!d || !d->cursor_destroy(platform::CursorId(slot)))
    qe_dll_printf("DestroyCursor(0x%x) failed, %s\n", unsigned(slot), "Invalid cursor handle.");
  slot = 0;
  // A slot that shows is shown again when set next.
  if (state().last_number == n) state().last_number = -1;
}

int32_t set_cursor_shape(int32_t n) {
  if (size_loop_running()) return -1;
  CursorState& s = state();
  platform::Display* d = display();
  if (!d) return 0;
  const int32_t window = window_records().records[0].window;
  if (n == s.last_number && window == s.last_window) return 0;
  platform::CursorId id = platform::kNoCursor;
  if (const auto shape = standard_shape(n)) id = d->cursor_standard(*shape);
  else if (in_slots(n) && s.slots[size_t(n)]) id = platform::CursorId(s.slots[size_t(n)]);
  else id = d->cursor_standard(StandardCursor::Arrow);
  (void)d->set_cursor(id);
  s.last_number = n, s.last_window = window;
  return 0;
}

int32_t set_cursor_form(int32_t number) {
  // Tests that record calls see every shape asked for, shown or not.
  note_form_open_call("set_cursor_form", {number});
  CursorState& s = state();
  if (window_proc_state().popup_capture) number = 0;
  if (number == -1) number = 0;
  if (number < 0 || number >= int32_t(s.records.size())) return -1;
  if (number >= kBuiltinCursors && !user_number_taken(number)) return -1;
  if (number == s.current) return 0;
  write_task_cursor_byte(number);
  const int32_t result = set_cursor_shape(number);
  if (result == 0) {
    s.current = number;
    (void)httpd_msg(number, 27, 0);
  }
  return result;
}

int32_t alloc_cursor(int32_t task, int32_t n, const uint8_t* image, int32_t hot_x, int32_t hot_y) {
  CursorState& s = state();
  if (n == -1) {
    if (!image) return -1;
    n = take_user_number();
    if (n < 0) return -1;
    CursorRecord& r = s.records[size_t(n)];
    r.owner = task > 0 ? task : -1;
    r.blocks[0] = mem_alloc(long(kImageBytes));
    if (r.blocks[0]) std::memcpy(r.blocks[0], image, kImageBytes);
    if (create_cursor(n, image, hot_x, hot_y) == platform::kNoCursor) {
      free_record(n);
      return -1;
    }
    return n;
  }
  const bool user = user_number_taken(n);
  if (!(user || (n >= 0 && n < kBuiltinCursors && image))) return -1;
  if (!image) {
    free_user_cursor(n);
    process_hover();
    return n;
  }
  (void)create_cursor(n, image, hot_x, hot_y);
  if (n == s.current) {
    (void)set_cursor_form(n == 0 ? 1 : 0);
    s.current = -1;
    (void)set_cursor_form(n);
  }
  return n;
}

int32_t set_cursor_mode(int32_t task, int32_t mode) {
  CursorState& s = state();
  const bool known = task >= 0 && task < kMaxTaskBits;
  switch (mode) {
    case 0:
      s.mode = 1;
      if (known) s.busy.reset(size_t(task));
      return 0;
    case 1: {
      s.mode = 0;
      if (known) s.busy.reset(size_t(task));
      if (pointer_mode() == kTouchMode) {
        (void)set_cursor_form(0);
        return 1;
      }
      PointerState& p = pointer_state();
      const int32_t saved = p.mode;
      p.mode = 1;
      process_hover();
      p.mode = saved;
      return 1;
    }
    case 2:
    case 5:
      if (known) s.busy.set(size_t(task));
      (void)set_cursor_form(kWaitCursor);
      s.mode = 2;
      return mode;
    case 1024: clear_state_flag(kFlagModeSwitch); return -1;
    case 1025: set_state_flag(kFlagModeSwitch); return -1;
    default: return -1;
  }
}

void free_task_cursors(int32_t task) {
  if (task <= 0) return;
  for (int32_t n = kBuiltinCursors; n < cursor_count(); ++n)
    if (state().records[size_t(n)].owner == task) free_user_cursor(n);
  if (task < kMaxTaskBits) state().busy.reset(size_t(task));
}

}  // namespace qe

namespace qe::handlers {

int32_t set_cursor_form(Call& call) { return qe::set_cursor_form(call.arg[0]); }

int32_t alloc_cursor(Call& call) {
  const uint8_t* image = nullptr;
  if (call.arg[1] != 0) {
    // The image must lie wholly inside the client's own module.
    image = static_cast<const uint8_t*>(call.resolve(call.arg[1], kImageBytes));
    if (!image) return -1;
  }
  return qe::alloc_cursor(call.task, call.arg[0], image, call.arg[2], call.arg[3]);
}

int32_t set_cursor_mode(Call& call) { return qe::set_cursor_mode(call.task, call.arg[0]); }

}  // namespace qe::handlers
