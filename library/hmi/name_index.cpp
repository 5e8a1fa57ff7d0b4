// The name table's index: for every name the first entry of each kind a
// lookup asks for, and for every pair of ids the first entry that has it, so
// that a project of many thousand names is read, rebuilt and written in
// linear time. "First" is by position in the table, as a scan would find it.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "library/hmi/hmi_internal.h"

namespace qe::hmi {

namespace {

struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

struct Ids {
  int32_t resource_id, window_id, object_id;
  bool operator==(const Ids&) const = default;
};

uint64_t pair_key(int32_t window_id, int32_t object_id) {
  return static_cast<uint64_t>(static_cast<uint32_t>(window_id)) << 32 | static_cast<uint32_t>(object_id);
}

struct IdsHash {
  size_t operator()(const Ids& k) const noexcept {
    uint64_t h = pair_key(k.window_id, k.object_id);
    h ^= static_cast<uint64_t>(static_cast<uint32_t>(k.resource_id)) * 0x9e3779b97f4a7c15ull;
    return std::hash<uint64_t>{}(h);
  }
};

}  // namespace

struct NameIndex {
  const name_entry* table = nullptr;
  int32_t count = 0;
  // Copies of the first and last entry indexed: a table replaced wholesale at
  // the same address is noticed by them.
  name_entry first{}, last{};
  std::unordered_map<std::string, NameMatches, NameHash, std::equal_to<>> by_name;
  std::unordered_map<Ids, int32_t, IdsHash> by_ids;
  std::unordered_map<uint64_t, int32_t> by_pair;  // ids of any resource

  bool follows(const hmi_project* p) const {
    if (table != p->names || count > p->name_count) return false;
    return count == 0 || (std::memcmp(&first, &p->names[0], sizeof first) == 0 &&
                          std::memcmp(&last, &p->names[count - 1], sizeof last) == 0);
  }

  void add(const name_entry& e, int32_t i) {
    NameMatches& m = by_name[std::string(e.name, strnlen(e.name, sizeof e.name))];
    if (e.object_id != -1 && m.object < 0) m.object = i;
    if (e.object_id == -1 && e.window_id != -1 && m.window < 0) m.window = i;
    if (e.window_id == -1 && e.object_id != -1 && m.loose < 0) m.loose = i;
    by_ids.try_emplace(Ids{e.resource_id, e.window_id, e.object_id}, i);
    by_pair.try_emplace(pair_key(e.window_id, e.object_id), i);
  }

  void catch_up(const hmi_project* p) {
    if (count == 0) {
      by_name.reserve(static_cast<size_t>(p->name_count));
      by_ids.reserve(static_cast<size_t>(p->name_count));
      by_pair.reserve(static_cast<size_t>(p->name_count));
    }
    for (int32_t i = count; i < p->name_count; ++i) add(p->names[i], i);
    table = p->names;
    count = p->name_count;
    if (count > 0) {
      first = p->names[0];
      last = p->names[count - 1];
    }
  }
};

namespace {

// The index of the table as it is now; null for an empty table.
NameIndex* current_index(hmi_project* p) {
  if (!p || !p->names || p->name_count <= 0) return nullptr;
  auto* index = static_cast<NameIndex*>(p->name_index);
  if (index && !index->follows(p)) {
    delete index;
    index = nullptr;
  }
  if (!index) p->name_index = index = new NameIndex;
  if (index->count < p->name_count) index->catch_up(p);
  return index;
}

}  // namespace

NameMatches name_matches(hmi_project* p, const char* name) {
  NameIndex* index = current_index(p);
  if (!index || !name) return {};
  auto it = index->by_name.find(std::string_view(name));
  return it == index->by_name.end() ? NameMatches{} : it->second;
}

int32_t name_with_ids(hmi_project* p, int32_t resource_id, int32_t window_id, int32_t object_id) {
  NameIndex* index = current_index(p);
  if (!index) return -1;
  auto it = index->by_ids.find(Ids{resource_id, window_id, object_id});
  return it == index->by_ids.end() ? -1 : it->second;
}

int32_t name_with_ids(hmi_project* p, int32_t window_id, int32_t object_id) {
  NameIndex* index = current_index(p);
  if (!index) return -1;
  auto it = index->by_pair.find(pair_key(window_id, object_id));
  return it == index->by_pair.end() ? -1 : it->second;
}

void drop_name_index(hmi_project* p) {
  if (!p) return;
  delete static_cast<NameIndex*>(p->name_index);
  p->name_index = nullptr;
}

}  // namespace qe::hmi
