// The rows of the local table that compare icons and hand out the kept
// input-method text: unchanged icons need no round trip.
#include <algorithm>
#include <cstring>
#include <string>

#include "link/objectserver/linkc_client_memory.h"
#include "link/objectserver/linkc_events.h"
#include "link/objectserver/linkc_local.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/task_registration.h"
#include "server/objects/trees.h"
#include "server/render/pictures/vector_images.h"

namespace qe::link {
namespace {

constexpr int32_t kIconPool = -3;
constexpr int32_t kKeepLabel = -1;

// The icon as get_icon hands it out: 766 bytes, zero-padded.
bool same_icon(const void* data, long size, const uint8_t* wanted) {
  if (!data || size <= 0) return false;
  uint8_t now[kIconImageSize] = {};
  std::memcpy(now, data, size_t(std::min<long>(size, kIconImageSize)));
  return std::memcmp(now, wanted, kIconImageSize) == 0;
}

bool same_label(const LocalRequest& r, const obj_rec* o) {
  if (r.arg[3] == kKeepLabel || r.arg[3] == 0) return true;
  long room = 0;
  const char* p = client_at(r.task, r.arg[3], &room);
  std::u16string wanted;
  for (long i = 0; p && i + 1 < room; i += 2) {
    char16_t u;
    std::memcpy(&u, p + i, 2);
    if (u == 0) {
      const char16_t* now = get_obj_text_ptr(o);
      return now && wanted == now;
    }
    wanted.push_back(u);
  }
  return false;
}

bool object_icon_unchanged(const LocalRequest& r, const obj_rec* o, const uint8_t* image) {
  if (o->typ != QE_ICON && o->typ != QE_BICON) return false;
  long n = 0;
  uint8_t* now = copy_object_image(r.arg[0], r.arg[1], &n);
  const bool same = same_icon(now, n, image);
  mem_free(now);
  return same && same_label(r, o);
}

}  // namespace

void linkc_set_icon_row(LocalRequest& r) {
  const int32_t tree = r.arg[0];
  if (tree == -1) return;
  const auto* image = reinterpret_cast<const uint8_t*>(client_span(r.task, r.arg[2], kIconImageSize));
  const int32_t saved = error_word;
  const pool_entry* pooled = tree == kIconPool ? find_pool_item(kIconPool, r.arg[1]) : nullptr;
  const obj_rec* o = tree != kIconPool ? find_obj(r.arg[0], r.arg[1]) : nullptr;
  error_word = saved;
  if (!pooled && !o) return;  // unknown here: the station decides
  if (image && (pooled ? same_icon(pooled->data, pooled->size, image) : object_icon_unchanged(r, o, image))) {
    r.forward = false;
    r.result = 0;
    return;
  }
  r.result = linkc_run_handler(r);
  if (o) {
    r.arg[4] = 0;
    r.words[4] = 0;
  }
}

void linkc_get_icon_row(LocalRequest& r) {
  const int32_t tree = r.arg[0];
  if (tree == -1 || tree == -5) return;
  const int32_t saved = error_word;
  const bool pooled = tree == kIconPool && find_pool_item(kIconPool, r.arg[1]);
  const obj_rec* o = tree != kIconPool ? find_obj(r.arg[0], r.arg[1]) : nullptr;
  error_word = saved;
  if (tree == kIconPool && !pooled) return;
  if (o && o->typ == QE_I_BOX) return;  // elements live at the station
  r.result = linkc_run_handler(r);
  // An object with an event mode may have changed there since.
  r.forward = o && o->event_mode != 0 && error_word == -1;
}

void linkc_kept_text_row(LocalRequest& r) {
  const std::u16string& kept = linkc_event_state().key_text;
  long room = 0;
  char* p = client_at(r.task, r.arg[2], &room);
  r.forward = false;
  if (!p || room < 2) {
    r.result = fail_request(kWrongAddress, __LINE__);
    return;
  }
  const size_t units = std::min(kept.size(), size_t(room / 2 - 1));
  std::memcpy(p, kept.data(), units * 2);
  std::memset(p + units * 2, 0, 2);
  r.result = kept.empty() ? -1 : 0;
}

}  // namespace qe::link
