// The uploader's certificate package: built with the dialog's messages, and
// saved as an ".ovt" file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "certificates/uploader/uploader_report.h"

namespace qe::uploader {

// The package, or empty after one message (the message title, error icon).
std::vector<uint8_t> build_package(const std::string& certificate, const std::string& password,
                                   UploaderReport& report);

// Writes the whole package under `path`, created 0600: the package carries its
// password under a reversible scramble. Written to a temporary name and
// renamed, so that a failed write leaves no cut package. nullptr on success,
// else the message: "unable to create file" or "unable to write file".
const char* write_package_file(const std::string& path, const std::vector<uint8_t>& package);

}  // namespace qe::uploader
