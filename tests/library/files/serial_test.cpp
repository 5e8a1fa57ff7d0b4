#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "library/files/files.h"
#include "library/files/files_internal.h"
#include "library/files/serial.h"
#include "tests/support/fixtures.h"

namespace {

// Sets QE_SERIAL_PORTS for the scope.
class PortSettings {
 public:
  explicit PortSettings(std::optional<std::string> value) {
    if (const char* old = std::getenv("QE_SERIAL_PORTS")) old_ = old;
    if (value) ::setenv("QE_SERIAL_PORTS", value->c_str(), 1);
    else ::unsetenv("QE_SERIAL_PORTS");
  }
  ~PortSettings() {
    if (old_) ::setenv("QE_SERIAL_PORTS", old_->c_str(), 1);
    else ::unsetenv("QE_SERIAL_PORTS");
  }

 private:
  std::optional<std::string> old_;
};

// The lowest free descriptor: unchanged when a failed open left nothing open.
int next_descriptor() {
  const int fd = ::open("/dev/null", O_RDONLY);
  ::close(fd);
  return fd;
}

// A pseudo-terminal whose slave side is the port COM9 (and com9).
class SerialPort : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[256];
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(master, &t), 0);
    cfmakeraw(&t);
    ASSERT_EQ(::tcsetattr(master, TCSANOW, &t), 0);
    settings.emplace("COM9=" + std::string(name) + ",COM8=/nonexistent/ttyX");
    id = qe_openW(u"COM9", QE_FILE_READ | QE_FILE_WRITE);
    ASSERT_GE(id, QE_FIRST_FILE_ID);
  }
  void TearDown() override {
    if (id >= 0) qe_close(id);
    ::close(slave);
    ::close(master);
  }

  termios line() {
    termios t{};
    EXPECT_EQ(::tcgetattr(GET_COMM(id), &t), 0);
    return t;
  }

  // Waits until n bytes wait on the port (or two seconds pass).
  int wait_for(int n) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int have = 0;
    while ((have = qe_interface_rdy(id)) < n && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return have;
  }

  // Reads n bytes from the master side.
  std::vector<unsigned char> read_master(size_t n) {
    std::vector<unsigned char> got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    unsigned char chunk[512];
    while (got.size() < n && std::chrono::steady_clock::now() < end) {
      const ssize_t r = ::read(master, chunk, std::min(sizeof chunk, n - got.size()));
      if (r > 0) got.insert(got.end(), chunk, chunk + r);
    }
    return got;
  }

  int master = -1, slave = -1, id = -1;
  std::optional<PortSettings> settings;
};

TEST_F(SerialPort, HandshakesAndFraming) {
  EXPECT_TRUE(IS_COMM(id));

  ASSERT_EQ(qe_interface_init(id, 9600, 1, 0, 0, 8, QE_HANDSHAKE_XONXOFF), id);
  termios t = line();
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
  EXPECT_EQ(t.c_iflag & IXANY, 0u);
  EXPECT_EQ(t.c_cc[VSTART], 0x11);
  EXPECT_EQ(t.c_cc[VSTOP], 0x13);
  EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);  // raw

  // Two stop bits. (A pseudo-terminal keeps 8 bits without parity: other
  // framings are refused there, see below.)
  ASSERT_EQ(qe_interface_init(id, 115200, 1, 0, 2, 8, QE_HANDSHAKE_HARDWARE), id);
  t = line();
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
  EXPECT_EQ(t.c_cc[VSTART], 0);
  EXPECT_EQ(t.c_cc[VSTOP], 0);
  EXPECT_EQ(t.c_cflag & CRTSCTS, static_cast<tcflag_t>(CRTSCTS));
  EXPECT_EQ(t.c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));

  // One and a half stop bits are sent as two; no handshake.
  ASSERT_EQ(qe_interface_init(id, 19200, 1, 0, 1, 8, QE_HANDSHAKE_NONE), id);
  t = line();
  EXPECT_EQ(t.c_cflag & (CRTSCTS | CSTOPB), static_cast<tcflag_t>(CSTOPB));
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);

  ASSERT_EQ(qe_interface_init(id, 19200, 1, 0, 0, 8, QE_HANDSHAKE_NONE), id);
  EXPECT_EQ(line().c_cflag & CSTOPB, 0u);
}

