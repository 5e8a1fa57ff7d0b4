// The checked heap: small blocks live in 64 KB pools taken from the C heap,
// large ones in dedicated nodes. Every block carries a header, so a pointer is
// checked before it is freed and the whole heap can be walked and verified.
// Once the heap finds itself damaged it leaves its own structures alone and
// hands out C-heap blocks for the rest of the process's life.
#include "library/core/heap.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/trace/debug_channel.h"
#include "library/connection/last_error.h"
#include "platform/clock.h"

namespace qe {
namespace {

constexpr int32_t kPoolMagic = static_cast<int32_t>(0x84217bde);
constexpr int32_t kDedicatedMagic = static_cast<int32_t>(0x84217bdf);
constexpr int32_t kUnit = 8;
constexpr int32_t kPoolBytes = 65536;
constexpr int32_t kNodeUnits = 4;  // the node header in front of the first block
constexpr int32_t kPoolUnits = (kPoolBytes - kNodeUnits * kUnit) / kUnit;
constexpr int32_t kRoomMin = 10;  // a node with fewer free units is full
constexpr long kSizeLimit = 0x7ffffff0L;
constexpr long kStatisticsRequest = 0x7ffffffcL;

// Header of every pool and dedicated node. The ring links are slots of the
// process's node table rather than pointers, so the header keeps its 32 bytes
// on 64-bit and the block positions behind it stay whole 8-byte units.
struct HeapNode {
  int32_t next;
  int32_t prev;
  int32_t rover;  // ring position of the block where the next search starts
  int32_t free_units;
  int32_t total_units;  // (byte_size - 32) / 8
  int32_t byte_size;
  int32_t largest;  // largest free run in units, an estimate
  int32_t magic;
};
static_assert(sizeof(HeapNode) == 32);
static_assert(offsetof(HeapNode, rover) == 8 && offsetof(HeapNode, free_units) == 12);
static_assert(offsetof(HeapNode, total_units) == 16 && offsetof(HeapNode, byte_size) == 20);
static_assert(offsetof(HeapNode, largest) == 24 && offsetof(HeapNode, magic) == 28);

// In front of every block. next and prev count from the first block (0).
struct BlockHeader {
  int16_t pos;  // own position in units from the node's start; the first block is at 4
  int16_t next;
  int16_t prev;
  int16_t size;  // units including this header: positive free, negative in use
};
static_assert(sizeof(BlockHeader) == kUnit);
static_assert(kPoolUnits <= INT16_MAX);

// Slots 0 and 1 of the node table are the sentinels of the two rings. An empty
// ring's sentinel links to itself; the room sentinel's fields are then all zero.
constexpr int32_t kRoomRing = 0;
constexpr int32_t kFullRing = 1;

struct Slot {
  HeapNode* node;
  int32_t next_free;
  // The node's largest-run figure may be below the truth: a claim from its
  // largest run lowered it by guess. Only such nodes are walked again when
  // no node has room, so a growing heap does not rewalk every full pool.
  bool largest_low;
};

// Address range of a node: a pointer is only read after it is found inside one,
// so foreign and stale pointers are refused without touching their memory.
struct Range {
  uintptr_t begin;
  uintptr_t end;
  int32_t slot;
};

struct Heap {
  HeapNode room{};
  HeapNode full{kFullRing, kFullRing, 0, 0, 0, 0, 0, 0};
  Slot* slots = nullptr;
  int32_t slot_count = 2;
  int32_t slot_cap = 0;
  int32_t free_slot = -1;
  Range* ranges = nullptr;
  int32_t range_count = 0;
  int32_t range_cap = 0;
  int32_t current = kRoomRing;
  long c_heap_bytes = 0;
  bool damaged = false;
  int64_t stat_stamp = -1;  // tick of the last statistics; -1 = statistics off
  long stat_used = 0;
  HeapProtocolHook protocol = nullptr;
  HeapTaskNameHook task_name = nullptr;
};

Heap g;

HeapNode* at(int32_t s) {
  if (s == kRoomRing) return &g.room;
  if (s == kFullRing) return &g.full;
  return g.slots[s].node;
}

bool valid_slot(int32_t s) {
  return s == kRoomRing || s == kFullRing || (s > kFullRing && s < g.slot_count && g.slots[s].node);
}

BlockHeader* block_at(HeapNode* n, int32_t r) {
  return reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(n) + (kNodeUnits + r) * kUnit);
}

void* data_of(BlockHeader* b) { return b + 1; }

int32_t units_for(long bytes) { return static_cast<int32_t>((bytes - 1) / kUnit + 2); }

// --- messages ---------------------------------------------------------------

void report(const char* text) {
  if (g.protocol) g.protocol(text);
  qe_dll_printf("%d: %s\n", static_cast<int>(getpid()), text);
}

void alloc_failed(long bytes, const char* reason) {
  char text[256];
  std::snprintf(text, sizeof text, "qe_alloc(%ld) failed, %s", bytes, reason);
  report(text);
}

void free_failed(const void* block, const char* reason) {
  char text[256];
  std::snprintf(text, sizeof text, "qe_free(0x%lx) failed, %s",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(block)), reason);
  report(text);
}

