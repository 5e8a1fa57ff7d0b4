#include "icon_cache.h"

#include "event_block.h"
#include "library/Sarvint9.h"

namespace qe {
namespace {

std::vector<uint8_t> fetch_icon(int index) {
  long size = 0;
  void* image = qe_get_image(-5, index, &size);
  if (!image) return {};
  std::vector<uint8_t> out;
  if (size > 0) out.assign(static_cast<uint8_t*>(image), static_cast<uint8_t*>(image) + size);
  qe_free(image);
  return out;
}

}  // namespace

int IconCache::number(const task_entry& entry, int index) {
  const std::u16string name = entry_text(entry, 0);
  const int32_t key = entry.icon_key;
  std::vector<uint8_t> image;
  for (const Entry& e : entries_) {
    if (e.name != name) continue;
    if (e.key == key) return e.pool;
    image = fetch_icon(index);
    break;
  }
  if (image.empty()) image = fetch_icon(index);
  if (image.empty()) return -1;
  for (const Entry& e : entries_)
    if (e.image == image) return e.pool;
  const int pool = qe_pool_addA(-3, image.data(), 0);
  if (pool < 0) return -1;
  entries_.push_back({name, std::move(image), key, pool});
  return pool;
}

}  // namespace qe
