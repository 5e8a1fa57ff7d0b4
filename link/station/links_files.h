// The station's file service for the object server's clients: file
// operations, status, lists, devices and the start of admitted programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/station/links_dispatch.h"

namespace qe::link {

// The executor of a file-service command; null for other commands.
LinksExecutor links_file_executor(int32_t command);
// 201, 204, 230, 235, 236, 239 and 251.
int links_remote_file_op(int32_t command);
// After 229's answer: its list as chunk frames.
void links_send_file_list();

// "<user dir>/QeLinkS.programs": "program:<name>" lines naming what the
// object server may start here; used only when it is its owner's alone.
std::string links_program_list();
// The device table as it travels: 16,384 bytes of 28-byte entries whose
// text fields are byte offsets into the block, an empty entry, the texts.
std::vector<uint8_t> links_device_table(int device);

}  // namespace qe::link
