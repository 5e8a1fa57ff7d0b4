// Values, edit texts and parameter entries through real clients: a server in
// a child process, this process a client whose entries travel in several
// chunks of its 4,000-byte argument area, and a client that dies while the
// server waits for its next chunk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "library/core/heap.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/objects/values/param_objects.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/server_support.h"
// The client's API after the server's headers: its pool macros would rename their enumerators.
#include "library/connection/connect.h"
#include "library/objects/choices.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

enum : int32_t { kSelection = 0, kPBox, kRegister, kSlider, kSpin, kEdit };
constexpr int kEntries = 2000;  // values alone fill three chunks

void build_fixture() {
  using namespace qe;
  if (rs_creat("params", 0, 0) != 0) return;
  const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, "MAIN", -1, -1);
  const int16_t types[] = {QE_SELECTION_BOX, QE_P_BOX, QE_REGISTER, QE_SLIDER_BOX, QE_SPIN_CONTROL, QE_ETEXT};
  for (int32_t n = 0; n < 6; ++n) obj_insert(t, types[n], 0, n, nullptr, -1, -1);
  const char16_t* keep[2] = {u"keep", u"these"};
  (void)set_para_obj(find_obj(t, kPBox), keep, nullptr, 2, 0, 0);
  save_rsc_globals();
}

QE_CHILD(param_server) { run_fixture_server(build_fixture); }

std::u16string entry_text(int i) {
  std::string s = "entry " + std::to_string(i);
  return std::u16string(s.begin(), s.end());
}

