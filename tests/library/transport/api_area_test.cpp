#include "library/transport/api_area.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "library/connection/connect.h"
#include "library/core/fifo.h"
#include "library/core/modules.h"

namespace {

struct OffsetsCase {
  int32_t tasks, records, events, data;
  // M, [3], [6], [7], [8], [9], [10], [11], [13], total
  int32_t m, status, busy, request, new_task, table, modules, records_at, ready;
  long total;
};

// The first row is the documented example; the others follow the table's formulas
// by hand, the second being the server's defaults.
const OffsetsCase kOffsets[] = {
    {4, 0, 240, 1000, 1408, 1528, 1540, 1544, 1620, 2000, 3712, 9344, 9344, 13356},
    {32, 0, 4800, 4000, 8968, 9088, 9100, 9132, 9320, 11940, 25636, 312612, 312612, 316624},
    {0, 0, 0, 0, 168, 288, 300, 300, 360, 420, 420, 420, 420, 4432},
    {8, 3, 480, 1000, 1648, 1768, 1780, 1788, 1880, 2580, 6004, 19188, 19620, 23632},
};

TEST(ApiArea, OffsetsTable) {
  for (const auto& c : kOffsets) {
    SCOPED_TRACE(testing::Message() << "T=" << c.tasks << " R=" << c.records << " E=" << c.events
                                    << " D=" << c.data);
    api_comm_offsets o;
    long total = qe_calculate_api_communication_offsets(&o, c.tasks, c.records, c.events, c.data);
    EXPECT_EQ(total, c.total);
    const int32_t* v = o.offset;
    EXPECT_EQ(v[0], c.m);
    EXPECT_EQ(v[1], 88);
    EXPECT_EQ(v[2], 120);
    EXPECT_EQ(v[3], c.status);
    EXPECT_EQ(v[4], c.m + 124);
    EXPECT_EQ(v[5], c.m + 128);
    EXPECT_EQ(v[6], c.busy);
    EXPECT_EQ(v[7], c.request);
    EXPECT_EQ(v[8], c.new_task);
    EXPECT_EQ(v[9], c.table);
    EXPECT_EQ(v[10], c.modules);
    EXPECT_EQ(v[11], c.records_at);
    EXPECT_EQ(v[12], c.records_at);
    EXPECT_EQ(v[13], c.ready);
    EXPECT_EQ(v[14], c.ready + 4);
    EXPECT_EQ(v[15], c.ready + 8);
    EXPECT_EQ(v[16], c.ready + 12);
    if (c.records == 0) {  // the closed form for areas without records
      EXPECT_EQ(total, c.data + c.events + long{c.tasks} * (c.data + c.events + 681) + 4432);
    }
  }
}

TEST(ApiArea, OffsetsWithRecordsAndRegions) {
  // Records sit between the modules and the ready word; every region follows the last.
  for (int32_t r : {1, 7, 100}) {
    api_comm_offsets a, b;
    long without = qe_calculate_api_communication_offsets(&a, 12, 0, 960, 2000);
    long with = qe_calculate_api_communication_offsets(&b, 12, r, 960, 2000);
    EXPECT_EQ(with - without, 144L * r);
    EXPECT_EQ(b.offset[QE_OFS_RECORDS], b.offset[QE_OFS_TASK_MODULES] + 12 * b.offset[0]);
    EXPECT_EQ(b.offset[QE_OFS_READY], b.offset[QE_OFS_RECORDS] + 144 * r);
    for (int i = 0; i <= QE_OFS_RECORDS; ++i) EXPECT_EQ(a.offset[i], b.offset[i]) << i;
  }
}

TEST(ApiArea, OffsetsRefuseBadSizes) {
  api_comm_offsets o;
  EXPECT_EQ(qe_calculate_api_communication_offsets(&o, -4, 0, 240, 1000), -1);
  EXPECT_EQ(qe_calculate_api_communication_offsets(&o, 4, -1, 240, 1000), -1);
  EXPECT_EQ(qe_calculate_api_communication_offsets(&o, 4, 0, 240, -1000), -1);
  // Would not be addressable with the area's 32-bit words.
  EXPECT_EQ(qe_calculate_api_communication_offsets(&o, 0x40000, 0, 240000, 1000000), -1);
  EXPECT_EQ(qe_calculate_api_communication_offsets(&o, 4, 0, 0x7fffffff, 0x7fffffff), -1);
  EXPECT_EQ(o.offset[QE_OFS_TASK_TABLE], 0);
  EXPECT_EQ(qe_calculate_api_communication_offsets(nullptr, 4, 0, 240, 1000), -1);
}

// A process that has not connected maps the display's area itself.
TEST(ApiArea, ParametersMapTheAreaWhenNotConnected) {
  qe::api_detach();
  qe_set_displayname(("ap" + std::to_string(getpid())).c_str());
  api_comm_offsets want;
  const long total = qe_calculate_api_communication_offsets(&want, 4, 0, 240, 1000);
  auto* h = static_cast<api_area*>(qe_create_shared_memory("qeapi", total, 1));
  ASSERT_NE(h, nullptr);
  h->base = QE_PSEUDO_BASE;
  h->max_tasks = 4;
  h->data_size = 1000;
  h->event_size = 240;

  api_comm_offsets got;
  EXPECT_EQ(_qe_get_api_communication_parameters(&got), total);
  EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
  EXPECT_EQ(qe_get_max_tasks(), 4);
  EXPECT_EQ(qe_sizeof_data(), 1000);
  EXPECT_NE(qe_get_task_table(), nullptr);
  EXPECT_EQ(qe_get_task_table_id(), -1);  // mapped, not connected
  qe::api_detach();
  qe_shared_memory_close("qeapi");
  qe_free_shared_memory("qeapi");
  api_comm_offsets none;
  EXPECT_EQ(_qe_get_api_communication_parameters(&none), 0);
}

TEST(ApiArea, NotConnected) {
  qe::api_detach();
  api_comm_offsets o;
  EXPECT_EQ(_qe_get_api_communication_parameters(&o), 0);
  EXPECT_EQ(qe_get_task_table(), nullptr);
  EXPECT_EQ(qe_get_max_tasks(), 0);
  EXPECT_EQ(qe_sizeof_data(), 0);
  EXPECT_EQ(qe_sizeof_event(), 0);
  EXPECT_EQ(qe_get_new_task_fifo(), nullptr);
  EXPECT_EQ(qe_event_status(), nullptr);
  EXPECT_EQ(qe_get_server_modul_addr(), nullptr);
  EXPECT_EQ(qe_server_modul_offset(), 0);
  EXPECT_EQ(qe_get_server_modul_offset(), 0);
  EXPECT_EQ(qe_server_modul_data(), nullptr);
  EXPECT_EQ(qe_event_ptr(), nullptr);
  EXPECT_EQ(qe_get_task_table_id(), -1);
  EXPECT_EQ(qe_get_server_version(), -1);
  EXPECT_EQ(qe::api_task_module(0), nullptr);
}

// A process-memory area laid out as the server builds it.
class AttachedArea : public testing::Test {
 protected:
  static constexpr int32_t kTasks = 4, kEvents = 240, kData = 1000;

