// The name table's index: lookups give what a scan of the table in order
// gives (first match, exact case, resources, entries appended or moved in
// place), and their cost does not grow with the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/hmi/hmi.h"
#include "library/hmi/hmi_internal.h"
#include "library/resources/resources.h"
#include "tests/library/hmi/hmi_fixture.h"

namespace {

// The lookups' rules as a scan of the table in order.
struct Scan {
  const hmi_project& p;

  int32_t first(bool (*match)(const name_entry&), const char* name) const {
    for (int32_t i = 0; i < p.name_count; ++i)
      if (match(p.names[i]) && std::strcmp(p.names[i].name, name) == 0) return i;
    return -1;
  }
  int32_t with_ids(int32_t window, int32_t object, bool any_resource) const {
    for (int32_t i = 0; i < p.name_count; ++i) {
      const name_entry& e = p.names[i];
      if (e.window_id == window && e.object_id == object && (any_resource || e.resource_id == qe_rs_name())) return i;
    }
    return -1;
  }
  int32_t name_to_id(const char* name) const {
    int32_t i = first([](const name_entry& e) { return e.object_id != -1; }, name);
    if (i >= 0) {
      const name_entry& e = p.names[i];
      return e.window_id < -1 ? static_cast<int32_t>(static_cast<uint32_t>(e.window_id) << 16 |
                                                     (static_cast<uint32_t>(e.object_id) & 0xffff))
                              : e.object_id;
    }
    const char* buttons[] = {"QE_CANCEL", "QE_OK", "QE_CONTINUE", "QE_YES", "QE_NO"};
    for (int32_t b = 0; b < 5; ++b)
      if (std::strcmp(buttons[b], name) == 0) return -2 - b;
    return -1;
  }
  int32_t window_name_to_id(const char* name) const {
    int32_t i = first([](const name_entry& e) { return e.object_id == -1 && e.window_id != -1; }, name);
    if (i >= 0) return p.names[i].window_id;
    const struct {
      const char* name;
      int32_t id;
    } pools[] = {{"QE_TEXT_POOL", -2}, {"QE_ICON_POOL", -3}, {"QE_BITMAP_POOL", -4}, {"QE_VECTOR_OBJECT_POOL", -7}};
    for (const auto& pool : pools)
      if (std::strcmp(pool.name, name) == 0) return pool.id;
    i = first([](const name_entry& e) { return e.window_id == -1 && e.object_id != -1; }, name);
    return i >= 0 ? p.names[i].object_id : -1;
  }
  // The names section as the writer lists it from the sorted table.
  std::string defines_of(int32_t window) const {
    std::string out;
    for (int32_t i = 0; i < p.name_count; ++i)
      if (p.names[i].window_id == window && p.names[i].object_id != -1)
        out += "\t\t\t<define name=\"" + std::string(p.names[i].name) + "\" id=\"" +
               std::to_string(p.names[i].object_id) + "\"/>\r\n";
    return out;
  }
};

const char* const kNames[] = {"a", "A", "ab", "aB", "Ab", "QE_OK", "QE_NO", "QE_TEXT_POOL", "QE_ICON_POOL", "x", ""};
const char* const kOtherNames[] = {"b", "a ", "AB", "QE_CANCEL", "QE_BITMAP_POOL", "xx"};
const int32_t kWindows[] = {-7, -4, -3, -2, -1, 0, 1, 2, 3};
const int32_t kObjects[] = {-6, -5, -3, -2, -1, 0, 1, 2, 7, 0x12345};

// A new table of `count` entries drawn from the lists above.
void fill_table(hmi_project* p, int32_t count, uint32_t seed) {
  p->names = static_cast<name_entry*>(qe_calloc(count, sizeof(name_entry)));
  p->name_room = p->name_count = count;
  for (int32_t i = 0; i < count; ++i) {
    auto next = [&seed](size_t n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) % n;
    };
    name_entry& e = p->names[i];
    std::strcpy(e.name, kNames[next(std::size(kNames))]);
    e.window_id = kWindows[next(std::size(kWindows))];
    e.object_id = kObjects[next(std::size(kObjects))];
    e.resource_id = qe_rs_name() + static_cast<int32_t>(next(2));
  }
}

qe::test::Project table_project(int32_t count, uint32_t seed) {
  auto* p = static_cast<hmi_project*>(qe_alloc(sizeof(hmi_project)));
  fill_table(p, count, seed);
  return qe::test::Project(p);
}

void expect_ids_as_scanned(hmi_project* p, int32_t w, int32_t o) {
  int32_t i = Scan{*p}.with_ids(w, o, false);
  if (i >= 0)
    EXPECT_EQ(XML_IDToName(p, w, o), p->names[i].name) << w << "," << o;
  else
    EXPECT_STREQ(XML_IDToName(p, w, o), "") << w << "," << o;
}