void set_damaged() {
  g.damaged = true;
  qe_set_last_error(QE_ERROR_MEMORY);
}

void c_heap_failed(long bytes, int err) {
  char reason[160];
  std::snprintf(reason, sizeof reason, "malloc() failed, %s", std::strerror(err));
  alloc_failed(bytes, reason);
  set_damaged();
}

void alloc_damaged(long bytes) {
  alloc_failed(bytes, "allocation table damaged");
  set_damaged();
}

// --- rings and the node table ---------------------------------------------------

void unlink(int32_t s) {
  HeapNode* n = at(s);
  at(n->prev)->next = n->next;
  at(n->next)->prev = n->prev;
}

void append(int32_t ring, int32_t s) {
  HeapNode* r = at(ring);
  HeapNode* n = at(s);
  n->next = ring;
  n->prev = r->prev;
  at(r->prev)->next = s;
  r->prev = s;
}

// Moves a node that became full; the next search goes on behind it.
void move_to_full(int32_t s) {
  if (g.current == s) g.current = at(s)->next;
  unlink(s);
  append(kFullRing, s);
}

template <typename T>
[[nodiscard]] bool grow(T** array, int32_t* cap, int32_t needed) {
  if (needed <= *cap) return true;
  int32_t want = *cap ? *cap * 2 : 64;
  if (want < needed) want = needed;
  void* p = std::realloc(*array, static_cast<size_t>(want) * sizeof(T));
  if (!p) return false;
  *array = static_cast<T*>(p);
  *cap = want;
  return true;
}

// Index of the range holding p, or of the insertion point when none does.
int32_t range_search(uintptr_t p, bool* inside) {
  int32_t lo = 0, hi = g.range_count;
  while (lo < hi) {
    int32_t mid = (lo + hi) / 2;
    if (g.ranges[mid].end <= p)
      lo = mid + 1;
    else
      hi = mid;
  }
  *inside = lo < g.range_count && g.ranges[lo].begin <= p;
  return lo;
}

// The node holding p, 0 when p lies in none.
int32_t find_node(uintptr_t p) {
  bool inside = false;
  int32_t i = range_search(p, &inside);
  return inside ? g.ranges[i].slot : 0;
}

// A fresh node of `bytes` from the C heap, entered in the table but on no ring.
int32_t new_node(int32_t bytes, int32_t magic, long asked) {
  if (!grow(&g.slots, &g.slot_cap, g.slot_count + 1) ||
      !grow(&g.ranges, &g.range_cap, g.range_count + 1)) {
    c_heap_failed(asked, ENOMEM);
    return 0;
  }
  auto* n = static_cast<HeapNode*>(std::malloc(static_cast<size_t>(bytes)));
  if (!n) {
    c_heap_failed(asked, errno ? errno : ENOMEM);
    return 0;
  }
  g.c_heap_bytes += bytes;
  int32_t s;
  if (g.free_slot >= 0) {
    s = g.free_slot;
    g.free_slot = g.slots[s].next_free;
  } else {
    s = g.slot_count++;
  }
  g.slots[s] = {n, -1, false};

  uintptr_t begin = reinterpret_cast<uintptr_t>(n);
  bool inside = false;
  int32_t i = range_search(begin, &inside);
  std::memmove(g.ranges + i + 1, g.ranges + i, static_cast<size_t>(g.range_count - i) * sizeof(Range));
  g.ranges[i] = {begin, begin + static_cast<uintptr_t>(bytes), s};
  ++g.range_count;

  n->next = n->prev = s;
  n->total_units = (bytes - kNodeUnits * kUnit) / kUnit;
  n->byte_size = bytes;
  n->magic = magic;
  return s;
}

