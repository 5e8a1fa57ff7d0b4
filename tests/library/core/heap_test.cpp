#include "library/core/heap.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "library/connection/last_error.h"
#include "platform/clock.h"
#include "tests/support/child.h"

using qe::test::exit_code;
using qe::test::spawn_child;
using qe::test::wait_child;

namespace {

constexpr long kPoolBytes = 65536;
constexpr long kPoolUnits = 8188;

std::vector<std::string> g_protocol;
void capture_protocol(const char* text) { g_protocol.emplace_back(text); }

struct Figures {
  int rc;
  long used_bytes, used_blocks, free_bytes, free_blocks, node_bytes, nodes;
};

Figures figures() {
  Figures f{};
  f.rc = qe_alloc_check(&f.used_bytes, &f.used_blocks, &f.free_bytes, &f.free_blocks, &f.node_bytes,
                        &f.nodes);
  return f;
}

std::string free_failure(const void* p, const char* reason) {
  char text[128];
  std::snprintf(text, sizeof text, "qe_free(0x%lx) failed, %s",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)), reason);
  return text;
}

void fill(void* p, long n, unsigned char seed) {
  auto* b = static_cast<unsigned char*>(p);
  for (long i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(seed + i * 7);
}

bool holds(const void* p, long n, unsigned char seed) {
  auto* b = static_cast<const unsigned char*>(p);
  for (long i = 0; i < n; ++i)
    if (b[i] != static_cast<unsigned char>(seed + i * 7)) return false;
  return true;
}

bool zero(const void* p, long from, long to) {
  auto* b = static_cast<const unsigned char*>(p);
  for (long i = from; i < to; ++i)
    if (b[i] != 0) return false;
  return true;
}

// Every test starts from an empty heap and must leave it empty and sound.
class Heap : public ::testing::Test {
 protected:
  void SetUp() override {
    g_protocol.clear();
    qe::set_heap_protocol_hook(capture_protocol);
    qe::set_heap_task_name_hook(nullptr);
    Figures f = figures();
    ASSERT_EQ(f.rc, 0);
    ASSERT_EQ(f.nodes, 0) << "a previous test left blocks behind";
  }
  void TearDown() override {
    Figures f = figures();
    EXPECT_EQ(f.rc, 0);
    EXPECT_EQ(f.nodes, 0);
    qe::set_heap_protocol_hook(nullptr);
  }
};

enum class Op { Alloc, DoubleFree, Unaligned, Foreign, Interior, Stale, ReallocShrink };

struct Case {
  const char* name;
  Op op;
  long bytes;
  long units;      // Alloc: units taken including the header
  bool dedicated;  // Alloc: a node of its own
  const char* message;
};

const Case kCases[] = {
    {"1 byte", Op::Alloc, 1, 2, false, nullptr},
    {"8 bytes", Op::Alloc, 8, 2, false, nullptr},
    {"9 bytes", Op::Alloc, 9, 3, false, nullptr},
    {"largest pool block", Op::Alloc, 65488, 8187, false, nullptr},
    {"smallest dedicated block", Op::Alloc, 65489, 8188, true, nullptr},
    {"large dedicated block", Op::Alloc, 1000000, 125001, true, nullptr},
    {"double free", Op::DoubleFree, 16, 0, false, "block already freeed"},
    {"not a multiple of 8", Op::Unaligned, 16, 0, false, "invalid pointer"},
    {"C library block", Op::Foreign, 16, 0, false, "invalid pointer"},
    {"inside a block, header-like data", Op::Interior, 64, 0, false, "invalid pointer"},
    {"block of a released node", Op::Stale, 16, 0, false, "invalid pointer"},
    {"realloc 16 to 12 bytes", Op::ReallocShrink, 16, 0, false, nullptr},
};

TEST_F(Heap, EdgeCases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    g_protocol.clear();
    // Holds the pool, so freed blocks stay readable; allocations get a pool of their own.
    void* keep = c.op == Op::Alloc ? nullptr : qe_alloc(8);
    void* p = qe_alloc(c.bytes);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    void* refused = nullptr;
    int result = 0;
    switch (c.op) {
      case Op::Alloc: {
        Figures f = figures();
        EXPECT_EQ(f.used_bytes, c.units * 8);
        EXPECT_EQ(f.nodes, 1);
        EXPECT_EQ(f.node_bytes, c.dedicated ? c.units * 8 + 32 : kPoolBytes);
        EXPECT_EQ(f.free_bytes, c.dedicated ? 0 : (kPoolUnits - c.units) * 8);
        EXPECT_TRUE(zero(p, 0, c.bytes));
        fill(p, c.bytes, 1);  // the whole request is usable
        EXPECT_EQ(qe_free(p), 0);
        break;
      }
      case Op::DoubleFree:
        EXPECT_EQ(qe_free(p), 0);
        refused = p;
        break;
      case Op::Unaligned:
        refused = static_cast<char*>(p) + 4;
        break;
      case Op::Foreign:
        refused = std::malloc(16);
        break;
      case Op::Interior: {
        // Data that looks like a block header: position, links and size.
        auto* w = static_cast<int16_t*>(p);
        int16_t pos = static_cast<int16_t>((static_cast<char*>(p) - static_cast<char*>(keep)) / 8 + 5);
        w[0] = pos, w[1] = 0, w[2] = 0, w[3] = -2;
        refused = static_cast<char*>(p) + 8;
        break;
      }
      case Op::Stale: {
        EXPECT_EQ(qe_free(keep), 0);
        EXPECT_EQ(qe_free(p), 0);  // the node is empty now and goes back to the C heap
        keep = nullptr;
        refused = p;
        break;
      }
      case Op::ReallocShrink: {
        fill(p, 16, 3);
        EXPECT_EQ(qe_realloc(p, 16, 12), p);
        EXPECT_TRUE(holds(p, 12, 3));
        EXPECT_EQ(qe_free(p), 0);
        break;
      }
    }
    if (refused) {
      result = qe_free(refused);
      EXPECT_EQ(result, -1);
      ASSERT_EQ(g_protocol.size(), 1u);
      EXPECT_EQ(g_protocol[0], free_failure(refused, c.message));
      EXPECT_EQ(figures().rc, 0) << "a refused pointer must not damage the heap";
      if (c.op == Op::Foreign) std::free(refused);
      if (c.op == Op::Unaligned || c.op == Op::Interior || c.op == Op::Foreign) {
        EXPECT_EQ(qe_free(p), 0);
      }
    } else {
      EXPECT_TRUE(g_protocol.empty());
    }
    if (keep) {
      EXPECT_EQ(qe_free(keep), 0);
    }
    EXPECT_EQ(figures().nodes, 0);
  }
}