TEST_F(SerialPort, BytesWaitingOnAnEmptyQueue) {
  EXPECT_EQ(qe_interface_rdy(id), 0);
  EXPECT_EQ(c_gs_rdy(GET_COMM(id)), -1);
  EXPECT_EQ(_gs_rdy(id), -1);
  ASSERT_EQ(::write(master, "abc", 3), 3);
  EXPECT_EQ(wait_for(3), 3);
  EXPECT_EQ(c_gs_rdy(GET_COMM(id)), 3);
}

TEST_F(SerialPort, BlocksTravelWholeAtEverySpeed) {
  std::vector<unsigned char> block(1000);
  std::iota(block.begin(), block.end(), 0);
  for (int baud : {9600, 115200}) {
    ASSERT_EQ(qe_interface_init(id, baud, 1, 0, 0, 8, QE_HANDSHAKE_NONE), id) << baud;
    // In: one qe_read takes everything that waits.
    ASSERT_EQ(::write(master, block.data(), block.size()), static_cast<ssize_t>(block.size()));
    ASSERT_EQ(wait_for(static_cast<int>(block.size())), static_cast<int>(block.size())) << baud;
    std::vector<unsigned char> got(block.size() + 10);
    EXPECT_EQ(qe_read(id, got.data(), static_cast<int>(got.size())), static_cast<int>(block.size())) << baud;
    got.resize(block.size());
    EXPECT_EQ(got, block) << baud;
    EXPECT_EQ(qe_interface_rdy(id), 0);
    // Out.
    EXPECT_EQ(qe_write(id, block.data(), static_cast<int>(block.size())), static_cast<int>(block.size())) << baud;
    EXPECT_EQ(read_master(block.size()), block) << baud;
  }
}

TEST_F(SerialPort, RefusedSettingsLeaveTheLineUsable) {
  ASSERT_EQ(qe_interface_init(id, 9600, 1, 0, 0, 8, QE_HANDSHAKE_XONXOFF), id);
  const termios before = line();
  const struct {
    int baud, parity, stop_bits, byte_size;
  } refused[] = {{12345, 0, 0, 8}, {9600, 9, 0, 8}, {9600, -1, 0, 8}, {9600, 0, 3, 8}, {9600, 0, 0, 4},
                 {9600, 0, 0, 9},
                 // framings the pseudo-terminal does not take
                 {115200, 1, 0, 8}, {115200, 0, 0, 7}};
  for (const auto& r : refused) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(qe_interface_init(id, r.baud, 1, r.parity, r.stop_bits, r.byte_size, QE_HANDSHAKE_HARDWARE), -1)
        << r.baud << " " << r.parity << " " << r.stop_bits << " " << r.byte_size;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("SetCommState() failed, "), std::string::npos);
    const termios after = line();
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  }
  ASSERT_EQ(::write(master, "still", 5), 5);
  ASSERT_EQ(wait_for(5), 5);
  char got[8] = {};
  EXPECT_EQ(qe_read(id, got, 5), 5);
  EXPECT_STREQ(got, "still");
}