// Gives a node back to the C heap; the caller has taken it off its ring.
void destroy_node(int32_t s) {
  HeapNode* n = at(s);
  bool inside = false;
  int32_t i = range_search(reinterpret_cast<uintptr_t>(n), &inside);
  if (inside && g.ranges[i].slot == s) {
    g.c_heap_bytes -= static_cast<long>(g.ranges[i].end - g.ranges[i].begin);
    std::memmove(g.ranges + i, g.ranges + i + 1, static_cast<size_t>(g.range_count - i - 1) * sizeof(Range));
    --g.range_count;
  }
  g.slots[s] = {nullptr, g.free_slot, false};
  g.free_slot = s;
  if (g.current == s) g.current = kRoomRing;
  std::free(n);
}

void release_node(int32_t s) {
  unlink(s);
  destroy_node(s);
}

// --- searching a pool --------------------------------------------------------------

enum class Search { Found, NoRoom, Damaged };

// Marks the free block at r (of at least `need` units) used, splitting off the rest.
void claim(int32_t s, int32_t r, int32_t need) {
  HeapNode* n = at(s);
  BlockHeader* b = block_at(n, r);
  int32_t size = b->size;
  if (size == need) {
    n->rover = b->next;
  } else {
    int32_t rest = r + need;
    BlockHeader* f = block_at(n, rest);
    f->pos = static_cast<int16_t>(rest + kNodeUnits);
    f->next = b->next;
    f->prev = static_cast<int16_t>(r);
    f->size = static_cast<int16_t>(size - need);
    block_at(n, b->next)->prev = static_cast<int16_t>(rest);
    b->next = static_cast<int16_t>(rest);
    n->rover = rest;
  }
  b->size = static_cast<int16_t>(-need);
  n->free_units -= need;
  if (size >= n->largest) {
    n->largest = n->largest > need ? n->largest - need : 0;
    g.slots[s].largest_low = true;
  }
  g.current = s;
  if (n->free_units < kRoomMin) move_to_full(s);
}

// First fit from the rover on. A full walk that finds nothing corrects the
// node's largest-run estimate.
Search search_pool(int32_t s, int32_t need, BlockHeader** out) {
  HeapNode* n = at(s);
  if (n->magic != kPoolMagic || n->total_units != kPoolUnits) return Search::Damaged;
  int32_t r = n->rover;
  if (r < 0 || r >= kPoolUnits) return Search::Damaged;
  int32_t start = r, best = 0;
  for (int32_t steps = 0; steps < kPoolUnits; ++steps) {
    BlockHeader* b = block_at(n, r);
    int32_t size = b->size;
    if (b->pos != r + kNodeUnits || size == 0 || (size < 0 ? -size : size) > kPoolUnits - r)
      return Search::Damaged;
    if (size >= need) {
      claim(s, r, need);
      *out = b;
      return Search::Found;
    }
    if (size > best) best = size;
    r = b->next;
    if (r < 0 || r >= kPoolUnits) return Search::Damaged;
    if (r == start) {
      n->largest = best;
      g.slots[s].largest_low = false;
      return Search::NoRoom;
    }
  }
  return Search::Damaged;
}

[[nodiscard]] bool recompute_largest(int32_t s) {
  HeapNode* n = at(s);
  if (n->magic != kPoolMagic || n->total_units != kPoolUnits) return false;
  int32_t r = 0, best = 0;
  for (int32_t steps = 0; steps < kPoolUnits; ++steps) {
    BlockHeader* b = block_at(n, r);
    if (b->pos != r + kNodeUnits || b->next < 0 || b->next >= kPoolUnits) return false;
    if (b->size > best) best = b->size;
    r = b->next;
    if (r == 0) {
      n->largest = best;
      g.slots[s].largest_low = false;
      return true;
    }
  }
  return false;
}