TEST_F(Heap, NullResultsAndAddressCheck) {
  EXPECT_EQ(qe_alloc(0), nullptr);
  EXPECT_EQ(qe_alloc(0x7ffffff0L), nullptr);
  EXPECT_EQ(qe_alloc(0x7fffffffL), nullptr);
  EXPECT_EQ(qe_alloc(-0x7fffffffL), nullptr);
  EXPECT_EQ(qe_calloc(0, 8), nullptr);
  EXPECT_EQ(qe_calloc(8, -1), nullptr);
  EXPECT_EQ(qe_calloc(0x10000, 0x10000), nullptr);  // product beyond the size limit
  EXPECT_EQ(qe_malloc(0), nullptr);
  EXPECT_EQ(qe_free(nullptr), -1);
  EXPECT_TRUE(g_protocol.empty());

  EXPECT_FALSE(_qe_addr_check(2000));
  EXPECT_FALSE(_qe_addr_check(-2000));
  EXPECT_FALSE(_qe_addr_check(0));
  EXPECT_TRUE(_qe_addr_check(2001));
  EXPECT_TRUE(_qe_addr_check(-2001));
  EXPECT_TRUE(_qe_addr_check(reinterpret_cast<intptr_t>(&g_protocol)));

  auto* c = static_cast<unsigned char*>(qe_calloc(3, 5));
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(zero(c, 0, 15));
  EXPECT_EQ(figures().used_bytes, 3 * 8);
  EXPECT_EQ(qe_free(c), 0);
}

TEST_F(Heap, FailureLineCarriesProcessId) {
  void* p = qe_alloc(16);
  testing::internal::CaptureStderr();
  EXPECT_EQ(qe_free(static_cast<char*>(p) + 1), -1);
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, std::to_string(getpid()) + ": " + free_failure(static_cast<char*>(p) + 1, "invalid pointer") +
                     "\n");
  EXPECT_EQ(qe_free(p), 0);
}