void expect_as_scanned(hmi_project* p) {
  Scan scan{*p};
  std::vector<const char*> names(std::begin(kNames), std::end(kNames));
  names.insert(names.end(), std::begin(kOtherNames), std::end(kOtherNames));
  for (const char* name : names) {
    EXPECT_EQ(XML_NameToID(p, name), scan.name_to_id(name)) << '"' << name << '"';
    EXPECT_EQ(XML_WindowNameToID(p, name), scan.window_name_to_id(name)) << '"' << name << '"';
  }
  for (int32_t w : kWindows) {
    for (int32_t o : kObjects) expect_ids_as_scanned(p, w, o);
    int32_t i = scan.with_ids(w, -1, false);
    EXPECT_EQ(XML_WindowIDToName(p, w), i >= 0 ? p->names[i].name : nullptr) << w;
  }
}

TEST(HmiNameIndex, LookupsAsAScanFindsThem) {
  qe::test::Project p = table_project(400, 7);
  {
    SCOPED_TRACE("read");
    expect_as_scanned(p.get());
  }
  {
    SCOPED_TRACE("entries added one by one between lookups");
    for (int32_t w : kWindows) {
      for (int32_t o : kObjects) {
        bool fresh = w != -1 && Scan{*p}.with_ids(w, o, true) < 0;
        EXPECT_EQ(qe::hmi::name_table_add(p.get(), w, o), fresh) << w << "," << o;
        expect_ids_as_scanned(p.get(), w, o);
      }
    }
    expect_as_scanned(p.get());
  }
  {
    SCOPED_TRACE("entries sorted in place by the writer");
    // The names section comes with a program.
    p->windows = static_cast<hmi_window*>(qe_calloc(1, sizeof(hmi_window)));
    p->window_count = 1;
    int32_t length = 0;
    char* text = XML_WriteFileToMemory(p.get(), nullptr, &length);
    ASSERT_NE(text, nullptr);
    std::string written(text, static_cast<size_t>(length));
    qe_free(text);
    expect_as_scanned(p.get());
    // Each window's and pool's defines, as a scan of the sorted table lists them.
    std::string section = written.substr(written.find("\t<names>"));
    const char* window = XML_WindowIDToName(p.get(), 2);
    ASSERT_NE(window, nullptr);
    const struct {
      int32_t id;
      std::string head;
    } groups[] = {{QE_ICON_POOL_ID, "\t\t<pool class=\"icon\">\r\n"},
                  {2, "\t\t<window name=\"" + std::string(window) + "\" id=\"2\">\r\n"}};
    for (const auto& g : groups) {
      size_t at = section.find(g.head);
      ASSERT_NE(at, std::string::npos) << g.head;
      std::string defines = Scan{*p}.defines_of(g.id);
      EXPECT_EQ(section.substr(at + g.head.size(), defines.size()), defines) << g.head;
    }
  }
}

TEST(HmiNameIndex, ATableReplacedAtTheSameSizeIsNoticed) {
  qe::test::Project p = table_project(200, 3);
  EXPECT_EQ(XML_WindowNameToID(p.get(), "a"), Scan{*p}.window_name_to_id("a"));
  // A new table of the same length, the old one freed first: the heap may
  // hand out the same address.
  qe_free(p->names);
  fill_table(p.get(), 200, 11);
  expect_as_scanned(p.get());
}

// A table of `windows` window entries with nine defines each.
qe::test::Project windows_project(int32_t windows) {
  auto* p = static_cast<hmi_project*>(qe_alloc(sizeof(hmi_project)));
  int32_t count = windows * 10;
  p->names = static_cast<name_entry*>(qe_calloc(count, sizeof(name_entry)));
  p->name_room = p->name_count = count;
  for (int32_t w = 0, i = 0; w < windows; ++w) {
    for (int32_t o = -1; o < 9; ++o, ++i) {
      name_entry& e = p->names[i];
      std::string name = o < 0 ? "W" + std::to_string(w) : "O" + std::to_string(w) + "_" + std::to_string(o);
      std::strcpy(e.name, name.c_str());
      e.window_id = w;
      e.object_id = o;
      e.resource_id = qe_rs_name();
    }
  }
  return qe::test::Project(p);
}

// Every entry of a large table is found by its name and by its ids, and
// adding it again is refused as present. How fast is the bench's to say.
TEST(HmiNameIndex, EveryEntryOfALargeTableIsFound) {
  qe::test::Project p = windows_project(3200);
  hmi_project* q = p.get();
  for (int32_t i = 0; i < q->name_count; ++i) {
    const name_entry& e = q->names[i];
    int32_t id = e.object_id < 0 ? XML_WindowNameToID(q, e.name) : XML_NameToID(q, e.name);
    EXPECT_EQ(id, e.object_id < 0 ? e.window_id : e.object_id) << e.name;
    EXPECT_EQ(XML_IDToName(q, e.window_id, e.object_id), e.name);
    EXPECT_FALSE(qe::hmi::name_table_add(q, e.window_id, e.object_id)) << e.name;
  }
}

}  // namespace
