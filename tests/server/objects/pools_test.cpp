// Pools and side data: icon images mended on load, copies of pool entries,
// object states and scroll links.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "server/core/request_loop.h"
#include "tests/server/objects/object_fixture.h"

namespace {

using namespace qe;

constexpr int32_t kErrorNumber = 0xff;

class Pools : public qe::test::ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    rsc_ = make_rsc("pools");
  }
  obj_rec* obj(int32_t tree, int32_t number) { return find_obj(tree, number); }
  int32_t rsc_ = -1;
};

// A 768-byte icon-pool entry beginning with `head`; its id.
int32_t icon_entry(const std::vector<uint8_t>& head) {
  int32_t id = add_pool_entry(QE_ICON_POOL, -1, nullptr);
  pool_entry& e = rsc().icon_pool[rsc().icon_pool_count - 1];
  auto* data = static_cast<uint8_t*>(qe_alloc(768));
  std::memset(data, 0x5A, 768);
  std::memcpy(data, head.data(), head.size());
  e.data = data;
  save_rsc_globals();
  return id;
}

TEST_F(Pools, IconImagesInAnyKnownFormAreKeptOthersMended) {
  const uint8_t blank_icon[8] = {0, 0, 1, 0, 1, 0, 32, 32};
  struct Case {
    const char* what;
    std::vector<uint8_t> head;
    bool kept;
  } cases[] = {
      {"BMP", {'B', 'M'}, true},
      {"BMP with the letters the other way round", {'M', 'B'}, true},
      {"BMP in small letters", {'b', 'm'}, true},
      {"PNG", {0x89, 'P', 'N', 'G'}, true},
      {"JPEG", {0xFF, 0xD8, 0xFF}, true},
      {"vector object", {0, 0, 0, 0, 52, 0, 0, 0}, true},
      {"icon file", {0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 38}, true},
      {"GIF", {'G', 'I', 'F', '8'}, false},
      {"cursor file", {0, 0, 2, 0, 1, 0}, false},
      {"no image", {1, 2, 3, 4}, false},
  };
  std::vector<int32_t> ids;
  for (const Case& c : cases) ids.push_back(icon_entry(c.head));
  repair_icon_images();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const auto* data = static_cast<const uint8_t*>(rsc().icon_pool[i].data);
    EXPECT_EQ(rsc().icon_pool[i].id, ids[i]);
    EXPECT_EQ(std::memcmp(data, cases[i].head.data(), cases[i].head.size()) == 0, cases[i].kept);
    EXPECT_EQ(std::memcmp(data, blank_icon, sizeof blank_icon) == 0, !cases[i].kept);
  }
}

TEST_F(Pools, FlagBit3WithTheSwitchReusesAnEntryByIdAndName) {
  const int32_t from = rsc_;
  const int32_t id = add_pool_entry(QE_TEXT_POOL, 4, "Greeting");
  rsc().text_pool[0].data = mem_wcsdup(u"hello");
  save_rsc_globals();
  struct Case {
    int32_t flags;
    bool by_name;
    bool reused;
  } cases[] = {{0, false, false}, {8, false, false}, {0, true, false}, {8, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << ", switch " << c.by_name);
    // The target has the same id and name with another text.
    const int32_t to = make_rsc(c.by_name ? (c.flags ? "t11" : "t01") : (c.flags ? "t10" : "t00"));
    ASSERT_EQ(add_pool_entry(QE_TEXT_POOL, 4, "Greeting"), 4);
    rsc().text_pool[0].data = mem_wcsdup(u"other");
    save_rsc_globals();
    pool_copy_by_name() = c.by_name;
    const int32_t got = pool_copy(QE_TEXT_POOL, from, to, id, c.flags);
    pool_copy_by_name() = false;
    EXPECT_EQ(current_rsc(), to);
    EXPECT_EQ(got == id, c.reused) << got;
    EXPECT_EQ(rsc().text_pool_count, c.reused ? 1 : 2);
  }
}

TEST_F(Pools, ObjectStateSetsAndClearsItsBits) {
  const int32_t t = make_tree({QE_TEXT}, 1);
  struct Step {
    int32_t state;
    uint8_t stat;
    int32_t result;
  } steps[] = {
      {1, 0x01, 0},   {1, 0x01, -1},  // unchanged: -1 without drawing
      {8, 0x09, 0},   {3, 0x09, -1},  // bit 1 of the state is ignored: 3 is 1
      {0, 0x00, 0},   {2, 0x00, -1},  // 2 is 0
      {10, 0x08, 0},  {5, 0x08, -1},  // other values change nothing
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.state);
    EXPECT_EQ(obj_state(t, 1, s.state), s.result);
    EXPECT_EQ(obj(t, 1)->stat & 0x09, s.stat);
  }
  obj(t, 1)->stat |= 0x40;  // bits other than 0 and 3 stay
  EXPECT_EQ(obj_state(t, 1, 0), 0);
  EXPECT_EQ(obj(t, 1)->stat, 0x40);

  error_word = -1;
  EXPECT_EQ(obj_state(t, 9, 1), -1);  // no such object
  EXPECT_EQ(obj_state(-500, 0, 1), -1);  // the icon of an iconified window that does not exist
  EXPECT_EQ(error_word & kErrorNumber, 16);
}

TEST_F(Pools, SynchronizeLinksObjectsOfTheSameType) {
  const int32_t t = make_tree({QE_L_BOX, QE_L_BOX, QE_L_BOX, QE_TEXT}, 1);
  auto links = [&](int32_t number) {
    const list_rec& l = rsc().lists[obj(t, number)->structur];
    return std::vector<int32_t>{l.sync[0], l.sync[1]};
  };
  EXPECT_EQ(obj_synchronize(t, 1, 2, 3), 0);
  EXPECT_EQ(links(1), (std::vector<int32_t>{static_cast<int32_t>(0x80000002u), static_cast<int32_t>(0x80000003u)}));
  EXPECT_EQ(obj_synchronize(t, 1, -1, 2), 0);
  EXPECT_EQ(links(1), (std::vector<int32_t>{-1, static_cast<int32_t>(0x80000002u)}));

  struct Refusal {
    const char* what;
    int32_t object, first, second;
  } refusals[] = {
      {"a partner of another type", 1, 4, -1},
      {"an object that scrolls nothing", 4, -1, -1},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    error_word = -1;
    EXPECT_EQ(obj_synchronize(t, r.object, r.first, r.second), -1);
    EXPECT_EQ(error_word & kErrorNumber, 2);
  }
  EXPECT_EQ(links(1), (std::vector<int32_t>{-1, static_cast<int32_t>(0x80000002u)}));  // unchanged
  EXPECT_EQ(obj_synchronize(t, 1, 9, -1), -1);  // no such partner
}

}  // namespace
