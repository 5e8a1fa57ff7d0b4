// The station's serial pieces in this process: QeComm's reports, the
// modem's rate report, the dial string's number, the state texts and the
// transfer fields of the record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "link/serial/comm_memory.h"
#include "link/station/links_comm_state.h"
#include "link/station/links_frames.h"
#include "link/station/links_options.h"
#include "link/station/links_serial.h"

namespace qe::link {
namespace {

TEST(CommReports, FirstListedWordDecides) {
  const struct {
    const char* line;
    int code;
  } cases[] = {
      {"NO CARRIER", kSerialNoCarrier}, {"OPEN ERROR", kSerialOpenError}, {"ERROR", kSerialError},
      {"NO DIAL TONE", kSerialNoDialTone}, {"BUSY", kSerialBusy}, {"NO ANSWER", kSerialNoAnswer},
      {"MODEM INIT", kSerialModemInit}, {"INIT FAILED", kSerialInitFailed}, {"CONNECT 19200", kSerialConnect},
      // "ERROR" is looked for before "NO ANSWER" and "CONNECT".
      {"CONNECT ERROR", kSerialError}, {"OK", kSerialStands}, {"", kSerialStands},
  };
  for (const auto& c : cases) EXPECT_EQ(links_comm_report(c.line), c.code) << c.line;
}

TEST(CommReports, ModemRate) {
  EXPECT_EQ(links_modem_baud("BAUDRATE=19200;", 9600), 19200);
  EXPECT_EQ(links_modem_baud("BAUDRATE=0;", 9600), 38400);
  EXPECT_EQ(links_modem_baud("BAUDRATE=;", 9600), 38400);
  EXPECT_EQ(links_modem_baud("", 19200), 19200);
  EXPECT_EQ(links_modem_baud("A=1;B=2400;", 9600), 2400);  // after the last "="
}

// A report is read up to its zero byte; one that never ends is cut at 200.
TEST(CommReports, LinesFromFifoOne) {
  ASSERT_EQ(InitAppl(), 1);
  CommSettings s;
  const std::string port = "lines" + std::to_string(getpid());
  s.port = port.c_str();
  CommLinkRecord* r = comm_memory_prepare(s);
  ASSERT_NE(r, nullptr);
  comm_store(r->comm_pid, qe_dll_getpid());
  const std::string bytes = std::string("BUSY") + '\0' + std::string(1000, 'x');
  ASSERT_EQ(fifo_write_bounded(comm_fifo1(r), kCommFifo1Capacity, bytes.data(), long(bytes.size())),
            long(bytes.size()));
  EXPECT_EQ(links_comm_line(r), "BUSY");
  EXPECT_EQ(links_comm_line(r), std::string(200, 'x'));
  EXPECT_EQ(fifo_used_bounded(comm_fifo1(r), kCommFifo1Capacity), 800);
  char name[QE_MODULE_NAME_MAX + 1];
  ASSERT_TRUE(comm_memory_name(port.c_str(), name, sizeof name));
  qe_free_shared_memory(name);
}

TEST(SerialOptions, DialStringGivesNumberAndModemDefaults) {
  links_options() = LinksOptions{};
  std::vector<std::string> words{"QeLinkS", "-s=COM8", "-md=ATDT 0-123 45"};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  links_scan_options(int(argv.size()), argv.data());
  EXPECT_EQ(links_options().phone, "012345");
  EXPECT_EQ(links_options().modem_init, "ATM1X4E0&T0");
  EXPECT_EQ(links_options().modem_hangup, "~~~+++~~~ATH0");
  links_options() = LinksOptions{};
}

TEST(CommState, TextOfEachState) {
  const int texts[] = {0, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 34, 33, 33, 36, 0};
  for (int state = 0; state < 25; ++state) EXPECT_EQ(links_comm_state_text(state), texts[state]) << state;
}

// The record's transfer fields follow a transfer's bytes.
TEST(CommState, TransferFields) {
  CommLinkRecord r{};
  links().comm = &r;
  links_transfer_begin(50000, u"form.rsc");
  EXPECT_EQ(comm_load(r.transfer_size), 50000);
  EXPECT_EQ(r.status_text[0], u'f');
  const struct {
    long bytes;
    int32_t percent;
  } steps[] = {{100, 1}, {24900, 50}, {25000, 100}, {1, 99}};
  for (const auto& s : steps) {
    links_transfer_progress(s.bytes);
    EXPECT_EQ(comm_load(r.transfer_progress), s.percent) << s.bytes;
  }
  links_transfer_end();
  EXPECT_EQ(comm_load(r.transfer_size), 0);
  EXPECT_EQ(comm_load(r.transfer_progress), 0);
  EXPECT_EQ(r.status_text[0], 0);

  links_transfer_begin(10, nullptr);
  links_transfer_progress(10);
  EXPECT_EQ(comm_load(r.transfer_progress), 0);
  links_transfer_end();
  links().comm = nullptr;
}

}  // namespace
}  // namespace qe::link