  void SetUp() override {
    size_ = qe_calculate_api_communication_offsets(&o_, kTasks, 0, kEvents, kData);
    mem_.assign(static_cast<size_t>(size_) / 8 + 1, 0);
    base_ = reinterpret_cast<char*>(mem_.data());
    auto* h = reinterpret_cast<api_area*>(base_);
    h->base = QE_PSEUDO_BASE;
    h->max_tasks = kTasks;
    h->data_size = kData;
    h->event_size = kEvents;
    for (int i = 0; i < kTasks; ++i) table()[i].module = QE_PSEUDO_BASE + module_offset(i);
    table()[0].version = 7406;
  }
  void TearDown() override { qe::api_detach(); }

  task_entry* table() { return reinterpret_cast<task_entry*>(base_ + o_.offset[QE_OFS_TASK_TABLE]); }
  int32_t module_offset(int i) { return o_.offset[QE_OFS_TASK_MODULES] + i * o_.offset[0]; }

  api_comm_offsets o_;
  long size_;
  std::vector<uint64_t> mem_;
  char* base_;
};

TEST_F(AttachedArea, AccessorsAndTranslation) {
  ASSERT_TRUE(qe::api_attach(base_, static_cast<size_t>(size_)));
  api_comm_offsets got;
  EXPECT_EQ(_qe_get_api_communication_parameters(&got), size_);
  EXPECT_EQ(std::memcmp(&got, &o_, sizeof got), 0);
  EXPECT_EQ(qe_get_task_table(), table());
  EXPECT_EQ(qe_get_max_tasks(), kTasks);
  EXPECT_EQ(qe_sizeof_data(), kData);
  EXPECT_EQ(qe_sizeof_event(), kEvents);
  EXPECT_EQ(qe_get_new_task_fifo(), base_ + 1620);
  EXPECT_EQ(reinterpret_cast<char*>(qe_event_status()), base_ + 1528);
  EXPECT_EQ(reinterpret_cast<char*>(qe_get_server_modul_addr()), base_ + 88);
  EXPECT_EQ(static_cast<char*>(qe_server_modul_data()), base_ + 88 + 108 + kEvents);
  EXPECT_EQ(qe_get_server_version(), 7406);
  EXPECT_EQ(qe_get_task_table_id(), -1);

  // Mapping offset in 64 bits: own base minus the stored pseudo base.
  intptr_t offset = qe_get_server_modul_offset();
  EXPECT_EQ(offset, reinterpret_cast<intptr_t>(base_) - QE_PSEUDO_BASE);
  EXPECT_EQ(qe_server_modul_offset(), offset);
  // A stored module address plus the mapping offset is the module in this process.
  EXPECT_EQ(reinterpret_cast<char*>(table()[2].module + offset), base_ + module_offset(2));
  EXPECT_EQ(reinterpret_cast<char*>(qe::api_task_module(2)), base_ + module_offset(2));
  EXPECT_EQ(qe::api_task_module(kTasks), nullptr);
  EXPECT_EQ(qe::api_task_module(-1), nullptr);

  const qe::PseudoMap& map = qe::api_map();
  char* args = base_ + module_offset(1) + 108 + kEvents;
  int32_t pseudo = map.to_pseudo(args, kData);
  EXPECT_EQ(pseudo, QE_PSEUDO_BASE + module_offset(1) + 108 + kEvents);
  EXPECT_EQ(map.from_pseudo(pseudo, kData), args);
  EXPECT_EQ(map.from_pseudo(table()[1].module, sizeof(task_module)), base_ + module_offset(1));
}

TEST_F(AttachedArea, PseudoAddressesAreBoundsChecked) {
  ASSERT_TRUE(qe::api_attach(base_, static_cast<size_t>(size_)));
  const qe::PseudoMap& map = qe::api_map();
  const int32_t end = QE_PSEUDO_BASE + static_cast<int32_t>(size_);
  EXPECT_EQ(map.from_pseudo(QE_PSEUDO_BASE - 4, 4), nullptr);
  EXPECT_EQ(map.from_pseudo(end - 4, 4), base_ + size_ - 4);
  EXPECT_EQ(map.from_pseudo(end - 3, 4), nullptr);  // record runs past the end
  EXPECT_EQ(map.from_pseudo(0, 4), nullptr);
  EXPECT_EQ(map.from_pseudo(int64_t{QE_PSEUDO_BASE} + (int64_t{1} << 40), 1), nullptr);
  EXPECT_EQ(map.to_pseudo(base_ - 1), 0);
  EXPECT_EQ(map.to_pseudo(base_ + size_ - 8, 16), 0);
  int local = 0;
  EXPECT_EQ(map.to_pseudo(&local, sizeof local), 0);

  // Inside one task's module only: its neighbour's bytes are refused.
  char* m1 = base_ + module_offset(1);
  size_t msize = static_cast<size_t>(o_.offset[0]);
  int32_t in = QE_PSEUDO_BASE + module_offset(1) + 200;
  EXPECT_EQ(map.from_pseudo_in(in, 16, m1, msize), m1 + 200);
  EXPECT_EQ(map.from_pseudo_in(QE_PSEUDO_BASE + module_offset(2), 4, m1, msize), nullptr);
  EXPECT_EQ(map.from_pseudo_in(QE_PSEUDO_BASE + module_offset(2) - 2, 4, m1, msize), nullptr);
  EXPECT_EQ(map.from_pseudo_in(QE_PSEUDO_BASE + module_offset(1) - 4, 4, m1, msize), nullptr);
}

TEST_F(AttachedArea, MappingAtTheStoredBaseNeedsNoOffset) {
  // A server that stored its own address: a view at that very address uses
  // stored pointers unchanged. Needs a view below 2 GB to fit the word.
  void* low = mmap(nullptr, static_cast<size_t>(size_), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (low == MAP_FAILED) GTEST_SKIP() << "no mapping below 2 GB";
  std::memcpy(low, base_, static_cast<size_t>(size_));
  auto* h = static_cast<api_area*>(low);
  h->base = static_cast<int32_t>(reinterpret_cast<intptr_t>(low));
  ASSERT_TRUE(qe::api_attach(low, static_cast<size_t>(size_)));
  EXPECT_EQ(qe_server_modul_offset(), 0);
  EXPECT_EQ(qe::api_map().from_pseudo(h->base + 88, 4), static_cast<char*>(low) + 88);
  qe::api_detach();
  munmap(low, static_cast<size_t>(size_));
}

TEST_F(AttachedArea, RefusesHeadersThatDoNotFit) {
  auto* h = reinterpret_cast<api_area*>(base_);
  EXPECT_FALSE(qe::api_attach(base_, static_cast<size_t>(size_) - 1));
  h->max_tasks = 0;
  EXPECT_FALSE(qe::api_attach(base_, static_cast<size_t>(size_)));
  h->max_tasks = kTasks;
  h->data_size = -5;
  EXPECT_FALSE(qe::api_attach(base_, static_cast<size_t>(size_)));
  h->data_size = kData;
  h->base = 0;
  EXPECT_FALSE(qe::api_attach(base_, static_cast<size_t>(size_)));
  EXPECT_EQ(qe_get_task_table(), nullptr);

  // A header that grew after the attach (e.g. damaged) is not trusted either.
  h->base = QE_PSEUDO_BASE;
  ASSERT_TRUE(qe::api_attach(base_, static_cast<size_t>(size_)));
  h->max_tasks = 400;
  api_comm_offsets o;
  EXPECT_EQ(_qe_get_api_communication_parameters(&o), 0);
}

TEST_F(AttachedArea, AttachPointsTheSemaphoreAtTheArea) {
  auto* record = reinterpret_cast<int32_t*>(base_ + QE_SERVER_SEMAPHORE_OFFSET);
  record[0] = 1;
  record[1] = 4321;
  ASSERT_TRUE(qe::api_attach(base_, static_cast<size_t>(size_)));
  qe_lock_record lock{};
  EXPECT_EQ(qe_sem_init(&lock), 4321);
  EXPECT_STREQ(lock.name, "4321");
  qe::api_detach();
  EXPECT_EQ(qe_sem_init(&lock), 0);
  EXPECT_STREQ(lock.name, "");
}

TEST(ApiArea, SetTaskTableId) {
  qe::api_detach();
  EXPECT_EQ(qe_set_task_table_id(3), 0);
  EXPECT_EQ(qe_get_task_table_id(), 3);
  EXPECT_EQ(qe_set_task_table_id(-2000), 0);
  EXPECT_EQ(qe_get_task_table_id(), -2000);

  // An address becomes the task table once; the index is cleared with it.
  std::vector<task_entry> table(4);
  table[0].version = 7406;
  EXPECT_EQ(qe_set_task_table_id(reinterpret_cast<intptr_t>(table.data())), 1);
  EXPECT_EQ(qe_get_task_table(), table.data());
  EXPECT_EQ(qe_get_task_table_id(), 0);
  EXPECT_EQ(qe_get_server_version(), 7406);
  std::vector<task_entry> other(4);
  qe_set_task_table_id(2);
  EXPECT_EQ(qe_set_task_table_id(reinterpret_cast<intptr_t>(other.data())), 1);
  EXPECT_EQ(qe_get_task_table(), table.data());
  EXPECT_EQ(qe_get_task_table_id(), 2);
  qe::api_detach();
  EXPECT_EQ(qe_get_task_table(), nullptr);
}

}  // namespace
