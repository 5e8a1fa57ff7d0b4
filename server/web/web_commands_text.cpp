// The texts of the display commands and their sending.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "library/core/signals.h"
#include "library/trace/debug_channel.h"
#include "server/core/design_colors.h"
#include "server/core/server.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/objects/lists/list_common.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "web_clients.h"
#include "web_display.h"
#include "web_pending.h"
#include "web_pictures.h"
#include "web_state.h"
#include "websocket.h"

namespace qe {
namespace {

constexpr int kFlagResizeReport = 263;

std::string format(const char* f, auto... v) {
  char b[256];
  const int n = std::snprintf(b, sizeof b, f, v...);
  return std::string(b, n < 0 ? 0 : std::min<size_t>(size_t(n), sizeof b - 1));
}

std::string name_of(const display_event& e, long window, int32_t marker, long number) {
  std::string n = format("W%ld", window);
  if (marker == kNoObject) return n;
  if (e.parent >= 0) n += format("+%05d", int(e.parent));
  return n + format("+%05ld", number);
}

std::string rect_text(const display_event& e) {
  return format("R=\"%d,%d,%d,%d\"", e.x, e.y, e.w, e.h);
}

std::string clip_attribute(const display_event& e) {
  if (e.clip_w <= 0 || e.clip_h <= 0 || test_state_flag(290)) return {};
  return format(" C=\"%d,%d,%d,%d\"", e.clip_x, e.clip_y, e.clip_w, e.clip_h);
}

// P: the picture's place and size when it differs from the area.
std::string picture_attribute(const display_event& e) {
  const picture_info& p = last_picture();
  if (!e.picture || p.id != e.picture || (p.w == e.w && p.h == e.h)) return {};
  return format(" P=\"%ld,%ld,%ld,%ld\"", long(p.x), long(p.y), long(p.w), long(p.h));
}

int32_t window_list_index(long window) {
  const picture_info& p = last_picture();
  for (size_t i = 0; i < p.windows.size(); ++i)
    if (p.windows[i] == window) return int32_t(i);
  return 0;
}

std::string colour_text(int32_t colour) {
  const uint32_t v = palette_entry(colour);
  return format("#%02x%02x%02x", unsigned(v >> 16 & 0xff), unsigned(v >> 8 & 0xff), unsigned(v & 0xff));
}

// The design's background colour and its darker shade; the size of the
// picture when one was taken, else of the display.
std::string background_text(const display_event& e) {
  int32_t light = 0, dark = 0;
  shade_colors(kFaceEntry, &light, &dark);
  const picture_info& p = last_picture();
  const DisplaySize d = display_size();
  const long w = e.picture && p.id == e.picture ? p.w : d.max_x + 1;
  const long h = e.picture && p.id == e.picture ? p.h : d.max_y + 1;
  return format("background\" W=\"%ld\" H=\"%ld\" COLOR=\"", w, h) + colour_text(kFaceEntry) + "\" BCOLOR=\"" +
         colour_text(dark) + format("\" z=\"%lud\"/>", static_cast<unsigned long>(qe_get_ticks()));
}

// An object's P: the picture's place shifted by the box's scroll offset when
// its size differs from the area's (the visible part's of a scrolled box),
// else the scroll offset alone.
std::string object_picture_attribute(const display_event& e, const QeRect* visible) {
  const picture_info& p = last_picture();
  const long ox = visible ? std::max(visible->x, 0) : 0, oy = visible ? std::max(visible->y, 0) : 0;
  const long aw = visible ? visible->w : e.w, ah = visible ? visible->h : e.h;
  if (e.picture && p.id == e.picture && (p.w != aw || p.h != ah))
    return format(" P=\"%ld,%ld,%ld,%ld\"", long(p.x) + ox, long(p.y) + oy, long(p.w), long(p.h));
  if (ox || oy) return format(" P=\"%ld,%ld,%d,%d\"", ox, oy, int(e.w), int(e.h));
  return {};
}

std::string object_text(const display_event& e, const obj_rec* o, const std::string& name) {
  const bool create = e.code == 4 || e.code == 6 || e.code == 7;
  const long low = e.code == 6 || e.code == 14 ? 1 : e.code == 7 || e.code == 15 ? 2 : 0;
  std::string t = format("%s\" N=\"", create ? "create" : "refresh") + name + "\" ";
  t += httpd_geometry(e.x, e.y, e.w, e.h, last_picture().id == e.picture && !last_picture().tiles.empty());
  t += httpd_object_flags(o, low) + format("Z=\"%d\" ", int(e.index)) + clip_attribute(e);
  QeRect visible{};
  const bool scrolled = httpd_scroll_offset(o, &visible);
  t += object_picture_attribute(e, scrolled ? &visible : nullptr);
  if (scrolled) t += format(" CA=\"%ld,%ld,%ld,%ld\"", long(visible.x), long(visible.y), long(visible.w), long(visible.h));
  return t + "/>";
}

std::string scroll_text() {
  const long* k = web_scroll().kept;
  return format(" S=\"%ld,%ld,%ld,%ld,%ld,%ld\"", k[0], k[1], k[2], k[3], k[4], k[5]);
}

// The fragment's kind: an edit template's owner, a list brought to its
// current entry, a list being filled (state flag 139), or plain.
long fragment_flag(const display_event& e, const obj_rec* o) {
  if (e.template_owner && !test_state_flag(308)) return 2097184;
  if (web_state().list_to_current && o && o->typ == QE_L_BOX && !(o->handle & 0x400)) {
    const list_rec* l = list_of(const_cast<obj_rec*>(o));
    if (l && l->edit_tree) return 4194336;
  }
  return test_state_flag(139) ? 524320 : 32;
}

std::string kind_text(const display_event& e, const obj_rec* o, long window, int32_t marker, long number) {
  const std::string n = name_of(e, window, marker, number);
  switch (e.code) {
    case 1:
      return format("create\" N=\"W%ld\" ", window) + httpd_geometry(e.x, e.y, e.w, e.h, false) + picture_attribute(e) +
             format(" Z=\"%ld\" ", long(window_list_index(window))) + httpd_object_flags(o, 0) + clip_attribute(e) +
             format(" z=\"%lud\" />", static_cast<unsigned long>(qe_get_ticks()));
    case 4: case 6: case 7: case 12: case 14: case 15:
      return object_text(e, o, n);
    case 9: case 10: {
      std::string t = "refresh\" N=\"" + n + "\" " + rect_text(e) + format(" Z=\"%d\"", int(e.index));
      t += e.code == 10 ? " F=\"1\"" : e.from_resize || test_state_flag(kFlagResizeReport) ? " F=\"128\"" : clip_attribute(e);
      return t + picture_attribute(e) + "/>";
    }
    case 37: case 38: {
      const bool box = o && o->typ == QE_G_BOX && o->elements != 0;
      const bool tiles = e.picture && last_picture().id == e.picture && !last_picture().tiles.empty();
      std::string t = "refresh\" N=\"" + n + "\" " + httpd_geometry(e.x, e.y, e.w, e.h, tiles);
      if (web_scroll().on) t += scroll_text() + format(" w=\"%ld\"", web_scroll().wait);
      if (e.code == 37) return t + (box ? " F=\"290\" />" : " F=\"34\" />");
      return t + (box ? " F=\"289\" />" : " F=\"33\" />");
    }
    case 39:
      if (e.fragment_of_other)
        return "refresh\" N=\"" + n + "\" " + httpd_geometry(e.x, e.y, e.w, e.h, last_picture().id == e.picture &&
                                                                 !last_picture().tiles.empty()) +
               httpd_object_flags(o, 32) + "\"/>";
      return "refresh\" N=\"" + n + "\" " +
             format("R=\"%ld,%ld,%ld,%ld\" F=\"%ld\"", long(e.x), long(e.y), long(e.w), long(e.h),
                    fragment_flag(e, o)) +
             (web_scroll().on ? scroll_text() : std::string()) + " />";
    case 16: case 18: return "delete\" N=\"" + n + "\"/>";
    case 20: case 22: case 23: return "move\" N=\"" + n + format("\" L=\"%d\" T=\"%d\"/>", e.x, e.y);
    case 24: return "movem\" N=\"" + n + format("\" L=\"%d\" T=\"%d\"/>", e.x, e.y);
    case 21: return "size\" N=\"" + n + "\" " + rect_text(e) + "/>";
    case 27:
      if (e.picture) return format("cursor\" form=\"%d\" ", int(e.index)) + rect_text(e) + "/>";
      return format("cursor\" form=\"%d\"/>", int(e.index));
    case 28: return "stack\" N=\"" + n + format("\" Z=\"%d\"/>", int(e.index));
    case 29: return background_text(e);
    case 30: return "debug\"/>";
    case 33: return "cursor\" N=\"" + n + format("\" form=\"%ld\" ", number) + rect_text(e) + "/>";
    case 41: return "ping\"/>";
    case 42: return "E0\"/>";
    case 43: return "E1\"/>";
    case 44: return "E2\"/>";
    case 49: return "E3\"/>";
    case 50: return "E4\"/>";
    case 48: return "E5\"/>";
    case 45: return "keyboard\" init=\"" + std::string(e.argument ? reinterpret_cast<const char*>(e.argument) : "") + "\"/>";
    case 46: return "edit\" N=\"" + n + "\" " + rect_text(e);
    case 47: return "V\"/>";
    case 51: return format("S%d=\"%ld\"", int(e.picture), long(e.argument));
    default: return {};
  }
}

// Y and X replace the text's last two characters ("/>").
void append_lists(std::string& t) {
  if (!picture_row_list().empty() && t.size() >= 2) t.resize(t.size() - 2), t += " Y=\"" + picture_row_list() + "\"/>";
  if (!picture_column_list().empty() && t.size() >= 2) t.resize(t.size() - 2), t += " X=\"" + picture_column_list() + "\"/>";
  picture_row_list().clear();
  picture_column_list().clear();
}

}  // namespace

long& display_command_number() {
  static long number = 1;
  return number;
}

std::string httpd_geometry(long x, long y, long w, long h, bool tiles) {
  if (!tiles) return format("R=\"%ld,%ld,%ld,%ld\" ", x, y, w, h);
  const picture_info& p = last_picture();
  // The text grows with the tiles: a large box is not cut short.
  std::string t = format("W=\"%ld\" H=\"%ld\" FI=\"", long(p.w), long(p.h));
  for (size_t i = 0; i < p.tiles.size(); ++i) {
    const picture_tile& r = p.tiles[i];
    if (i) t += ",";
    t += format("%ld,%ld,%ld,%ld,%ld,%ld", long(r.x), long(r.y), long(r.w), long(r.h), long(r.px), long(r.py));
  }
  return t + "\" ";
}

long httpd_send_command(const display_event& e, const obj_rec* object, long window, int32_t marker, long number,
                        std::string* text) {
  WebState& w = web_state();
  // Windows above a new one are restacked first.
  if (e.code == 1 && e.picture && !w.client_init) {
    const picture_info& p = last_picture();
    const int32_t at = window_list_index(window);
    for (size_t i = size_t(at) + 1; i < p.windows.size(); ++i) {
      display_event s = e;
      s.code = 28;
      s.index = int16_t(i);
      s.parent = -1;
      std::string ignored;
      httpd_send_command(s, nullptr, p.windows[i], kNoObject, 0, &ignored);
    }
  }
  std::string t = format("<cmd=\"%ld\" A=\"", display_command_number());
  const std::string body = kind_text(e, object, window, marker, number);
  if (!body.empty()) {
    t += body;
    if (e.picture) append_lists(t);
  } else {
    t.clear();
  }
  if (server_state().draw_proto) {
    if (t.empty()) qe_dll_printf("Action = %ld\n", long(e.code));
    else qe_dll_printf("%s\n", t.c_str());
  }
  if (!t.empty() && !web_clients().empty()) {
    if (w.client_init || e.code == 47 || e.code == 51) {
      ws_send_frame(kWsText, t.data(), t.size());
    } else {
      const int32_t command = int32_t(display_command_number());
      if (e.picture) httpd_pending_slot(command);
      std::vector<int> ready;
      for (const WebClient& c : web_clients())
        if (c.ready) ready.push_back(c.fd);
      for (int fd : ready) {
        WebClient* c = find_web_client(fd);
        if (!c) continue;
        c->last_activity = qe_get_ticks();
        current_connection() = fd;
        // Looked up each time: a browser that fails a send closes, which empties the table.
        std::vector<pending_command>& pending = pending_commands();
        if (e.picture && !pending.empty() && pending.back().number == command)
          pending.back().owing |= client_slot_bit(fd);
        ws_send_frame(kWsText, t.data(), t.size());
      }
      current_connection() = -1;
      // Owed by nobody (no browser ready): nothing to wait for.
      std::vector<pending_command>& pending = pending_commands();
      if (e.picture && !pending.empty() && pending.back().number == command && pending.back().owing == 0)
        httpd_ack_command(command, 0);
    }
  }
  ++display_command_number();
  if (text) *text = t;
  return long(t.size());
}

}  // namespace qe