TEST_F(Heap, FreeNeighboursMerge) {
  void* a = qe_alloc(24);  // 4 units each
  void* b = qe_alloc(24);
  void* c = qe_alloc(24);
  void* d = qe_alloc(24);
  Figures f = figures();
  EXPECT_EQ(f.used_blocks, 4);
  EXPECT_EQ(f.free_blocks, 1);
  EXPECT_EQ(f.used_bytes + f.free_bytes, kPoolUnits * 8);

  struct Step {
    void* block;
    long free_blocks;
  } steps[] = {{a, 2}, {c, 3}, {b, 2} /* joins a and c */, {d, 0} /* node empty: released */};
  for (const Step& s : steps) {
    ASSERT_EQ(qe_free(s.block), 0);
    f = figures();
    EXPECT_EQ(f.rc, 0);
    EXPECT_EQ(f.free_blocks, s.free_blocks);
  }
  EXPECT_EQ(f.nodes, 0);

  // After the merge the three blocks' space is one run again: a block of their
  // combined size fits in front of d without a new node.
  a = qe_alloc(24), b = qe_alloc(24), c = qe_alloc(24), d = qe_alloc(24);
  void* tail = qe_alloc(65488 - 4 * 32);  // takes the rest of the pool
  ASSERT_EQ(figures().nodes, 1);
  qe_free(a), qe_free(b), qe_free(c);
  void* big = qe_alloc(88);  // 12 units = a + b + c
  EXPECT_EQ(big, a);
  EXPECT_EQ(figures().nodes, 1);
  qe_free(big), qe_free(d), qe_free(tail);
}

TEST_F(Heap, ReallocGrowsInPlaceOrByCopy) {
  void* a = qe_alloc(16);
  void* b = qe_alloc(40);
  void* c = qe_alloc(16);
  fill(a, 16, 5);
  fill(b, 40, 9);  // dirty bytes that a grows over
  ASSERT_EQ(qe_free(b), 0);

  // The free neighbour behind a gives the units.
  void* g = qe_realloc(a, 16, 48);
  EXPECT_EQ(g, a);
  EXPECT_TRUE(holds(g, 16, 5));
  EXPECT_TRUE(zero(g, 16, 48));
  Figures f = figures();
  EXPECT_EQ(f.used_bytes, (7 + 3) * 8);
  EXPECT_EQ(f.free_blocks, 2);  // the 2-unit rest of b, and the pool's tail

  // c sits behind it now: growing further copies.
  fill(g, 48, 11);
  void* moved = qe_realloc(g, 48, 200);
  EXPECT_NE(moved, g);
  EXPECT_TRUE(holds(moved, 48, 11));
  EXPECT_TRUE(zero(moved, 48, 200));
  f = figures();
  EXPECT_EQ(f.used_blocks, 2);
  EXPECT_EQ(f.used_bytes, (3 + 26) * 8);

  // Growing within the block's own units clears the new bytes only.
  void* s = qe_alloc(20);  // 4 units: 24 data bytes
  fill(s, 24, 2);
  EXPECT_EQ(qe_realloc(s, 10, 24), s);
  EXPECT_TRUE(holds(s, 10, 2));
  EXPECT_TRUE(zero(s, 10, 24));

  // A negative old size keeps nothing; an old size beyond the block is not believed.
  void* n = qe_realloc(s, -1, 400);
  EXPECT_TRUE(zero(n, 0, 400));
  fill(c, 16, 4);
  void* l = qe_realloc(c, 100000, 150000);  // c holds 16 bytes, not 100000
  ASSERT_NE(l, nullptr);
  EXPECT_TRUE(holds(l, 16, 4));
  EXPECT_TRUE(zero(l, 16, 150000));
  EXPECT_TRUE(g_protocol.empty());

  void* fresh = qe_realloc(nullptr, 0, 32);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(zero(fresh, 0, 32));
  for (void* b : {fresh, moved, n, l}) EXPECT_EQ(qe_free(b), 0);
}

// A block's room: what it holds beyond the bytes asked for is usable, and
// growing within it keeps the address (tables that grow line by line rely on it).
TEST_F(Heap, BlockRoom) {
  struct Case {
    long asked, room;
  } cases[] = {{1, 8}, {8, 8}, {20, 24}, {1000, 1000}, {100001, 100008}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    void* p = qe_alloc(c.asked);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(_qe_block_room(p), c.room);
    fill(p, c.asked, 3);
    EXPECT_EQ(qe_realloc(p, c.asked, c.room), p);
    EXPECT_TRUE(holds(p, c.asked, 3));
    EXPECT_TRUE(zero(p, c.asked, c.room));
    EXPECT_EQ(qe_free(p), 0);
    EXPECT_EQ(_qe_block_room(p), 0);
  }
  int on_stack = 0;
  EXPECT_EQ(_qe_block_room(nullptr), 0);
  EXPECT_EQ(_qe_block_room(&on_stack), 0);
  void* inside = qe_alloc(64);
  EXPECT_EQ(_qe_block_room(static_cast<char*>(inside) + 8), 0);
  EXPECT_EQ(qe_free(inside), 0);
  EXPECT_EQ(figures().rc, 0);
}

