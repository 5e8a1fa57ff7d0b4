#include "server/core/builtin_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "library/resources/design_file.h"
#include "library/core/heap.h"
#include "library/vectors/vector.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/core/server.h"

namespace {

using qe::builtin_files;
using qe::get_builtin_file;

std::vector<uint8_t> inflated(const char* path) {
  int32_t size = 0;
  auto* data = static_cast<uint8_t*>(get_builtin_file(path, 1, &size, 0, nullptr));
  if (!data) return {};
  std::vector<uint8_t> out(data, data + size);
  qe::mem_free(data);
  return out;
}

TEST(BuiltinFiles, TableHoldsTheDocumentedPathsInOrder) {
  ASSERT_EQ(qe::builtin_file_count(), 25);
  EXPECT_STREQ(builtin_files[0].path, "X:/SARVINT9/ICON/CURSOR/arrow.ico");
  EXPECT_STREQ(builtin_files[16].path, "X:/SARVINT9/ICON/CURSOR/stop.ico");
  EXPECT_STREQ(builtin_files[17].path, "X:/SARVINT9/CONFIG/qe.conf");
  EXPECT_STREQ(builtin_files[18].path, "X:/SARVINT9/ICON/CURSOR/move_horizontal.ico");
  EXPECT_STREQ(builtin_files[19].path, "X:/Sarvint9/ICON/CURSOR/move_vertical.ico");
  EXPECT_STREQ(builtin_files[20].path, "X:/SARVINT9/RSC/LIB/SARVINT9/Varnok.ico");
  EXPECT_STREQ(builtin_files[24].path, "X:/SARVINT9/RSC/LIB/SARVINT9/LineObject.qvo");
  for (const qe::BuiltinFile& f : builtin_files) {
    EXPECT_EQ(f.compressed, 1) << f.path;
    EXPECT_LT(f.stored_size, f.size) << f.path;
  }
}

// Every file inflates to its size and reads as what it is: icons of 766 bytes and vector
// objects that measure exactly as long as they are.
TEST(BuiltinFiles, EveryFileInflatesToAValidImage) {
  for (int i = 0; i < qe::kBuiltinFileCount; ++i) {
    const qe::BuiltinFile& f = builtin_files[i];
    if (i == 17) continue;  // the design, below
    std::vector<uint8_t> data = inflated(f.path);
    ASSERT_EQ(data.size(), size_t(f.size)) << f.path;
    EXPECT_EQ(qe_design_image_size(data.data(), long(data.size())), long(f.size)) << f.path;
    if (std::string(f.path).ends_with(".ico")) {
      EXPECT_EQ(f.size, 766) << f.path;
    }
  }
  // The pointer shapes differ from one another.
  EXPECT_NE(inflated("size_l.ico"), inflated("size_r.ico"));
  EXPECT_NE(inflated("arrow.ico"), inflated("busy.ico"));
}

TEST(BuiltinFiles, DefaultDesignInflatesToADesignTheServerReaderTakes) {
  std::vector<uint8_t> data = inflated("CONFIG/qe.conf");
  ASSERT_EQ(data.size(), size_t(builtin_files[17].size));
  qe_design_status status{};
  qe_design* d = qe_design_read(data.data(), long(data.size()), QE_DESIGN_READ_SERVER, &status);
  ASSERT_NE(d, nullptr) << status.message;
  EXPECT_EQ(d->header.version, 13);
  EXPECT_EQ(d->symbol_count, 37);
  EXPECT_TRUE(d->has_mouse_forms);
  EXPECT_TRUE(d->has_font_table);
  const auto* font = reinterpret_cast<const uint8_t*>(&d->font_table);
  EXPECT_EQ(std::count(font, font + sizeof d->font_table, 0), long(sizeof d->font_table));
  qe_design_destroy(d);
}

struct LookupCase {
  const char* name;
  int entry;  // -1: none
};

TEST(BuiltinFiles, TheSwitchFiguresNameTheirSwitchedParts) {
  for (const char* file : {"SwitchBox.qvo", "CheckBox.qvo"}) {
    SCOPED_TRACE(file);
    int32_t size = 0;
    void* data = qe::get_builtin_file(file, 1, &size, 0, nullptr);
    ASSERT_NE(data, nullptr);
    vector_object* vo = qe_vector_object_structur_get(data, size);
    qe_free(data);
    ASSERT_NE(vo, nullptr);
    std::vector<std::string> names;
    for (int32_t l = 0; l < vo->list_count; ++l)
      for (int32_t k = 0; k < vo->lists[l].count; ++k) {
        const vector_element& e = vo->lists[l].elements[k];
        if ((e.code & QE_GKIND_MASK) != QE_GNAME) continue;
        const auto* name = static_cast<const char*>(qe_vector_handle_ptr(e.value1));
        names.push_back(name ? name : "");
      }
    EXPECT_EQ(names, (std::vector<std::string>{"STATUS", "MOUSE_OVER", "DISABLED"}));
    EXPECT_EQ(vo->box_width, 24);
    qe_vector_object_free(vo);
  }
}

TEST(BuiltinFiles, LookupIsExactThenBySuffixAndCaseSensitive) {
  const std::string too_long(256, 'a');
  const LookupCase cases[] = {
      {"X:/SARVINT9/CONFIG/qe.conf", 17},
      {"CONFIG/qe.conf", 17},
      {"qe.conf", 17},
      {"arrow.ico", 0},
      {".ico", 0},  // the first entry that ends so
      {"move_vertical.ico", 19},
      {"X:/Sarvint9/ICON/CURSOR/move_vertical.ico", 19},
      // Entry 19's path with the upper-case directory: same length, other case.
      {"X:/SARVINT9/ICON/CURSOR/move_vertical.ico", -1},
      {"ARROW.ICO", -1},
      {"config/qe.conf", -1},
      {"/X:/SARVINT9/CONFIG/qe.conf", -1},  // longer than the entry
      {"missing.ico", -1},
      {"", 0},  // the empty name ends every path
      {too_long.c_str(), -1},
  };
  for (const LookupCase& c : cases) {
    int32_t size = -7;
    void* p = get_builtin_file(c.name, 0, &size, 0, nullptr);
    if (c.entry < 0) {
      EXPECT_EQ(p, nullptr) << c.name;
      EXPECT_EQ(size, -7) << c.name;
    } else {
      EXPECT_EQ(p, builtin_files[c.entry].data) << c.name;
      EXPECT_EQ(size, builtin_files[c.entry].size) << c.name;
    }
  }
  EXPECT_EQ(get_builtin_file(nullptr, 1, nullptr, 0, nullptr), nullptr);
}

TEST(BuiltinFiles, StoredAndInflatedIntoTheCallersBuffer) {
  const qe::BuiltinFile& f = builtin_files[21];  // Varnok.qvo
  std::vector<uint8_t> buffer(size_t(f.size) + 16, 0xAB);
  EXPECT_EQ(get_builtin_file("Varnok.qvo", 0, nullptr, 0, buffer.data()), buffer.data());
  EXPECT_EQ(std::memcmp(buffer.data(), f.data, size_t(f.stored_size)), 0);

  std::fill(buffer.begin(), buffer.end(), 0xAB);
  int32_t size = 0;
  EXPECT_EQ(get_builtin_file("Varnok.qvo", 1, &size, 0, buffer.data()), buffer.data());
  EXPECT_EQ(size, f.size);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + size), inflated("Varnok.qvo"));
  EXPECT_EQ(buffer[size_t(size)], 0xAB);  // nothing written past the file
}