TEST_F(SerialPort, BadIdsAndPorts) {
  // Ids that are no open port.
  EXPECT_EQ(qe_interface_init(7, 9600, 1, 0, 0, 8, 0), -1);
  EXPECT_EQ(qe_interface_rdy(7), 0);
  qe::test::TempDir dir;
  const std::string file = dir.file("COM1.txt");
  ASSERT_TRUE(qe::test::write_file(file, "12345"));
  const int plain = qe_openA(file.c_str(), QE_FILE_READ);
  ASSERT_GE(plain, QE_FIRST_FILE_ID);
  EXPECT_FALSE(IS_COMM(plain));
  EXPECT_EQ(_gs_rdy(plain), 5);  // a file's size
  EXPECT_EQ(qe_interface_init(plain, 9600, 1, 0, 0, 8, 0), -1);
  EXPECT_EQ(qe_close(plain), plain);

  // Ports that cannot be opened leave nothing open.
  const int free_fd = next_descriptor();
  for (const char16_t* name : {u"COM8", u"com98"}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(qe_openW(name, QE_FILE_READ | QE_FILE_WRITE), -1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Can't open \"" + qe::text8(name) + "\", "), std::string::npos) << said;
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(qec_open(file.c_str()), -1);  // not a serial line
  EXPECT_EQ(qec_open(nullptr), -1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(next_descriptor(), free_fd);

  // Closing hands the port back; the id is then refused.
  const int port = id;
  EXPECT_EQ(qe_close(port), port);
  id = -1;
  EXPECT_EQ(qe_interface_init(port, 9600, 1, 0, 0, 8, 0), -1);
  EXPECT_EQ(qe_read(port, nullptr, 0), -1);
}

TEST_F(SerialPort, HandleFamily) {
  // The lower-case name is the same port; the open id holds it alone.
  if (::geteuid() != 0) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(qec_open("com9"), -1);
    testing::internal::GetCapturedStderr();
  }
  qe_close(id);
  id = -1;
  const int handle = qec_open("com9");
  ASSERT_GE(handle, 0);
  ASSERT_EQ(::write(master, "xyz", 3), 3);
  char got[4] = {};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (c_gs_rdy(handle) < 3 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(qec_read(handle, got, 3), 3);
  EXPECT_STREQ(got, "xyz");
  EXPECT_EQ(qec_write(handle, "12", 2), 2);
  EXPECT_EQ(read_master(2), (std::vector<unsigned char>{'1', '2'}));
  EXPECT_EQ(qec_write(handle, nullptr, 5), 0);
  EXPECT_EQ(qec_close(handle), 0);
}

TEST(SerialPortNames, NumbersAndTable) {
  const struct {
    const char16_t* name;
    int number;
  } cases[] = {{u"COM1", 1},  {u"com2", 2},     {u"COM3:", 3},  {u"COM12", 12},      {u"Com1", 0},
               {u"COM", 0},   {u"COM1.txt", 0}, {u"COMX", 0},   {u"/dev/COM1", 0},   {u"comments", 0}};
  for (const auto& c : cases) EXPECT_EQ(qe::serial_port_number(c.name), c.number) << qe::text8(c.name);

  {
    PortSettings none(std::nullopt);
    const auto table = qe::serial_ports();
    ASSERT_GE(table.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(table[static_cast<size_t>(i)].number, i + 1);
      EXPECT_EQ(table[static_cast<size_t>(i)].device, "/dev/ttyS" + std::to_string(i));
    }
    for (size_t i = 4; i < table.size(); ++i)
      EXPECT_TRUE(table[i].device.starts_with("/dev/ttyUSB") || table[i].device.starts_with("/dev/ttyACM"));
    EXPECT_EQ(qe::serial_device(u"COM1"), "/dev/ttyS0");
  }
  PortSettings some("COM1=/dev/x,COM12=/dev/y,bad,COMx=/dev/z,COM3=");
  EXPECT_EQ(qe::serial_device(u"COM1"), "/dev/x");
  EXPECT_EQ(qe::serial_device(u"com12"), "/dev/y");
  EXPECT_EQ(qe::serial_device(u"COM3"), "/dev/ttyS2");
  EXPECT_EQ(qe::serial_device(u"COM99"), std::nullopt);
}

}  // namespace