// Walks the room ring from `start`; 0 when every node was walked without room.
// A bound on the steps keeps a damaged ring from looping forever.
Search search_room(int32_t start, int32_t need, BlockHeader** out) {
  if (start == kRoomRing) start = g.room.next;
  if (start == kRoomRing) return Search::NoRoom;
  int32_t s = start;
  for (int32_t steps = 0; steps <= g.slot_count; ++steps) {
    if (!valid_slot(s)) return Search::Damaged;
    HeapNode* n = at(s);
    int32_t next = n->next;
    if (n->largest >= need) {
      Search r = search_pool(s, need, out);
      if (r != Search::NoRoom) return r;
    }
    s = next == kRoomRing ? g.room.next : next;
    if (s == start) return Search::NoRoom;
  }
  return Search::Damaged;
}

void* allocate(long bytes, bool clear) {
  if (g.damaged) {
    void* p = std::calloc(1, static_cast<size_t>(bytes));
    if (p)
      g.c_heap_bytes += bytes;
    else
      c_heap_failed(bytes, errno ? errno : ENOMEM);
    return p;
  }
  int32_t need = units_for(bytes);
  int64_t dedicated = int64_t{need} * kUnit + kNodeUnits * kUnit;
  // A node's byte size is an int32; larger requests are refused like the top range.
  if (dedicated > INT32_MAX) return nullptr;

  BlockHeader* b = nullptr;
  Search r = Search::NoRoom;
  if (dedicated < kPoolBytes) {
    r = search_room(g.current, need, &b);
    if (r == Search::NoRoom) {
      int32_t s = g.room.next;
      for (int32_t steps = 0; s != kRoomRing && r != Search::Damaged; ++steps) {
        if (steps > g.slot_count || !valid_slot(s) || (g.slots[s].largest_low && !recompute_largest(s)))
          r = Search::Damaged;
        else s = at(s)->next;
      }
      if (r != Search::Damaged) r = search_room(kRoomRing, need, &b);
    }
    if (r == Search::NoRoom) {
      int32_t s = new_node(kPoolBytes, kPoolMagic, bytes);
      if (!s) return nullptr;
      HeapNode* n = at(s);
      n->rover = 0;
      n->free_units = kPoolUnits;
      n->largest = kPoolUnits;
      *block_at(n, 0) = {kNodeUnits, 0, 0, kPoolUnits};
      append(kRoomRing, s);
      r = search_pool(s, need, &b);
    }
  } else {
    int32_t s = new_node(static_cast<int32_t>(dedicated), kDedicatedMagic, bytes);
    if (!s) return nullptr;
    HeapNode* n = at(s);
    n->rover = n->free_units = n->largest = 0;
    // A dedicated block's size does not fit the header; the node holds it.
    int16_t size = static_cast<int16_t>(need > INT16_MAX ? -INT16_MAX : -need);
    b = block_at(n, 0);
    *b = {kNodeUnits, 0, 0, size};
    append(kFullRing, s);
    r = Search::Found;
  }
  if (r != Search::Found) {
    alloc_damaged(bytes);
    return nullptr;
  }
  if (clear) std::memset(data_of(b), 0, static_cast<size_t>(need - 1) * kUnit);
  return data_of(b);
}

// --- checking a pointer ----------------------------------------------------------------

enum class Kind { Invalid, Pool, Dedicated };

struct Located {
  Kind kind = Kind::Invalid;
  int32_t slot = 0;
  int32_t pos = 0;  // ring position of a pool block
  BlockHeader* header = nullptr;
};

// Finds the block of a pointer the heap handed out. Nothing is read before the
// pointer is known to lie inside one of the heap's nodes.
Located locate(const void* block) {
  Located at_block;
  uintptr_t p = reinterpret_cast<uintptr_t>(block);
  if (p % kUnit != 0) return at_block;
  int32_t s = find_node(p);
  if (!s) return at_block;
  HeapNode* n = at(s);
  uintptr_t node = reinterpret_cast<uintptr_t>(n);
  if (p < node + (kNodeUnits + 1) * kUnit) return at_block;
  auto* b = reinterpret_cast<BlockHeader*>(p - kUnit);
  if (b->pos < kNodeUnits || node + static_cast<uintptr_t>(b->pos) * kUnit != p - kUnit) return at_block;
  if (n->magic == kDedicatedMagic) {
    if (b->pos != kNodeUnits) return at_block;
    at_block.kind = Kind::Dedicated;
  } else if (n->magic == kPoolMagic && n->total_units == kPoolUnits) {
    at_block.kind = Kind::Pool;
  } else {
    return at_block;
  }
  at_block.slot = s;
  at_block.pos = b->pos - kNodeUnits;
  at_block.header = b;
  return at_block;
}

