// Knobs the browser moves itself: a slider or register tells the new place
// of its knob instead of sending a picture of the whole object.
#include <cstdio>

#include "server/core/server.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/render/object_pictures.h"
#include "server/render/shadow_displays.h"
#include "web_display.h"
#include "web_state.h"

namespace qe {
namespace {

int32_t current_entry(const obj_rec* o) {
  const RscGlobals& g = rsc();
  if (o->structur < 0 || o->structur >= g.state_desc_count || !g.state_descs) return 0;
  return g.state_descs[o->structur].current;
}

void proto(const char* text) {
  if (server_state().draw_proto) write_server_proto(0, text);
}

}  // namespace

const obj_rec* slider_knob(const obj_rec* slider) {
  const obj_rec* head = slider ? tree_head(const_cast<obj_rec*>(slider)) : nullptr;
  if (!head) return nullptr;
  const int32_t entry = current_entry(slider);
  for (const obj_rec* o = head + 1; o->typ != QE_END_OF_TREE; ++o)
    if (o != slider && o->refer_to_obj == slider->name && o->refer_to_nr == entry) return o;
  return nullptr;
}

void httpd_register_slider_msg(const obj_rec* slider, int32_t value, int32_t position, int32_t flags) {
  const WebState& ws = web_state();
  if (!ws.clients_present && !ws.adding_client) return;
  proto("\x0chttpd_register_slider_msg()");
  if (const obj_rec* knob = slider_knob(slider)) {
    // A current picture of the knob for the browser to move.
    if (flags & 1) {
      if (window_rec* w = find_window_of_obj(knob)) {
        QeRect r{};
        if (shadow_display_entry* s = render_object_offscreen(w, knob->name, &r)) DestroyShadowDisplay(s);
      }
    }
    const intptr_t argument = intptr_t(uint32_t(value) << 16 | (uint32_t(position) & 0xFFFF));
    (void)httpd_msg(reinterpret_cast<intptr_t>(knob), 24, argument);
  }
  proto("\x9dhttpd_register_slider_msg() done");
}

}  // namespace qe