// ---- memory helpers ------------------------------------------------------------------

TEST(MemoryHelpers, FailedAllocationIsReportedAndSetsTheErrorWord) {
  qe::error_word = -1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(qe::mem_alloc(0), qe_alloc(0));
  EXPECT_EQ(qe::error_word, -1);
  EXPECT_EQ(qe::mem_alloc(0x7ffffff0L), nullptr);
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "Sarvint9: calloc(size=2147483632) failed\n");
  EXPECT_EQ(qe::error_word, qe::kAllocErrorWord);
}

TEST(MemoryHelpers, BlocksComeZeroedAndGrowZeroed) {
  auto* p = static_cast<uint8_t*>(qe::mem_alloc_256());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::count(p, p + 256, 0), 256);
  char16_t* w = qe::mem_alloc_wchars(5);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(std::count(w, w + 5, u'\0'), 5);
  EXPECT_EQ(qe::mem_alloc_wchars(0), nullptr);
  EXPECT_EQ(qe::mem_alloc_wchars(-3), nullptr);
  auto* grown = static_cast<uint8_t*>(qe::mem_realloc(p, 256, 512));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(std::count(grown, grown + 512, 0), 512);
  EXPECT_EQ(qe::mem_free(grown), 0);
  EXPECT_EQ(qe::mem_release(w), 0);
}

