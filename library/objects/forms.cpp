// Forms: drawing a tree as a window, closing it, and the list of the windows
// this process opened, by which closing finds the window's tree.
#include <algorithm>
#include <vector>

#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/objects/forms_internal.h"
#include "library/objects/object_request.h"
#include "library/resources/resources.h"
#include "library/transport/api_area.h"

namespace qe::objects {
namespace {

std::vector<OpenWindow>& windows() {
  static std::vector<OpenWindow> list;
  return list;
}

// Word 5 of the embed record keeps the first window the program opened.
constexpr int kEmbedWindow = 5;

}  // namespace

const std::vector<OpenWindow>& open_windows() { return windows(); }
void forget_open_windows() { std::vector<OpenWindow>().swap(windows()); }

}  // namespace qe::objects

using namespace qe::objects;

extern "C" {

QE_API int qe_form_draw(int tree) { return qe_form_draw_ext(tree, -1, 0); }

QE_API int qe_form_draw_ext(int tree, int pos, int flags) {
  int32_t* embed = qe_get_embed_info();
  if (embed && embed[kEmbedWindow] == 0) {
    pos = int(((uint32_t(embed[1]) << 8) + uint32_t(embed[2] & 0xff)) << 16) + (embed[3] & 0xffff);
    flags |= 0x112;
    if (embed[4] > 0) flags |= int(uint32_t(embed[4]) << 24);
  }
  if (own_display_state() == 2) qe_raise_task(-1);
  flush_unless_redirected();
  const int window = send(QE_CMD_form_draw, 5, tree, qe_get_task_table_id(), pos, flags, -1);
  // The server activates the window it opens; a client has no screen of its own to raise it on.
  if (failed(window)) return window;
  if (embed && embed[kEmbedWindow] == 0) embed[kEmbedWindow] = window;
  if (qe_catch_events(2)) qe_add_events_to_queue(-1, -1, -1, 1);
  auto& list = windows();
  const bool listed = std::any_of(list.begin(), list.end(), [&](const OpenWindow& w) { return w.window == window; });
  if (!listed) list.push_back({qe_rs_name(), tree, window});
  return window;
}

QE_API int qe_form_redraw(int window) {
  flush_unless_redirected();
  int32_t* embed = qe_get_embed_info();
  if (embed && embed[kEmbedWindow] == window) embed[kEmbedWindow] = 0;
  const int answer = send(QE_CMD_form_redraw, 1, window);
  auto& list = windows();
  const auto it = std::find_if(list.begin(), list.end(), [&](const OpenWindow& w) { return w.window == window; });
  if (it != list.end()) {
    drop_element_changes(it->tree, -1);
    list.erase(it);
    if (list.empty()) forget_open_windows();
  }
  if (qe_catch_events(2)) qe_add_events_to_queue(qe_rs_name(), window, -1, 2);
  return answer;
}

QE_API int qe_diff_draw(int tree) { return send(QE_CMD_diff_draw, 2, tree, qe_get_task_table_id()); }

QE_API int qe_raise_task(int pid) { return send(QE_CMD_raise_task, 1, pid == -1 ? qe_getpid() : pid); }

}  // extern "C"