// A pool block's links must point back at it; a header-like pattern inside
// some block's data does not pass.
bool linked(HeapNode* n, int32_t r, const BlockHeader* b) {
  return b->next >= 0 && b->next < kPoolUnits && b->prev >= 0 && b->prev < kPoolUnits &&
         block_at(n, b->next)->prev == r && block_at(n, b->prev)->next == r;
}

void release_room_ring() {
  int32_t s = g.room.next;
  for (int32_t steps = 0; s != kRoomRing && steps <= g.slot_count; ++steps) {
    if (!valid_slot(s)) break;
    HeapNode* n = at(s);
    if (n->magic != kPoolMagic && n->magic != kDedicatedMagic) break;
    int32_t next = n->next;
    destroy_node(s);
    s = next;
  }
  g.room = HeapNode{};
  g.current = kRoomRing;
}

int free_block(void* block) {
  if (!block) return -1;
  if (block == reinterpret_cast<void*>(-1)) {
    release_room_ring();
    return 0;
  }
  if (g.damaged) return -1;
  Located l = locate(block);
  if (l.kind == Kind::Invalid) {
    free_failed(block, "invalid pointer");
    return -1;
  }
  if (l.kind == Kind::Dedicated) {
    release_node(l.slot);
    return 0;
  }
  HeapNode* n = at(l.slot);
  BlockHeader* b = l.header;
  int32_t r = l.pos;
  if (b->size > 0) {
    free_failed(block, "block already freeed");
    return -1;
  }
  if (!linked(n, r, b)) {
    free_failed(block, "invalid pointer");
    return -1;
  }
  int32_t units = -b->size;
  b->size = static_cast<int16_t>(units);
  if (b->next != 0 && b->next != r + units) {
    free_failed(block, "allocation table damaged");
    set_damaged();
    return -1;
  }
  int32_t before = n->free_units;
  n->free_units += units;
  if (n->free_units >= n->total_units) {
    release_node(l.slot);
    return 0;
  }
  if (before < kRoomMin) {
    unlink(l.slot);
    append(kRoomRing, l.slot);
  }
  int32_t merged = r;
  int32_t size = units;
  if (b->next > r) {
    BlockHeader* nb = block_at(n, b->next);
    if (nb->size > 0) {
      size += nb->size;
      b->size = static_cast<int16_t>(size);
      b->next = nb->next;
      block_at(n, nb->next)->prev = static_cast<int16_t>(r);
    }
  }
  if (b->prev < r) {
    BlockHeader* pb = block_at(n, b->prev);
    if (pb->size > 0) {
      size += pb->size;
      pb->size = static_cast<int16_t>(size);
      pb->next = b->next;
      block_at(n, b->next)->prev = b->prev;
      merged = b->prev;
    }
  }
  if (size > n->largest) n->largest = size;
  n->rover = merged;
  g.current = l.slot;
  return 0;
}

// Grows a pool block into its free successor when that gives enough units.
bool grow_in_place(const Located& l, int32_t need) {
  HeapNode* n = at(l.slot);
  BlockHeader* b = l.header;
  int32_t r = l.pos;
  int32_t have = -b->size;
  if (b->next <= r) return false;
  BlockHeader* f = block_at(n, b->next);
  int32_t fsize = f->size;
  if (fsize <= 0 || have + fsize < need) return false;
  int32_t extra = need - have;
  int32_t after = f->next;
  if (fsize == extra) {
    b->next = static_cast<int16_t>(after);
    block_at(n, after)->prev = static_cast<int16_t>(r);
    n->rover = after;
  } else {
    int32_t rest = r + need;
    BlockHeader moved = *f;
    BlockHeader* m = block_at(n, rest);
    *m = moved;
    m->pos = static_cast<int16_t>(rest + kNodeUnits);
    m->size = static_cast<int16_t>(fsize - extra);
    m->prev = static_cast<int16_t>(r);
    block_at(n, after)->prev = static_cast<int16_t>(rest);
    b->next = static_cast<int16_t>(rest);
    n->rover = rest;
  }
  b->size = static_cast<int16_t>(-need);
  n->free_units -= extra;
  if (fsize >= n->largest) {
    n->largest = n->largest > extra ? n->largest - extra : 0;
    g.slots[l.slot].largest_low = true;
  }
  if (n->free_units < kRoomMin) move_to_full(l.slot);
  return true;
}

