// Command 114 from a real client: a server program in a child process, the
// record travelling in the client's own argument area, and a probe command the
// fixture server answers with a word of a theme style record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "server/core/command_table.h"
#include "server/core/core_tables.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/server_support.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int32_t kSetBoxenDesign = 114;
constexpr int32_t kProbe = 111;  // answers word arg[1] of theme style record arg[0]

int32_t probe(qe::Call& call) {
  const design_style* s = qe::core_tables().design_styles;
  if (!s || call.arg[0] < 0 || call.arg[0] > 9 || call.arg[1] < 0 || call.arg[1] > 32) return -1;
  return s[call.arg[0]].word[call.arg[1]];
}

void build_fixture() { qe::set_command_handler(kProbe, probe); }

QE_CHILD(design_tables_server) {
  run_fixture_server(build_fixture);
  return 0;
}

class DesignTablesClient : public FixtureClientTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start_session("dtc", "design_tables_server", "tableclient"));
    // The probe is installed on the server's first pass: ask until it answers.
    for (int k = 0; k < 200 && word(9, 0) == QE_FAILURE; ++k) usleep(10000);
    errors().clear();
  }
  void TearDown() override { stop_session(); }

  // The request as the library sends it: the record copied to slot 4.
  static int32_t send(int32_t index, const void* data, int32_t length, int32_t kind, int32_t address_offset = 0) {
    qe_flush();
    std::memcpy(_qe_modul_data_ptr(4), data, size_t(length));
    const intptr_t address = intptr_t(_qe_server_data(4)) + address_offset;
    return _qe_set_fkt(kSetBoxenDesign, 4, intptr_t(index), address, intptr_t(length), intptr_t(kind));
  }
  static int32_t word(int32_t record, int32_t index) {
    return _qe_set_fkt(kProbe, 2, intptr_t(record), intptr_t(index));
  }

  // The error word of the one API error since the last call, -1 for none.
  int32_t error_seen() {
    const int32_t e = errors().empty() ? -1 : errors().back().error;
    EXPECT_LE(errors().size(), 1u);
    errors().clear();
    return e;
  }

};

TEST_F(DesignTablesClient, Command114AsATable) {
  std::vector<int32_t> record(33);
  for (size_t k = 0; k < record.size(); ++k) record[k] = int32_t(0x1000 + k);
  std::vector<int32_t> other(33, 0x0bad0bad);
  const int32_t before = word(9, 5);

  struct Case {
    const char* what;
    int32_t index, length, kind, offset;
    const std::vector<int32_t>* data;
    bool ok;
    int32_t error;  // -2: refused, any error word
  } cases[] = {
      {"frame style 20", 20, 16, 4, 0, &other, false, 0x20007c03},
      {"theme record of 100 bytes", 9, 100, 1, 0, &other, false, 0x2000810a},
      {"data beyond the client's own module", 9, 132, 1, 0x2000000, &other, false, -2},
      {"theme record 9", 9, 132, 1, 0, &record, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t r = send(c.index, c.data->data(), c.length, c.kind, c.offset);
    if (c.ok) {
      EXPECT_EQ(r, 0);
    } else {
      EXPECT_NE(r, 0);
    }
    const int32_t e = error_seen();
    if (c.error == -2) {
      EXPECT_NE(e, -1);
    } else {
      EXPECT_EQ(e, c.error);
    }
    if (!c.ok) {
      EXPECT_EQ(word(9, 5), before);
    }
  }
  for (int32_t k : {0, 5, 32}) EXPECT_EQ(word(9, k), record[size_t(k)]) << k;
  EXPECT_TRUE(server_ > 0 && kill(server_, 0) == 0);
}

}  // namespace
