// The upload steps of the certificate uploader, without its widgets.
#include "certificates/uploader/cert_upload.h"

#include <cstring>
#include <vector>

#include "certificates/package/ovtfile.h"
#include "certificates/uploader/package_file.h"
#include "certificates/uploader/tool_connection.h"
#include "toollink/ovtswupdate.h"

namespace qe::uploader {

namespace {

COMM_SOFT_UPD_EXEC exec_record(const OVT_FILE_HDR& h, uint32_t image_size) {
  COMM_SOFT_UPD_EXEC e{};
  e.nImgSize = image_size;
  e.nImgSize_Check = ~image_size;
  e.nCRC16 = h.usCRC16;
  e.nCRC16_Check = static_cast<uint16_t>(~h.usCRC16);
  e.ucHardware = static_cast<uint8_t>(h.usHardware);
  return e;
}

int send_blocks(ToolConnection& c, const uint8_t* image, uint32_t size, uint16_t count, UploaderReport& report) {
  for (uint16_t i = 0; i < count; ++i) {
    COMM_SOFT_UPD_DATA block{};  // bytes past the image stay zero
    block.ofs = i;
    const uint32_t at = uint32_t{i} * COMM_SOFT_UPD_BLOCK;
    std::memcpy(block.data, image + at, std::min<uint32_t>(COMM_SOFT_UPD_BLOCK, size - at));
    uint8_t wire[sizeof block];
    qe::toollink::encode_soft_upd_data(block, wire);
    uint8_t answer[2] = {};
    uint32_t len = sizeof answer;
    if (!c.Command(COMM_CMD_TX_SOFT_UPD, wire, sizeof wire, answer, &len)) return -6;
    if (len != 2 || static_cast<uint16_t>(answer[0] << 8 | answer[1]) != static_cast<uint16_t>(~i)) return -6;
    report.progress(i + 1, count);
  }
  return 0;
}

}  // namespace

int upload_cert_package(const std::string& certificate, const std::string& password, uint32_t port,
                        UploaderReport& report) {
  const std::vector<uint8_t> package = build_package(certificate, password, report);
  if (package.empty()) return -3;
  const OVT_FILE_HDR h = qe::package::decode_header(package.data());
  const uint8_t* image = package.data() + OVT_FILE_HDR_SIZE;
  const uint32_t size = static_cast<uint32_t>(package.size() - OVT_FILE_HDR_SIZE);
  const uint16_t count = static_cast<uint16_t>(size / COMM_SOFT_UPD_BLOCK + (size % COMM_SOFT_UPD_BLOCK ? 1 : 0));
  uint8_t exec[sizeof(COMM_SOFT_UPD_EXEC)];
  qe::toollink::encode_soft_upd_exec(exec_record(h, size), exec);
  report.progress(0, count);

  ToolConnection connection(&report);
  int code = ConnectTool(connection, port, nullptr);
  if (code == 0) {
    ovtcomm_setRetryCnt(connection.Handle(), 2);
    if (!connection.Command(COMM_CMD_ENABLE_SOFT_UPD, package.data(), OVT_FILE_HDR_SIZE, nullptr, nullptr))
      code = -5;
    else if ((code = send_blocks(connection, image, size, count, report)) == 0 &&
             !connection.Command(COMM_CMD_EXECUTE_SOFT_UPD, exec, sizeof exec, nullptr, nullptr))
      code = -7;
  }
  if (code == -5) report.message(kMessageTitle, "Unable to enter admin mode", Icon::None);
  if (code == -6) report.message(kMessageTitle, "Upload error", Icon::None);
  if (code == -7) report.message(kMessageTitle, "Can't execute software update", Icon::None);
  DisconnectTool(connection);
  report.progress(0, 1);
  return code;
}

}  // namespace qe::uploader
