// Property changes: the wire records and the queue sent at qe_flush.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/vectors/vector.h"
#include "library/vectors/vector_internal.h"

namespace {

using qe::load_le32;

struct Sent {
  int tree, object, kind, resource;
  std::vector<uint8_t> block;
};

// What the fake server saw, in order.
struct Server {
  std::vector<Sent> sent;
  std::vector<int> switches;
  int resource = 1;
  int flushes = 0;
};
Server* server = nullptr;

int fake_set_data(int tree, int object, int kind, const void* data, long size) {
  const auto* p = static_cast<const uint8_t*>(data);
  server->sent.push_back({tree, object, kind, server->resource, std::vector<uint8_t>(p, p + size)});
  return 0;
}
int fake_rs_name() { return server->resource; }
int fake_rs_change(intptr_t id) {
  server->switches.push_back(static_cast<int>(id));
  server->resource = static_cast<int>(id);
  return server->resource;
}
int fake_flush() {
  ++server->flushes;
  qe::vector_properties_flush();
  return 0;
}

class VectorProps : public ::testing::Test {
 protected:
  void SetUp() override {
    server = &fake;
    qe::set_vector_property_calls({fake_set_data, fake_rs_name, fake_rs_change, fake_flush});
  }
  void TearDown() override {
    qe::vector_properties_flush();
    qe::set_vector_property_calls({});
    server = nullptr;
  }
  Server fake;
};

// The records of one block: name, kind, data length, data.
struct Record {
  std::string name;
  int32_t kind;
  std::vector<uint8_t> data;
};
std::vector<Record> records(const std::vector<uint8_t>& block) {
  std::vector<Record> out;
  for (size_t at = 0; at + 44 <= block.size();) {
    Record r{reinterpret_cast<const char*>(block.data() + at), load_le32(block.data() + at + 36), {}};
    const size_t length = static_cast<size_t>(load_le32(block.data() + at + 40));
    EXPECT_EQ(length % 4, 0u);
    r.data.assign(block.begin() + static_cast<long>(at + 44), block.begin() + static_cast<long>(at + 44 + length));
    out.push_back(r);
    at += 44 + length;
  }
  return out;
}

TEST_F(VectorProps, RecordsOfEachValueType) {
  vector_property p[4] = {};
  std::strcpy(p[0].name, "level");
  p[0].kind = QE_VP_INT;
  p[0].value.i = 0x01020304;
  std::strcpy(p[1].name, "label");
  p[1].kind = QE_VP_TEXT8;
  p[1].value.text8 = "ab";
  std::strcpy(p[2].name, "title");
  p[2].kind = QE_VP_TEXT16 | QE_VP_ANIMATED;
  p[2].value.text16 = u"\u00c4bc";
  std::strcpy(p[3].name, "empty");
  p[3].kind = QE_VP_TEXT8;
  EXPECT_EQ(qe_vector_property_set(3, 7, p, 4), 0);
  ASSERT_EQ(fake.sent.size(), 1u);
  EXPECT_EQ(fake.sent[0].kind, 8);
  EXPECT_EQ(fake.sent[0].tree, 3);
  EXPECT_EQ(fake.sent[0].object, 7);
  const auto r = records(fake.sent[0].block);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].name, "level");
  EXPECT_EQ(r[0].data, (std::vector<uint8_t>{4, 3, 2, 1}));
  EXPECT_EQ(r[1].data, (std::vector<uint8_t>{'a', 0, 'b', 0, 0, 0, 0, 0}));  // 6 bytes padded to 8
  EXPECT_EQ(r[2].kind, QE_VP_TEXT16 | QE_VP_ANIMATED);
  EXPECT_EQ(r[2].data, (std::vector<uint8_t>{0xC4, 0, 'b', 0, 'c', 0, 0, 0}));
  EXPECT_EQ(r[3].data, (std::vector<uint8_t>{0, 0, 0, 0}));

  const char payload[] = {1, 2, 3, 4, 5};
  vector_property_data d = {};
  std::strcpy(d.head, "raw");
  d.data = payload;
  d.length = 5;
  EXPECT_EQ(qe_vector_property_set_data(3, 8, &d, 1), 0);
  const auto rd = records(fake.sent[1].block);
  ASSERT_EQ(rd.size(), 1u);
  EXPECT_EQ(rd[0].data, (std::vector<uint8_t>{1, 2, 3, 4, 5, 0, 0, 0}));
}

TEST_F(VectorProps, QueueIsGroupedByObjectInOrderOfFirstAppearance) {
  EXPECT_EQ(qe_vector_property_animate(1, 10, "a", 1), 0);
  EXPECT_EQ(qe_vector_property_animate(1, 20, "b", 2), 0);
  EXPECT_EQ(qe_vector_property_animate_float(1, 10, "c", 1.5f), 0);
  EXPECT_TRUE(fake.sent.empty());
  EXPECT_EQ(qe::vector_properties_pending(), 3);
  qe::vector_properties_flush();
  EXPECT_EQ(qe::vector_properties_pending(), 0);
  ASSERT_EQ(fake.sent.size(), 2u);
  EXPECT_EQ(fake.sent[0].object, 10);
  const auto first = records(fake.sent[0].block);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].name, "a");
  EXPECT_EQ(first[0].kind, 32);
  EXPECT_EQ(first[1].name, "c");
  EXPECT_EQ(first[1].kind, 35);
  float f;
  std::memcpy(&f, first[1].data.data(), 4);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(fake.sent[1].object, 20);
  EXPECT_TRUE(fake.switches.empty());
}

TEST_F(VectorProps, TheNinetyNinthChangeFlushes) {
  for (int i = 0; i < 98; ++i) ASSERT_EQ(qe_vector_property_animate(1, i % 3, "v", i), 0);
  EXPECT_EQ(fake.flushes, 0);
  EXPECT_TRUE(fake.sent.empty());
  EXPECT_EQ(qe_vector_property_animate(1, 0, "v", 98), 0);
  EXPECT_EQ(fake.flushes, 1);
  EXPECT_EQ(fake.sent.size(), 3u);
  EXPECT_EQ(qe::vector_properties_pending(), 0);
}

TEST_F(VectorProps, NamesAreChecked) {
  const std::string thirty(30, 'n');
  EXPECT_EQ(qe_vector_property_animate(1, 1, thirty.c_str(), 1), 0);
  EXPECT_EQ(qe_vector_property_animate(1, 1, (thirty + "n").c_str(), 1), -1);
  EXPECT_EQ(qe_vector_property_animate(1, 1, nullptr, 1), -1);
  EXPECT_EQ(qe_vector_property_animate_float(1, 1, nullptr, 1), -1);
  EXPECT_EQ(qe::vector_properties_pending(), 1);
}

TEST_F(VectorProps, ChangesGoToTheirResource) {
  fake.resource = 4;
  qe_vector_property_animate(1, 1, "x", 1);
  fake.resource = 1;
  qe_vector_property_animate(1, 1, "y", 2);
  qe::vector_properties_flush();
  ASSERT_EQ(fake.sent.size(), 2u);
  EXPECT_EQ(fake.sent[0].resource, 4);
  EXPECT_EQ(fake.sent[1].resource, 1);
  EXPECT_EQ(fake.switches, (std::vector<int>{4, 1}));
}

}  // namespace
