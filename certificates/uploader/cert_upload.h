// The uploader's upload of a certificate package to a tool: build it, connect,
// enable, the blocks, execute.
#pragma once

#include <cstdint>
#include <string>

#include "certificates/uploader/uploader_report.h"

namespace qe::uploader {

// The dialog's title, also the title of its messages.
constexpr const char* kMessageTitle = "Tandrel Cert - 2.1-14-gdf3c4a6";

// 0 on success; -1/-2 when the connection failed (reported by ConnectTool),
// -3 when no package could be built, -5, -6 or -7 for the upload steps.
int upload_cert_package(const std::string& certificate, const std::string& password, uint32_t port,
                        UploaderReport& report);

}  // namespace qe::uploader
