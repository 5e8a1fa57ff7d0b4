// Building and saving the uploader's certificate package.
#include "certificates/uploader/package_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "certificates/package/ovtfile.h"
#include "certificates/uploader/cert_upload.h"

namespace qe::uploader {

namespace {

class BuildReport : public qe::package::PackageReporter {
 public:
  explicit BuildReport(UploaderReport& r) : r_(r) {}
  void report(const char* text) override { r_.message(kMessageTitle, text, Icon::Error); }

 private:
  UploaderReport& r_;
};

bool write_all(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::vector<uint8_t> build_package(const std::string& certificate, const std::string& password,
                                   UploaderReport& report) {
  BuildReport build(report);
  return qe::package::build_cert_package(certificate, password, build);
}

const char* write_package_file(const std::string& path, const std::vector<uint8_t>& package) {
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());  // mode 0600
  if (fd < 0) return "unable to create file";
  const bool written = write_all(fd, package.data(), package.size()) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return "unable to write file";
  }
  return nullptr;
}

}  // namespace qe::uploader
