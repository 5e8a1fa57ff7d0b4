// The upload of a package to a tool, and the console program's -u action.
#include "toollink/ovtswupdate.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "certificates/package/ovtfile.h"
#include "toollink/ovtintcfg.h"

namespace qe::toollink {

namespace {

void put_be16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void put_be32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Reads up to `size` bytes; the count, or -1 on a read error.
long read_some(FILE* in, uint8_t* buffer, size_t size) {
  const size_t n = std::fread(buffer, 1, size, in);
  return n == 0 && std::ferror(in) ? -1 : static_cast<long>(n);
}

class Progress {
 public:
  void block_done(uint32_t index, uint32_t count) {
    const int p = static_cast<int>((uint64_t{index} + 1) * 100 / count);
    if (last_ < 0 || p / 10 != last_ / 10) {
      std::printf(p == 0 ? "%d%%" : "..%d%%", p);
      last_ = p;
    }
    std::fflush(stdout);
  }

 private:
  int last_ = -1;
};

struct Transfer {
  OVTCOMM_HANDLE h;
  FILE* in;
  uint8_t header[OVT_FILE_HDR_SIZE];
  OVT_FILE_HDR fields;
  bool ack_free = false;
};

bool enable(Transfer& t, const COMM_CONNECT_R* reply) {
  int rc;
  if (reply->ver.ucProtocolLayer > 11 || t.fields.usHardware > 3) {
    write_le16(t.header + 106, static_cast<uint16_t>(t.fields.usOptions | TCP_OPTIMIZATION_BIT));
    uint8_t answer[2] = {};
    uint32_t len = sizeof answer;
    rc = ovtcomm_send(t.h, COMM_CMD_ENABLE_SOFT_UPD, t.header, sizeof t.header, answer, &len);
    t.ack_free = rc == 1 && len == 2 && (read_le16(answer) & TCP_OPTIMIZATION_BIT);
  } else {
    rc = ovtcomm_send(t.h, COMM_CMD_ENABLE_SOFT_UPD, nullptr, 0, nullptr, nullptr);
  }
  if (rc != 1) {
    std::printf("\nInit error: %ld", static_cast<long>(rc));
    return false;
  }
  std::printf("Starting Software update:\n");
  std::printf("*************************\n");
  // A package need not terminate its texts.
  std::printf("Version   : %s\n", qe::package::field_text(t.fields.szVersion, sizeof t.fields.szVersion).c_str());
  std::printf("Build date: %s\n", qe::package::field_text(t.fields.szDate, sizeof t.fields.szDate).c_str());
  std::printf("\nProgress  : ");
  return true;
}

bool send_block(Transfer& t, uint32_t i, uint32_t count) {
  COMM_SOFT_UPD_DATA block{};
  block.ofs = static_cast<uint16_t>(i);
  const uint32_t left = t.fields.ulDataLength - i * COMM_SOFT_UPD_BLOCK;
  // The last block must hold what is left of the image: a shorter one would
  // carry bytes of no package into the tool.
  const size_t want = left < COMM_SOFT_UPD_BLOCK ? left : COMM_SOFT_UPD_BLOCK;
  const long got = read_some(t.in, block.data, want);
  if (got <= 0 || static_cast<size_t>(got) < want) {
    std::printf("\nunexpected end of file %lu: %ld :%lu !!!\n", static_cast<unsigned long>(i), got,
                static_cast<unsigned long>(count));
    return false;
  }
  uint8_t wire[sizeof block];
  encode_soft_upd_data(block, wire);
  int rc;
  if (t.ack_free) {
    rc = ovtcomm_sendOptionalReply(t.h, COMM_CMD_TX_SOFT_UPD, wire, sizeof wire, nullptr, nullptr, OVTCOMM_NO_REPLY);
  } else {
    uint8_t answer[2] = {};
    uint32_t len = sizeof answer;
    rc = ovtcomm_send(t.h, COMM_CMD_TX_SOFT_UPD, wire, sizeof wire, answer, &len);
    const uint16_t ofs = len == 2 ? static_cast<uint16_t>(answer[0] << 8 | answer[1]) : 0;
    if (rc == 1 && ofs != static_cast<uint16_t>(~i)) {
      std::printf("\nAknw error: %d != %d", static_cast<int>(static_cast<uint16_t>(~ofs)), static_cast<int>(i));
      return false;
    }
  }
  if (rc != 1) {
    std::printf("\nSend error: %ld", static_cast<long>(rc));
    return false;
  }
  return true;
}

bool execute(Transfer& t) {
  COMM_SOFT_UPD_EXEC exec{};
  exec.nImgSize = t.fields.ulDataLength;
  exec.nImgSize_Check = ~t.fields.ulDataLength;
  exec.nCRC16 = t.fields.usCRC16;
  exec.nCRC16_Check = static_cast<uint16_t>(~t.fields.usCRC16);
  exec.ucHardware = static_cast<uint8_t>(t.fields.usHardware);
  uint8_t wire[sizeof exec];
  encode_soft_upd_exec(exec, wire);
  const int rc = ovtcomm_send(t.h, COMM_CMD_EXECUTE_SOFT_UPD, wire, sizeof wire, nullptr, nullptr);
  if (rc != 1) std::printf("\nExec error: %ld", static_cast<long>(rc));
  return rc == 1;
}

// Reads and checks the header; false with a line naming the reason.
bool read_header(Transfer& t) {
  if (read_some(t.in, t.header, sizeof t.header) != static_cast<long>(sizeof t.header)) {
    std::printf("Invalid package: the header is incomplete\n");
    return false;
  }
  if (std::memcmp(t.header, OVT_FILE_KEY, 4) != 0) {
    std::printf("Invalid package: it does not begin with OVT0\n");
    return false;
  }
  t.fields = qe::package::decode_header(t.header);
  return true;
}

// The package whole, read before the tool is opened: a package that fails
// its check is refused with a line naming the file, and the tool never sees
// a frame of it.
std::optional<std::vector<uint8_t>> read_package(FILE* in, const char* name) {
  std::vector<uint8_t> bytes(OVT_FILE_HDR_SIZE);
  bytes.resize(static_cast<size_t>(std::max(read_some(in, bytes.data(), bytes.size()), 0L)));
  if (bytes.size() == OVT_FILE_HDR_SIZE) {
    // Grows only with what the file holds, whatever its header claims.
    for (uint32_t left = qe::package::decode_header(bytes.data()).ulDataLength; left > 0;) {
      const size_t at = bytes.size(), chunk = std::min<uint32_t>(left, 1 << 16);
      bytes.resize(at + chunk);
      const long got = read_some(in, bytes.data() + at, chunk);
      bytes.resize(at + static_cast<size_t>(std::max(got, 0L)));
      if (got <= 0) break;
      left -= static_cast<uint32_t>(got);
    }
  }
  const char* fault = nullptr;
  switch (qe::package::check_package(bytes.data(), bytes.size())) {
    case qe::package::PackageFault::None: return bytes;
    case qe::package::PackageFault::ShortHeader: fault = "the header is incomplete"; break;
    case qe::package::PackageFault::WrongKey: fault = "it does not begin with OVT0"; break;
    case qe::package::PackageFault::ShortData: fault = "its data part ends early"; break;
    case qe::package::PackageFault::WrongCrc16: fault = "its check word (usCRC16) does not match its data"; break;
  }
  std::printf("Invalid package %s: %s\n", name, fault);
  return std::nullopt;
}

bool transfer(Transfer& t, const COMM_CONNECT_R* reply) {
  if (!read_header(t)) return false;
  const uint32_t count =
      static_cast<uint32_t>((uint64_t{t.fields.ulDataLength} + COMM_SOFT_UPD_BLOCK - 1) / COMM_SOFT_UPD_BLOCK);
  if (!enable(t, reply)) return false;
  uint32_t mode = 0;
  if (ovtcomm_getMode(t.h, &mode) != 1 || ovtcomm_setMode(t.h, mode | OVTCOMM_MODE_SPEED_TRANSFER) != 1) return false;
  Progress progress;
  bool ok = true;
  for (uint32_t i = 0; i < count && ok; ++i) {
    ok = send_block(t, i, count);
    if (ok) progress.block_done(i, count);
  }
  std::printf("\n");
  return ok && execute(t);
}

}  // namespace

void encode_soft_upd_data(const COMM_SOFT_UPD_DATA& block, uint8_t out[sizeof(COMM_SOFT_UPD_DATA)]) {
  put_be16(out, block.ofs);
  std::memcpy(out + 2, block.data, sizeof block.data);
}

void encode_soft_upd_exec(const COMM_SOFT_UPD_EXEC& e, uint8_t out[sizeof(COMM_SOFT_UPD_EXEC)]) {
  std::memset(out, 0, sizeof(COMM_SOFT_UPD_EXEC));
  put_be32(out, e.nImgSize);
  put_be32(out + 4, e.nImgSize_Check);
  put_be16(out + 8, e.nCRC16);
  put_be16(out + 10, e.nCRC16_Check);
  out[12] = e.ucHardware;
  std::memcpy(out + 13, e.ucReserved, 3);
  put_be32(out + 16, e.nVersion);
  put_be32(out + 20, e.nBuild);
}

int ovt_update_tool(const char* serial, FILE* package, const char* name) {
  auto bytes = read_package(package, name);
  if (!bytes) return -1;
  FILE* checked = fmemopen(bytes->data(), bytes->size(), "rb");
  if (!checked) return -1;
  OVTCOMM h{};
  COMM_CONNECT_R reply{};
  uint32_t subtype = 0;
  int result = 0;
  if (OvtOpen(&h, &reply, &subtype) != 1) {
    result = -1;
  } else if (std::string(reply.toolSerial, ::strnlen(reply.toolSerial, sizeof reply.toolSerial)) != serial) {
    std::printf("Tool serial mismatch\n");
    result = -5;
  } else {
    result = OvtSwUpdate(&h, checked, &reply) == 1 ? 0 : -1;
  }
  ovtcomm_close(&h);
  std::fclose(checked);
  return result;
}

}  // namespace qe::toollink

extern "C" {

uint16_t read_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t read_le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void write_le16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

int OvtSwUpdate(OVTCOMM_HANDLE handle, FILE* package, const COMM_CONNECT_R* connectReply) {
  if (!handle || !package || !connectReply) return 0;
  qe::toollink::Transfer t{handle, package, {}, {}, false};
  if (qe::toollink::transfer(t, connectReply)) return 1;
  char error[81] = {};
  if (ovtcomm_PortError(handle, error, sizeof error) == 1 && error[0]) std::printf("\nPort error: %s", error);
  return 0;
}

int OvtUpdateTool(ST_ACCU_CONNECTION* connection, const char* serial) {
  (void)connection;  // the port is the -c value the options keep
  const auto& o = qe::toollink::ovt_options();
  FILE* in = o.has_read ? std::fopen(o.read_file.c_str(), "rb") : stdin;
  if (!in) return -1;
  const int rc = qe::toollink::ovt_update_tool(serial ? serial : "", in,
                                               o.has_read ? o.read_file.c_str() : qe::toollink::kStandardInput);
  if (in != stdin) std::fclose(in);
  return rc;
}

}  // extern "C"