void* resize(void* block, long old_size, long new_size) {
  if (!block) return qe_alloc(new_size);
  if (new_size <= 0) return block;
  long keep = old_size < 0 ? 0 : old_size;
  if (!g.damaged) {
    Located l = locate(block);
    bool pool = l.kind == Kind::Pool && linked(at(l.slot), l.pos, l.header);
    if (pool || l.kind == Kind::Dedicated) {
      // Never copy or clear beyond what the block really holds.
      int32_t have = pool ? std::abs(int32_t{l.header->size}) : at(l.slot)->total_units;
      long capacity = static_cast<long>(have - 1) * kUnit;
      if (keep > capacity) keep = capacity;
    }
    if (((pool && l.header->size < 0) || l.kind == Kind::Dedicated) && new_size < kSizeLimit) {
      int32_t need = units_for(new_size);
      const bool fits = pool ? -l.header->size >= need || grow_in_place(l, need) : need <= at(l.slot)->total_units;
      if (fits) {
        if (new_size > keep)
          std::memset(static_cast<char*>(block) + keep, 0, static_cast<size_t>(new_size - keep));
        return block;
      }
    }
  }
  if (new_size <= old_size) return block;
  void* p = qe_alloc(-new_size);
  if (!p) return nullptr;
  std::memcpy(p, block, static_cast<size_t>(keep));
  qe_free(block);
  std::memset(static_cast<char*>(p) + keep, 0, static_cast<size_t>(new_size - keep));
  return p;
}

// --- verifying and statistics --------------------------------------------------------------

struct Figures {
  long used_bytes = 0, used_blocks = 0, free_bytes = 0, free_blocks = 0, node_bytes = 0, nodes = 0;
};

bool check_pool(HeapNode* n, Figures* f) {
  if (n->total_units != kPoolUnits || n->byte_size != kPoolBytes) return false;
  int32_t r = 0, sum = 0, free_units = 0;
  for (int32_t steps = 0;; ++steps) {
    if (steps >= kPoolUnits) return false;
    BlockHeader* b = block_at(n, r);
    int32_t size = b->size < 0 ? -b->size : b->size;
    if (b->pos != r + kNodeUnits || size == 0 || size > kPoolUnits - r) return false;
    int32_t next = r + size == kPoolUnits ? 0 : r + size;
    if (b->next != next || block_at(n, next)->prev != r) return false;
    if (b->size > 0) {
      free_units += size;
      ++f->free_blocks;
    } else {
      f->used_bytes += static_cast<long>(size) * kUnit;
      ++f->used_blocks;
    }
    sum += size;
    r = next;
    if (r == 0) break;
  }
  f->free_bytes += static_cast<long>(free_units) * kUnit;
  return sum == kPoolUnits && free_units == n->free_units;
}

bool check_ring(int32_t ring, Figures* f) {
  int32_t prev = ring;
  int32_t s = at(ring)->next;
  for (int32_t steps = 0; s != ring; ++steps) {
    if (steps > g.slot_count || !valid_slot(s) || s <= kFullRing) return false;
    HeapNode* n = at(s);
    if (n->prev != prev) return false;
    if (n->magic == kPoolMagic) {
      if (!check_pool(n, f)) return false;
    } else if (n->magic == kDedicatedMagic && ring == kFullRing) {
      if (int64_t{n->total_units} * kUnit + kNodeUnits * kUnit != n->byte_size ||
          block_at(n, 0)->pos != kNodeUnits)
        return false;
      f->used_bytes += static_cast<long>(n->total_units) * kUnit;
      ++f->used_blocks;
    } else {
      return false;
    }
    f->node_bytes += n->byte_size;
    ++f->nodes;
    prev = s;
    s = n->next;
  }
  return at(ring)->prev == prev;
}

[[nodiscard]] bool check_heap(Figures* f) {
  if (g.damaged) return false;
  if (!check_ring(kRoomRing, f) || !check_ring(kFullRing, f)) {
    set_damaged();
    return false;
  }
  return true;
}

bool statistics_due() {
  if (g.stat_stamp < 0) return false;
  uint32_t now = platform::ticks_ms();
  auto stamp = static_cast<uint32_t>(g.stat_stamp);
  return now != stamp && now != stamp - 1;
}

}  // namespace

