// 43 at QeLinkC: the station is told what the local load found, answers with
// the parts its cache lacks, and those parts follow as chunk frames.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "library/resources/languages.h"
#include "link/frames/connect_messages.h"
#include "link/objectserver/linkc_bulk.h"
#include "link/objectserver/linkc_connect.h"
#include "link/objectserver/linkc_forward.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_program.h"
#include "link/objectserver/linkc_row_encoders.h"
#include "server/core/api_area_server.h"

namespace qe::link {
namespace {

constexpr uint32_t kSeparateNames = 0x4000;
constexpr uint32_t kLanguageField = 0x400;
constexpr int kPartsAll = 0x7f;

void put_name(const std::string& s) { linkc_put(s.c_str(), long(s.size()) + 1); }

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::vector<uint8_t> data;
  const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return data;
  uint8_t buffer[65536];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) data.insert(data.end(), buffer, buffer + n);
  ::close(fd);
  return data;
}

void send_part(const std::string& path) {
  const std::vector<uint8_t> data = file_bytes(path);
  linkc_send_chunk_frames(data.data(), long(data.size()), server_area().data_size());
}

}  // namespace

bool put_rs_load() {
  ForwardState& f = linkc_forward_state();
  const RsLoadParts parts = f.rs_parts;
  f.rs_parts = RsLoadParts{};
  // The station reads the flags QeLinkC answered its request with.
  const uint32_t flags = accept_reply_flags(linkc_settings().flags, linkc_settings().no_shutdown);
  if (flags & kSeparateNames) {
    put_name(parts.rsc);
    put_name(parts.txt);
    put_name(parts.hin);
  }
  if (flags & kLanguageField) {
    const int32_t language = linkc_program().language;
    const char* dir = language >= 0 ? qe_get_lang_dir(language) : nullptr;
    put_name(dir ? dir : "");
  }
  for (int32_t v : {forwarded_slot(2), forwarded_slot(4), parts.rsc_size, parts.txt_size, parts.hin_size,
                    parts.def_size, 0, parts.edition})
    link_put_u32(uint32_t(v));
  linkc_send_frame();
  uint8_t status = 1;
  if (linkc_receive_chunks(&status, 1) < 1 || linkc().ending || (status & 0x0f) == 1) return true;
  const int wanted = (status & 0xf0) ? (status & 0xf0) : kPartsAll;
  if (wanted & 0x10) send_part(parts.rsc);
  if (parts.txt_size > 0 && (wanted & 0x20)) send_part(parts.txt);
  if (parts.def_size > 0) send_part(parts.def);
  if (parts.hin_size != 0 && (wanted & 0x40)) send_part(parts.hin);
  return true;
}

}  // namespace qe::link
