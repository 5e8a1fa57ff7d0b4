// The text pool in the name update: its entries come from the server's
// resource information and type list, asked of a raw-protocol peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <string>
#include <vector>

#include "library/hmi/hmi.h"
#include "library/hmi/hmi_internal.h"
#include "library/objects/objects.h"
#include "tests/library/hmi/hmi_fixture.h"
#include "tests/library/hmi/names_peer.h"
#include "tests/support/raw_peer.h"

using namespace qe::test;

namespace {

QE_RAW_PEER_CHILD(names_pool_peer, NamesPeer)

struct Want {
  int32_t window, object;
  std::string name;
  auto operator<=>(const Want&) const = default;
};

// The name table in a fixed order.
std::vector<Want> table(const hmi_project& p) {
  std::vector<Want> out;
  for (int32_t i = 0; i < p.name_count; ++i) {
    const name_entry& e = p.names[i];
    out.push_back({e.window_id, e.object_id, e.name});
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::ostream& operator<<(std::ostream& o, const Want& w) {
  return o << '{' << w.window << ',' << w.object << ",\"" << w.name << "\"}";
}

class HmiNamesPool : public RawPeerTest {
 protected:
  void SetUp() override {
    start("names_pool_peer", "namesclient");
  }

  // The resource information the peer hands out, with `entries` text-pool entries.
  void pool_of(int32_t entries) {
    std::vector<int32_t> info(25, 0);
    info[17] = entries;
    reply(QE_CMD_get_rsc_info, 2, info.data(), info.size() * 4);
  }

  static Project small_project() {
    return read_project_text(project_xml(
        "<program>\n<window name=\"A\">\n<object name=\"QE_OK\"/>\n<object name=\"Obj\"/>\n</window>\n</program>\n"
        "<names>\n<window name=\"A\" id=\"0\">\n<define name=\"Obj\" id=\"1\"/>\n</window>\n</names>\n"));
  }
};

TEST_F(HmiNamesPool, PoolEntriesFromTheServer) {
  // The type list's numbers stand behind half a round of slots: (16,000 - 40) / 4 a round.
  const int32_t second = ((16000 - 40) / 4 + 1) / 2 + 5;
  const int16_t numbers[2] = {3, 4};
  reply(QE_CMD_get_obj_typs, second, numbers, sizeof numbers);

  const std::vector<Want> rest = {{0, -1, "A"}, {0, -3, "QE_OK"}, {0, 1, "Obj"}};
  const std::vector<Want> pool = {{-2, -1, ""}, {-2, 3, "T3"}, {-2, 4, ""}};
  const struct Case {
    const char* what;
    int32_t info_answer, entries, types_answer;
    bool asks_types;
    std::vector<Want> want_pool;
  } cases[] = {
      {"two entries", 0, 2, 2, true, pool},
      {"no resource information", -1, 2, 2, false, {}},
      {"an empty pool", 0, 0, 2, false, {}},
      {"the type list fails", 0, 2, -1, true, {{-2, -1, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pool_of(c.entries);
    answers(QE_CMD_get_rsc_info, {c.info_answer});
    answers(QE_CMD_get_obj_typs, {c.types_answer});
    Project p = small_project();
    ASSERT_NE(p, nullptr);
    take();
    ASSERT_EQ(XML_UpdateNames(p.get()), 0);

    std::vector<Want> want = c.want_pool;
    want.insert(want.end(), rest.begin(), rest.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(table(*p), want);

    // Each entry asks which resource is current and the names are paged; the
    // tree and object names come with a resource information each, then the
    // pool's questions follow.
    std::vector<Seen> seen = take();
    std::erase_if(seen, [](const Seen& s) {
      return s.cmd == QE_CMD_rs_name || s.cmd == QE_CMD_get_memlist || s.cmd == QE_CMD_get_name;
    });
    ASSERT_EQ(seen.size(), c.asks_types ? 4u : 3u);
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(seen[k].cmd, QE_CMD_get_rsc_info);
      EXPECT_EQ(seen[k].slots, (std::vector<int32_t>{-1, seen[k].args + 8}));
    }
    if (c.asks_types) {
      EXPECT_EQ(seen[3].cmd, QE_CMD_get_obj_typs);
      EXPECT_EQ(seen[3].slots[0], QE_TEXT_POOL_ID);
      EXPECT_EQ(seen[3].slots[4], c.entries);
    }
  }
}

}  // namespace