// Sends kEntries entries whose values run into a page it may not read: the
// fault comes while the library fills the second chunk, so the server is
// waiting for it when the process dies.
QE_CHILD(dying_param_client) {
  static char name[] = "dying", *args[] = {name, nullptr};
  if (qe_init_appl(1, args) < 1) return 2;
  if (qe__rs_change(0) != 0) return 3;
  const long page = sysconf(_SC_PAGESIZE);
  auto* values = static_cast<int32_t*>(mmap(nullptr, size_t(page) * 4, PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  if (values == MAP_FAILED) return 4;
  if (mprotect(reinterpret_cast<char*>(values) + page, size_t(page) * 3, PROT_NONE) != 0) return 5;
  std::vector<std::u16string> texts;
  std::vector<const qe_wchar*> list;
  for (int i = 0; i < kEntries; ++i) texts.push_back(entry_text(i));
  for (const auto& t : texts) list.push_back(t.c_str());
  signal(SIGSEGV, [](int) { raise(SIGKILL); });
  qe_set_para_objW(0, kSelection, list.data(), values, kEntries, 0);
  return 6;  // the transfer went through: the fault never came
}

class ParamObjectsClient : public ::testing::Test, protected FixtureSession {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    ASSERT_TRUE(start_session("poc", "param_server", "params"));
    (void)fixture_resource_current();
    ASSERT_EQ(qe__rs_change(0), 0);
  }
  void TearDown() override { stop_session(); }

  static std::vector<std::u16string> texts_of(int object, std::vector<int32_t>* values = nullptr) {
    qe_wchar** list = nullptr;
    int32_t* v = nullptr;
    int n = 0;
    qe_get_para_objW(0, object, &list, values ? &v : nullptr, &n, nullptr);
    std::vector<std::u16string> out;
    for (int i = 0; i < n; ++i) out.emplace_back(list[i]);
    if (values) values->assign(v, v + n);
    qe_free_list(list, n);
    qe_free(v);
    return out;
  }
};

TEST_F(ParamObjectsClient, ManyEntriesArriveWholeOverSeveralChunks) {
  std::vector<std::u16string> texts;
  std::vector<const qe_wchar*> list;
  std::vector<int32_t> values;
  for (int i = 0; i < kEntries; ++i) {
    texts.push_back(entry_text(i));
    values.push_back(i * 3);
  }
  for (const auto& t : texts) list.push_back(t.c_str());
  ASSERT_EQ(qe_set_para_objW(0, kSelection, list.data(), values.data(), kEntries, 5), 0);
  std::vector<int32_t> back;
  EXPECT_EQ(texts_of(kSelection, &back), texts);
  EXPECT_EQ(back, values);
  EXPECT_EQ(qe_get_pos(0, kSelection), 5);
  EXPECT_EQ(texts_of(kPBox), (std::vector<std::u16string>{u"keep", u"these"}));
  // Refusals come before any chunk is read; the next call is served as usual.
  EXPECT_EQ(qe_set_para_objW(0, kSelection, list.data(), values.data(), 3, 3), -1);
  EXPECT_EQ(qe_set_para_objW(0, 5, list.data(), values.data(), 3, 0), -1);
  EXPECT_EQ(texts_of(kSelection).size(), size_t(kEntries));
  EXPECT_EQ(qe_get_pvalue(0, kSelection, 7), 21);
}

TEST_F(ParamObjectsClient, ValuesEditTextsAndClassesReadBack) {
  int length = 0, position = 0;
  ASSERT_EQ(qe_set_slider(0, kSlider, 10, 5), 0);
  ASSERT_EQ(qe_set_slider(0, kSlider, -1, 7), 0);  // 7 lies outside the range asked for
  ASSERT_GE(qe_get_slider(0, kSlider, &length, &position), 0);
  EXPECT_EQ(length, 10);
  EXPECT_EQ(position, 5);

  int32_t maximum = 0, value = 0;
  std::vector<qe_wchar> buffer(200, 0);
  ASSERT_EQ(qe_set_spin_controlW(0, kSpin, 40, 12, u"%d bar"), 0);
  ASSERT_GE(qe_get_spin_controlW(0, kSpin, &maximum, &value, buffer.data()), 0);
  EXPECT_EQ(maximum, 40);
  EXPECT_EQ(value, 12);

  const qe_wchar* modes[3] = {u"a", u"b", u"c"};
  ASSERT_EQ(qe_set_para_objW(0, kSelection, modes, nullptr, 3, 2), 0);
  ASSERT_EQ(qe_set_pvalue(0, kSelection, -1, 77), 0);
  EXPECT_EQ(qe_get_pvalue(0, kSelection, 2), 77);
  EXPECT_EQ(qe_get_pos(0, kSelection), 2);

  std::vector<qe_wchar> v(200, 0), t(200, 0), c(200, 0);
  ASSERT_EQ(qe_set_etextW(0, kEdit, u"#5#*", u"__________", u"XXXXXXXXXX"), 0);
  ASSERT_GE(qe_get_etextW(0, kEdit, v.data(), t.data(), c.data()), 0);
  EXPECT_EQ(std::u16string(v.data()), u"*****");
  EXPECT_EQ(std::u16string(t.data()), u"__________");

  std::vector<qe_wchar> digits(256, 0), back(256, 0);
  for (int i = 1; i <= 10; ++i) digits[size_t(i)] = qe_wchar(u'0' + i - 1);
  ASSERT_EQ(qe_set_etext_validW('3', digits.data()), 0);
  ASSERT_EQ(qe_get_etext_validW('3', back.data()), 0);
  EXPECT_EQ(back[0], u'3');
  EXPECT_EQ(std::vector<qe_wchar>(back.begin() + 1, back.begin() + 11),
            std::vector<qe_wchar>(digits.begin() + 1, digits.begin() + 11));
  EXPECT_EQ(qe_set_etext_validW(':', digits.data()), -1);
  EXPECT_EQ(qe_set_etext_validW('9', nullptr), -1);
}

TEST_F(ParamObjectsClient, RegisterPagesWithValueBits) {
  const qe_wchar* pages[2] = {u"One", u"Two"};
  int32_t words[2] = {1, 2};
  ASSERT_EQ(qe_set_registerW(0, kRegister, pages, words, nullptr, nullptr, 2, 0), 0);
  const qe_wchar bits[2] = {0, 7};
  ASSERT_EQ(qe_set_registerW(0, kRegister, nullptr, nullptr, nullptr, bits, 2, 0), 0);
  EXPECT_EQ(texts_of(kRegister), (std::vector<std::u16string>{u"One", u"Two"}));
  qe::Object d{};
  ASSERT_GE(qe_get_obj_desc(0, kRegister, &d), 0);
  EXPECT_EQ(d.handle & qe::kHandleRegisterValues, qe::kHandleRegisterValues);
}

TEST_F(ParamObjectsClient, AClientKilledBetweenChunksLeavesTheServerServing) {
  const pid_t dying = spawn_child("dying_param_client");
  ASSERT_GT(dying, 0);
  EXPECT_EQ(exit_code(wait_child(dying, 20000)), -1000 - SIGKILL);
  // The server gives the dead client up and serves this one.
  EXPECT_EQ(texts_of(kPBox), (std::vector<std::u16string>{u"keep", u"these"}));
  const qe_wchar* one[1] = {u"after"};
  EXPECT_EQ(qe_set_para_objW(0, kSelection, one, nullptr, 1, 0), 0);
  EXPECT_EQ(texts_of(kSelection), std::vector<std::u16string>{u"after"});
}

}  // namespace