TEST_F(Heap, ReleaseAllKeepsFullNodes) {
  void* small[3] = {qe_alloc(8), qe_alloc(100), qe_alloc(1000)};
  void* other_pool = qe_alloc(65000);  // does not fit behind them: a second pool
  void* full = qe_alloc(65488);        // fills a pool: on the full ring
  void* dedicated = qe_alloc(200000);
  Figures f = figures();
  EXPECT_EQ(f.nodes, 4);

  EXPECT_EQ(qe_free((void*)-1), 0);
  f = figures();
  EXPECT_EQ(f.rc, 0);
  EXPECT_EQ(f.nodes, 2);
  EXPECT_EQ(f.used_blocks, 2);
  EXPECT_EQ(f.node_bytes, kPoolBytes + 200000 / 8 * 8 + 8 + 32);

  // Blocks of released nodes are refused, not touched.
  for (void* p : small) EXPECT_EQ(qe_free(p), -1);
  EXPECT_EQ(qe_free(other_pool), -1);
  EXPECT_EQ(g_protocol.size(), 4u);
  EXPECT_EQ(qe_free(full), 0);
  EXPECT_EQ(qe_free(dedicated), 0);

  // The heap is usable again afterwards.
  void* p = qe_alloc(16);
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(qe_free(p), 0);
}

TEST_F(Heap, RandomUseKeepsContentsAndFigures) {
  struct Live {
    unsigned char* p;
    long n;
    unsigned char seed;
  };
  std::vector<Live> live;
  std::mt19937 rng(1234);
  auto size = [&] {
    int k = static_cast<int>(rng() % 100);
    return k < 80 ? 1 + static_cast<long>(rng() % 200) : k < 97 ? 1 + static_cast<long>(rng() % 20000) : 65000 + static_cast<long>(rng() % 100000);
  };
  for (int step = 0; step < 20000; ++step) {
    int what = static_cast<int>(rng() % 10);
    if (what < 5 || live.empty()) {
      long n = size();
      auto* p = static_cast<unsigned char*>(qe_alloc(n));
      ASSERT_NE(p, nullptr);
      ASSERT_TRUE(zero(p, 0, n));
      unsigned char seed = static_cast<unsigned char>(rng());
      fill(p, n, seed);
      live.push_back({p, n, seed});
    } else {
      size_t i = rng() % live.size();
      Live& l = live[i];
      ASSERT_TRUE(holds(l.p, l.n, l.seed)) << "step " << step;
      if (what < 8) {
        ASSERT_EQ(qe_free(l.p), 0);
        live[i] = live.back();
        live.pop_back();
      } else {
        long n = size();
        auto* p = static_cast<unsigned char*>(qe_realloc(l.p, l.n, n));
        ASSERT_NE(p, nullptr);
        long kept = n < l.n ? n : l.n;
        ASSERT_TRUE(holds(p, kept, l.seed));
        if (n > l.n) {
          ASSERT_TRUE(zero(p, l.n, n));
        }
        l.p = p;
        if (n > l.n) l.n = n;  // a shrunk block keeps its address and its old length
        fill(p, l.n, l.seed);
      }
    }
    if (step % 500 == 0) {
      Figures f = figures();
      ASSERT_EQ(f.rc, 0) << "step " << step;
      ASSERT_EQ(f.used_blocks, static_cast<long>(live.size()));
    }
  }
  for (Live& l : live) {
    ASSERT_TRUE(holds(l.p, l.n, l.seed));
    ASSERT_EQ(qe_free(l.p), 0);
  }
  EXPECT_TRUE(g_protocol.empty());
}

const char* task_name() { return "Demo"; }

