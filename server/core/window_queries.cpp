#include "server/core/window_queries.h"

#include <cstdio>
#include <string>

#include "server/core/api_area_server.h"
#include "server/core/server_proto.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/objects/area_rec.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/render/registers/register_layout.h"

namespace qe {
namespace {

constexpr uint32_t kAttrHidden = 0x800;
constexpr int kFlagNoDrawing = 40;
constexpr int32_t kObjectEvents = 0x10;
constexpr int kMaxRegisterDepth = 16;

const obj_rec* register_named(const obj_rec* from, int32_t number) {
  for (const obj_rec* o = from - 1; o->typ != QE_FIRSTOBJECT; --o)
    if (o->typ == QE_REGISTER && o->name == number) return o;
  return nullptr;
}

bool same_page(const obj_rec* a, const obj_rec* b) {
  return a->refer_to_obj == b->refer_to_obj && a->refer_to_nr == b->refer_to_nr;
}

std::string narrow(const char16_t* s, size_t max) {
  std::string out;
  for (size_t i = 0; i < max && s[i]; ++i) out += s[i] < 128 ? char(s[i]) : '?';
  return out;
}

}  // namespace

const obj_rec* obj_if_shown(const obj_rec* obj) {
  if (!obj || (obj->attr & kAttrHidden) || test_state_flag(kFlagNoDrawing)) return nullptr;
  return obj;
}

int32_t clip_to_register_page(obj_rec* tree, obj_rec* obj, QeRect* out) {
  if (!tree || !obj || !out) return 0;
  QeRect clip{0, 1 - tree->height, tree->width, tree->height};
  int32_t restrictions = 0;
  const obj_rec* on = obj;
  for (int depth = 0; on->refer_to_obj != -1 && depth < kMaxRegisterDepth; ++depth) {
    const obj_rec* reg = register_named(on, on->refer_to_obj);
    if (!reg) return 1;
    QeRect page{};
    layout_register(reg, &page);
    if (!intersect_rects(clip, page, &clip)) return 0;
    on = reg;
  }
  const QeRect own{obj->x, obj->y, obj->width, obj->height};
  QeRect visible{};
  if (!intersect_rects(clip, own, &visible)) return 0;
  if (visible.w != own.w || visible.h != own.h) ++restrictions;
  QeRect result = visible;
  for (const obj_rec* o = obj + 1; o->typ != QE_END_OF_TREE; ++o) {
    if (!same_page(o, obj)) continue;
    const QeRect later{o->x, o->y, o->width, o->height};
    const int code = rects_overlap(later, visible);
    if (code == 2) return 0;
    if (code == 0) continue;
    if (++restrictions == 1) (void)intersect_rects(later, visible, &result);
  }
  if (restrictions > 1) result = visible;
  *out = {result.x + tree->x, result.y + tree->y + tree->height, result.w, result.h};
  if (restrictions == 0) return 2;
  return restrictions == 1 ? 1 : 3;
}

int32_t calc_window_areas_tmp(obj_rec* tree, area_rec* areas) {
  area_rec temporary{};
  return calc_window_areas(tree, areas ? areas : &temporary);
}

int32_t proto_obj_event(const char* format, const obj_rec* obj, int32_t value) {
  const task_entry* e0 = server_area().entry(0);
  if (!format || !server_protocol_on() || !e0 || !(e0->proto_mask & kObjectEvents)) return 0;
  char line[400];
  std::snprintf(line, sizeof line, format, long(value));
  std::string text = line;
  const window_rec* w = obj ? find_window_of_obj(obj) : nullptr;
  if (obj && value == 1) {
    std::snprintf(line, sizeof line, ", IconID=%ld", long(obj->name));
    text += line;
  } else if (w && w->task > 0) {
    const task_entry* t = server_area().entry(w->task);
    const rsc_rec* r = rsc_slot(w->resource);
    text += ", Task=\"" + (t ? narrow(t->name, 128) : std::string());
    std::snprintf(line, sizeof line, "\", RSC=\"%s\", Window=%d", r && r->name ? r->name : "", int(w->tree_number));
    text += line;
    if (obj->typ != QE_FIRSTOBJECT) {
      std::snprintf(line, sizeof line, ", Object=%d", int(obj->name));
      text += line;
    }
  }
  write_protocol_line(text.c_str());
  return 1;
}

}  // namespace qe
