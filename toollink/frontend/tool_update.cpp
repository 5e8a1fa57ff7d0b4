// Uploading a package to the tool: the chosen file is copied (header and
// exactly its data) into the exchange folder and the console program sends
// it, its output shown live in the tool list.
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Sarvint9.h"
#include "objects/dialogs.h"
#include "objects/lists.h"
#include "objects/object_desc.h"
#include "transport/transport.h"
#include "toollink/frontend/console_run.h"
#include "toollink/frontend/dialog_box.h"
#include "toollink/frontend/frontend_state.h"
#include "toollink/frontend/tool_actions.h"
#include "toollink/frontend/winutils.h"

namespace {

constexpr size_t kHeaderSize = 108, kLengthAt = 100, kChunk = 81920;
constexpr int kSymbolAttention = 0x8000, kNoButton = -1;
constexpr char kProgressFormat[] = "%s\n \nProgress: %3lu%%";

char g_last_file[WIN_PATH_MAX - 3];  // 255 characters

void message(int symbol, int button, const char* text) {
  if (qe_text_formatingA("%s")) qe_dialogboxA("%s", symbol, button, kNoButton, kNoButton, text);
  else qe_dialogboxA(text, symbol, button, kNoButton, kNoButton);
}

// A whole write or read: false on a short one.
bool write_all(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}
bool read_all(int fd, uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t r = read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= size_t(r);
  }
  return true;
}

void space_message(const char* error) {
  char text[600];
  snprintf(text, sizeof text, "%s\nProbably Not enough space!\nPlease update to latest Zozidev version with option 2",
           error);
  message(kSymbolAttention, QE_BOX_OK, text);
}

// Copies header and data from `in` to `out`, the progress in box `box`.
bool copy_package(int in, int out, int box) {
  uint8_t header[kHeaderSize];
  if (!read_all(in, header, sizeof header)) {
    OvtSetLastErr("Error while reading header (%s)", strerror(errno ? errno : EIO));
    return false;
  }
  const uint32_t size = header[kLengthAt] | header[kLengthAt + 1] << 8 | header[kLengthAt + 2] << 16 |
                        uint32_t(header[kLengthAt + 3]) << 24;
  if (size == 0) {
    OvtSetLastErr("ulImage size is zero!");
    char text[300];
    snprintf(text, sizeof text, "Error while reading installation file (%s)", OvtGetLastErr());
    message(kSymbolAttention, QE_BOX_OK, text);
    return false;
  }
  if (!write_all(out, header, sizeof header)) {
    OvtSetLastErr("Error writing file: %s", strerror(errno ? errno : ENOSPC));
    space_message(OvtGetLastErr());
    return false;
  }
  std::vector<uint8_t> chunk(kChunk);
  uint64_t copied = 0;
  unsigned long shown = 0;
  while (copied < size) {
    const size_t n = size_t(std::min<uint64_t>(kChunk, size - copied));
    errno = 0;
    if (!read_all(in, chunk.data(), n)) {
      OvtSetLastErr("Error reading file: %s", strerror(errno ? errno : EIO));
      space_message(OvtGetLastErr());
      return false;
    }
    if (!write_all(out, chunk.data(), n)) {
      OvtSetLastErr("Error writing file: %s", strerror(errno ? errno : ENOSPC));
      space_message(OvtGetLastErr());
      return false;
    }
    copied += n;
    const unsigned long percent = static_cast<unsigned long>(copied * 100 / size);
    if (percent != shown) {
      shown = percent;
      RpbQeDialogBoxSetText(box, kProgressFormat, "Preparing update package ...", percent);
    }
  }
  return true;
}

// Steps 5 to 7: the copy into the exchange folder; false with the error text.
bool prepare(const char* chosen, const std::string& target) {
  const int box = RpbQeDialogBoxDraw("Please be patient...", nullptr, 0, kProgressFormat, EN_DBOX_SYMBOL_NONE,
                                     EN_DBOX_BTN_NONE, EN_DBOX_BTN_NONE, EN_DBOX_BTN_NONE,
                                     "Preparing update package ...", 0ul);
  snprintf(g_last_file, sizeof g_last_file, "%s", chosen);
  const int in = open(chosen, O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    OvtSetLastErr("Could not open source file (%s)", strerror(errno));
    RpbQeDialogBoxRedraw(box);
    return false;
  }
  const int out = open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    OvtSetLastErr("Could not open target file (%s)", strerror(errno));
    close(in);
    RpbQeDialogBoxRedraw(box);
    return false;
  }
  const bool ok = copy_package(in, out, box);
  close(in);
  const bool closed = close(out) == 0;
  RpbQeDialogBoxRedraw(box);
  return ok && closed;
}

int list_width(int window, int list) {
  qe::Object o{};
  return qe_get_obj_desc(window, list, &o) == 1 ? o.width - 4 : 300;
}

}  // namespace

namespace qe::frontend {

int OvtSoftwareUpdate(const ST_ACCU_CONNECTION* c, int window, int list, int type) {
  qe::frontend::ExchangeDir dir;
  if (!dir.ok()) return -1;
  std::string port;
  if (irda_else_rf(c, &port) != 0) {
    message(0, QE_BOX_CANCEL, "No suitable connection type selected (IRDA or WLAN)!");
    return -1;
  }
  ShowPleaseBePatient(0);
  COMM_CONNECT_R tool{};
  const int answer = OvtIdentifyTool(c, &tool);
  if (answer != QE_YES) return answer;
  if (type == OVT_FILE_CERTIFICATE && !supports_eap_tls(&tool)) {
    message(0, QE_BOX_OK, "Tool version does not support EAP_TLS feature");
    return 1;
  }
  char chosen[WIN_PATH_MAX + 1] = "";
  const bool certificate = type == OVT_FILE_CERTIFICATE;
  if (!QeFileSelect(certificate ? "Select OVTEAP file" : "Select OVTSW file", g_last_file,
                    certificate ? "*.eap" : "*.ovt", chosen))
    return 0;
  const std::string target = dir.file(OVT_SW_FILE);
  int result;
  if (!prepare(chosen, target)) {
    OvtSetLastErr("Error preparing file.");
    result = -1;
  } else {
    errno = 0;
    FILE* stream = WinPopenRead(upload_command(port, field_text(tool.toolSerial, sizeof tool.toolSerial), dir.path()));
    if (!stream) {
      const int error = errno;
      OvtSetLastErr("Error starting upload: %ld (%s)", static_cast<long>(error), strerror(error));
      result = -1;
    } else {
      const int32_t tabs[] = {list_width(window, list), 2};
      qe_set_tabs(window, list, 0, 2, tabs);
      QeShowStream(window, list, stream, 60, QE_SHOW_STREAM_EMPTY);
      result = WinPclose(stream);
      if (result != 0) OvtSetLastErr("Error uploading file: %ld (%s)", static_cast<long>(result), strerror(errno));
    }
  }
  UnMountSambaDrives();
  OvtRestoreCh();
  return result;
}

}  // namespace qe::frontend