TEST(MemoryHelpers, RefusedFreeIsReportedAndTheBlockStays) {
  auto* p = static_cast<uint8_t*>(qe::mem_alloc(64));
  ASSERT_NE(p, nullptr);
  p[10] = 42;
  testing::internal::CaptureStderr();
  EXPECT_EQ(qe::mem_free(p + 16), -1);
  EXPECT_EQ(qe::mem_free(reinterpret_cast<void*>(intptr_t(100))), -1);  // an id
  EXPECT_EQ(qe::mem_free(nullptr), 0);
  std::string out = testing::internal::GetCapturedStderr();
  char expected[64];
  std::snprintf(expected, sizeof expected, "Sarvint9: error in free(0x%lx)\n",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p + 16)));
  EXPECT_NE(out.find(expected), std::string::npos) << out;
  EXPECT_NE(out.find("Sarvint9: error in free(0x64)\n"), std::string::npos) << out;
  EXPECT_EQ(p[10], 42);
  EXPECT_EQ(qe::mem_free(p), 0);
}

TEST(MemoryHelpers, FreeArrayFreesEveryPointerAndTheArray) {
  long before = 0;
  ASSERT_EQ(qe_alloc_check(nullptr, &before, nullptr, nullptr, nullptr, nullptr), 0);
  auto** array = static_cast<void**>(qe::mem_alloc(4 * long(sizeof(void*))));
  ASSERT_NE(array, nullptr);
  array[0] = qe::mem_alloc(10);
  array[2] = qe::mem_alloc(20);
  qe::mem_free_array(array, 4);
  qe::mem_free_array(nullptr, 4);
  long after = 0;
  ASSERT_EQ(qe_alloc_check(nullptr, &after, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(after, before);
}

TEST(MemoryHelpers, ReportAfterTheIntervalAndOnlyOnChange) {
  qe::server_state().alloc_interval_ms = 1;
  testing::internal::CaptureStderr();
  qe::mem_report();  // notes the start
  std::string first = testing::internal::GetCapturedStderr();
  EXPECT_EQ(first, "");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  testing::internal::CaptureStderr();
  qe::mem_report();
  qe::mem_report();  // nothing changed
  void* p = qe::mem_alloc(1000);
  qe::mem_report();
  std::string out = testing::internal::GetCapturedStderr();
  qe::mem_free(p);
  size_t at = out.find("Memory: ");
  ASSERT_NE(at, std::string::npos) << out;
  size_t second = out.find("Memory: ", at + 1);
  ASSERT_NE(second, std::string::npos) << out;
  EXPECT_EQ(out.find("Memory: ", second + 1), std::string::npos) << out;
  long blocks = 0, bytes = 0, rblocks = 0, rbytes = 0;
  ASSERT_EQ(std::sscanf(out.c_str() + second, "Memory: %ld blocks, %ld Bytes   Requested: %ld blocks, %ld Bytes", &blocks,
                        &bytes, &rblocks, &rbytes),
            4);
  long used = 0, used_blocks = 0;
  qe_alloc_check(&used, &used_blocks, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(blocks, used_blocks + 1);  // the block freed after the report
}

TEST(MemoryHelpers, NoReportWithoutTheOption) {
  qe::server_state().alloc_interval_ms = 0;
  testing::internal::CaptureStderr();
  qe::mem_report();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  qe::mem_report();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
