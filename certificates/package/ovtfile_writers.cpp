// The converter's package writers: certificate bundles and raw files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "certificates/package/ovtfile.h"

namespace qe::package {

namespace {

// 1 when all was written, 0 on a short write, -1 on a failed one.
int write_all(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return -1;
    if (w == 0) return 0;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 1;
}

}  // namespace

void remove_if_regular(int fd, const char* path) {
  // Only a file: an output named after a device must never lose its node.
  struct stat st {};
  const int rc = fd >= 0 ? ::fstat(fd, &st) : ::lstat(path, &st);
  if (rc == 0 && S_ISREG(st.st_mode)) ::unlink(path);
}

int write_eap_package(const char* path, const uint8_t sub_header[EAP_DATA_HDR_SIZE], const uint8_t* entries,
                      size_t entries_size) {
  if (entries_size > UINT32_MAX - EAP_DATA_HDR_SIZE - OVT_FILE_HDR_SIZE || (entries_size && !entries))
    return kEapNoMemory;
  const size_t data_size = EAP_DATA_HDR_SIZE + entries_size;
  std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[OVT_FILE_HDR_SIZE + data_size]());
  if (!buf) return kEapNoMemory;
  uint8_t* data = buf.get() + OVT_FILE_HDR_SIZE;
  std::memcpy(data, sub_header, EAP_DATA_HDR_SIZE);
  data[0] = 0x00;
  data[1] = 0x20;
  data[2] = 0x00;
  data[3] = 0x01;
  if (entries_size) std::memcpy(data + EAP_DATA_HDR_SIZE, entries, entries_size);
  OVT_FILE_HDR h = new_header();
  h.ulDataLength = static_cast<uint32_t>(data_size);
  h.usHardware = OVT_KIND_EAP;
  h.usCRC16 = package_crc16(CBFILE_CERT_CRC, data, data_size);
  encode_header(h, buf.get());

  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return kEapCreateFailed;
  // An existing file keeps its mode on truncation: narrow it before the key goes in.
  if (::fchmod(fd, 0600) != 0) {
    ::close(fd);
    return kEapCreateFailed;
  }
  const size_t total = OVT_FILE_HDR_SIZE + data_size;
  const ssize_t w = ::write(fd, buf.get(), total);
  ::close(fd);
  if (w < 0) return kEapWriteFailed;
  if (static_cast<size_t>(w) != total) return kEapShortWrite;
  return kEapOk;
}

int write_raw_package(const char* input, const char* output, const char* version) {
  int major = 0, minor = 0, build = 0;
  if (!version || std::sscanf(version, "%d.%d.%d", &major, &minor, &build) != 3) return -7;
  const int in = ::open(input, O_RDONLY | O_CLOEXEC);
  if (in < 0) return -2;
  struct stat st {};
  if (::fstat(in, &st) != 0 || st.st_size < 0 ||
      static_cast<uint64_t>(st.st_size) > UINT32_MAX - OVT_FILE_HDR_SIZE) {
    ::close(in);
    return -3;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[size + OVT_FILE_HDR_SIZE]());
  if (!buf) {
    ::close(in);
    return -4;
  }
  size_t got = 0;
  for (ssize_t n; got < size && (n = ::read(in, buf.get() + OVT_FILE_HDR_SIZE + got, size - got)) != 0;) {
    if (n < 0) {
      ::close(in);
      return -6;
    }
    got += static_cast<size_t>(n);
  }
  ::close(in);
  if (got != size) return -5;

  OVT_FILE_HDR h = new_header();
  std::snprintf(h.szVersion, sizeof h.szVersion, "CB %d.%d.%d", major, minor, build);
  h.ulVersion = static_cast<uint32_t>(major) << 24 | static_cast<uint32_t>(minor) << 16 | static_cast<uint32_t>(build);
  h.ulBuild = static_cast<uint32_t>(build);
  h.ulDataLength = static_cast<uint32_t>(size);
  h.usHardware = OVT_KIND_RAW;
  h.usCRC16 = package_crc16(CBFILE_451_FIRMWARE_CRC, buf.get() + OVT_FILE_HDR_SIZE, size);
  encode_header(h, buf.get());

  const int out = ::open(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) return -8;
  const int rc = write_all(out, buf.get(), size + OVT_FILE_HDR_SIZE);
  // A short package would otherwise look like a whole one.
  if (rc != 1) remove_if_regular(out, output);
  ::close(out);
  if (rc == 1) return 0;
  return rc < 0 ? -9 : -10;
}

}  // namespace qe::package