void heap_statistics_on() { g.stat_stamp = platform::ticks_ms(); }
bool heap_damaged() { return g.damaged; }
void set_heap_protocol_hook(HeapProtocolHook hook) { g.protocol = hook; }
void set_heap_task_name_hook(HeapTaskNameHook hook) { g.task_name = hook; }

}  // namespace qe

using qe::g;

extern "C" {

QE_API void* qe_alloc(long n) {
  if (n == qe::kStatisticsRequest) {
    qe_mem_stat();
    return nullptr;
  }
  if (n == 0 || n >= qe::kSizeLimit || n <= -qe::kSizeLimit) return nullptr;
  void* p = qe::allocate(n < 0 ? -n : n, n > 0);
  if (p && qe::statistics_due()) qe_mem_stat();
  return p;
}

QE_API void* qe_calloc(long count, long size) {
  if (count <= 0 || size <= 0 || count > qe::kSizeLimit / size) return nullptr;
  return qe_alloc(count * size);
}

QE_API void* qe_malloc(long n) { return n <= 0 ? nullptr : qe_alloc(-n); }

QE_API void* qe_realloc(void* block, long old_size, long new_size) {
  return qe::resize(block, old_size, new_size);
}

QE_API int qe_free(void* block) { return qe::free_block(block); }

QE_API int qe_alloc_check(long* used_bytes, long* used_blocks, long* free_bytes, long* free_blocks,
                          long* node_bytes, long* nodes) {
  qe::Figures f;
  int rc = qe::check_heap(&f) ? 0 : -1;
  if (rc != 0) f = {};
  if (used_bytes) *used_bytes = f.used_bytes;
  if (used_blocks) *used_blocks = f.used_blocks;
  if (free_bytes) *free_bytes = f.free_bytes;
  if (free_blocks) *free_blocks = f.free_blocks;
  if (node_bytes) *node_bytes = f.node_bytes;
  if (nodes) *nodes = f.nodes;
  return rc;
}

QE_API void qe_mem_stat(void) {
  int pid = static_cast<int>(getpid());
  qe::Figures f;
  if (!qe::check_heap(&f)) {
    if (g.protocol) g.protocol("Allocation table damaged");
    qe_dll_printf("%d: Allocation table damaged\n", pid);
  } else if (f.used_bytes != g.stat_used) {
    const char* task = g.task_name ? g.task_name() : nullptr;
    if (!task) {
      qe_dll_printf("%d: Memory -> blocks = %ld, size = %ld Bytes\n", pid, f.used_blocks, f.used_bytes);
    } else {
      char text[256];
      std::snprintf(text, sizeof text, "%s: Memory -> blocks = %ld, size = %ld Bytes", task, f.used_blocks,
                    f.used_bytes - 8 * f.used_blocks);
      if (g.protocol) g.protocol(text);
      qe_dll_printf("%s\n", text);
    }
    g.stat_used = f.used_bytes;
  }
  // Only a running statistics clock is restarted: an explicit call does not
  // switch the statistics after every allocation on.
  if (g.stat_stamp >= 0) g.stat_stamp = qe::platform::ticks_ms();
}

QE_API long _qe_block_room(const void* block) {
  if (!block || qe::g.damaged) return 0;
  const qe::Located l = qe::locate(block);
  if (l.kind == qe::Kind::Dedicated) return static_cast<long>(qe::at(l.slot)->total_units - 1) * qe::kUnit;
  if (l.kind != qe::Kind::Pool || !qe::linked(qe::at(l.slot), l.pos, l.header) || l.header->size >= 0) return 0;
  return static_cast<long>(-l.header->size - 1) * qe::kUnit;
}

QE_API int _qe_addr_check(intptr_t value) { return value < -2000 || value > 2000; }

QE_API int qe_set_bit(unsigned char* bytes, long i, int status) {
  if (status == 1)
    bytes[i / 8] |= static_cast<unsigned char>(1u << (i % 8));
  else
    bytes[i / 8] &= static_cast<unsigned char>(~(1u << (i % 8)));
  return status;
}

QE_API int qe_get_bit(const unsigned char* bytes, long i) { return (bytes[i / 8] >> (i % 8)) & 1; }
}