TEST_F(Heap, Statistics) {
  void* p = qe_alloc(16);  // 3 units
  testing::internal::CaptureStderr();
  qe_mem_stat();
  qe_mem_stat();  // nothing changed: no line
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            std::to_string(getpid()) + ": Memory -> blocks = 1, size = 24 Bytes\n");
  EXPECT_TRUE(g_protocol.empty());

  // With a task the line names it, counts the data bytes and goes to the protocol.
  qe::set_heap_task_name_hook(task_name);
  void* q = qe_alloc(8);
  testing::internal::CaptureStderr();
  EXPECT_EQ(qe_alloc(0x7ffffffc), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Demo: Memory -> blocks = 2, size = 24 Bytes\n");
  ASSERT_EQ(g_protocol.size(), 1u);
  EXPECT_EQ(g_protocol[0], "Demo: Memory -> blocks = 2, size = 24 Bytes");
  qe_free(p), qe_free(q);
}

TEST_F(Heap, Bits) {
  unsigned char bytes[3] = {};
  EXPECT_EQ(qe_set_bit(bytes, 9, 1), 1);
  EXPECT_EQ(bytes[1], 0x02);
  EXPECT_EQ(qe_get_bit(bytes, 9), 1);
  EXPECT_EQ(qe_get_bit(bytes, 8), 0);
  EXPECT_EQ(qe_set_bit(bytes, 23, 1), 1);
  EXPECT_EQ(bytes[2], 0x80);
  EXPECT_EQ(qe_set_bit(bytes, 9, 2), 2);  // any status but 1 clears
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(qe_get_bit(bytes, 23), 1);
}

// --- damaged heap: the state lasts for the process, so each case is a child ---

std::vector<std::string> g_child_lines;
void child_protocol(const char* text) { g_child_lines.emplace_back(text); }

// After damage: C-heap blocks, cleared, never freed; figures refused.
int check_damaged_mode() {
  if (qe_get_last_error() != QE_ERROR_MEMORY) return 20;
  if (qe_alloc_check(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != -1) return 21;
  auto* p = static_cast<unsigned char*>(qe_alloc(-32));
  if (!p || !zero(p, 0, 32) || malloc_usable_size(p) < 32) return 22;
  fill(p, 32, 6);
  if (qe_free(p) != -1) return 23;
  auto* r = static_cast<unsigned char*>(qe_realloc(p, 32, 4000));
  if (!r || !holds(r, 32, 6) || !zero(r, 32, 4000)) return 24;
  size_t before = g_child_lines.size();
  qe_mem_stat();
  if (g_child_lines.size() != before + 1 || g_child_lines.back() != "Allocation table damaged") return 25;
  std::free(p);
  std::free(r);
  return 0;
}

QE_CHILD(damage_found_by_free) {
  qe::set_heap_protocol_hook(child_protocol);
  void* a = qe_alloc(16);
  void* b = qe_alloc(16);
  static_cast<int16_t*>(a)[-1] = -2;  // an overrun shrinks a's size: b no longer lies behind it
  if (qe_free(a) != -1) return 10;
  if (g_child_lines.size() != 1 || g_child_lines[0] != free_failure(a, "allocation table damaged")) return 11;
  if (qe_free(b) != -1) return 12;  // nothing is freed any more
  return check_damaged_mode();
}

QE_CHILD(damage_found_by_alloc) {
  qe::set_heap_protocol_hook(child_protocol);
  auto* a = static_cast<char*>(qe_alloc(16));
  int16_t pos = reinterpret_cast<int16_t*>(a)[-4];
  auto* node = a - 8 - pos * 8;
  reinterpret_cast<int32_t*>(node)[7] = 0x12345678;  // the pool's magic
  if (qe_alloc(40) != nullptr) return 10;
  if (g_child_lines.size() != 1 || g_child_lines[0] != "qe_alloc(40) failed, allocation table damaged") return 11;
  return check_damaged_mode();
}

// The "-alloc" switch: statistics after an allocation once the tick moved on.
QE_CHILD(statistics_switch) {
  qe::set_heap_protocol_hook(child_protocol);
  qe::set_heap_task_name_hook(task_name);
  void* a = qe_alloc(16);
  if (!g_child_lines.empty()) return 10;  // off by default
  qe::heap_statistics_on();
  qe::platform::sleep_ms(3);
  void* b = qe_alloc(16);
  if (g_child_lines.size() != 1 || g_child_lines[0] != "Demo: Memory -> blocks = 2, size = 32 Bytes") return 11;
  qe_free(a), qe_free(b);
  return 0;
}

TEST(HeapProcess, DamagedHeapFallsBackToCHeap) {
  for (const char* child : {"damage_found_by_free", "damage_found_by_alloc", "statistics_switch"}) {
    SCOPED_TRACE(child);
    pid_t pid = spawn_child(child);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(exit_code(wait_child(pid)), 0);
  }
}

}  // namespace
