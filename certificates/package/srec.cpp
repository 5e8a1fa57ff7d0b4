// Firmware packages from Motorola S-record files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "certificates/package/ovtfile.h"

namespace qe::package {

namespace {

constexpr size_t kVersionArea = 0xF00;
constexpr size_t kDateArea = 0xF0C;
constexpr size_t kDateSize = 24;
constexpr size_t kTestMarks = 0xF24;
constexpr uint32_t kHighestAddress = 0x7FFFF;

int hex_value(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool at_end() const { return pos_ >= n_; }
  // Skips to the next 'S'; false at the end.
  bool next_record() {
    while (pos_ < n_ && p_[pos_] != 'S') ++pos_;
    if (pos_ >= n_) return false;
    ++pos_;
    return true;
  }
  bool take(uint8_t* c) {
    if (pos_ >= n_) return false;
    *c = p_[pos_++];
    return true;
  }
  bool hex_byte(uint8_t* b) {
    uint8_t hi, lo;
    if (!take(&hi) || !take(&lo)) return false;
    const int h = hex_value(hi), l = hex_value(lo);
    if (h < 0 || l < 0) return false;
    *b = static_cast<uint8_t>(h << 4 | l);
    return true;
  }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
};

void store_s2(const uint8_t* bytes, size_t count, std::vector<uint8_t>& image, uint32_t* length) {
  const uint32_t address = static_cast<uint32_t>(bytes[0]) << 16 | static_cast<uint32_t>(bytes[1]) << 8 | bytes[2];
  if (address > kHighestAddress) return;
  const uint32_t data = static_cast<uint32_t>(count - 4);  // address and check byte
  const uint32_t end = address + data;
  // Data past the image makes the whole image refused: a cut one would go to the tool as firmware.
  if (end <= image.size()) std::memcpy(&image[address], bytes + 3, data);
  *length = std::max(*length, end);
}

}  // namespace

SrecRead read_srec_image(const uint8_t* text, size_t size, std::vector<uint8_t>& image, uint32_t* length) {
  image.assign(kSrecImageSize, 0);
  *length = 0;
  Reader r(text, size);
  while (r.next_record()) {
    uint8_t type, count;
    if (!r.take(&type) || !r.hex_byte(&count) || count == 0) return SrecRead::BadRecord;
    uint8_t bytes[255];
    unsigned sum = count;
    for (unsigned i = 0; i < count; ++i) {
      if (!r.hex_byte(&bytes[i])) return SrecRead::BadRecord;
      if (i + 1 < count) sum += bytes[i];
    }
    if (bytes[count - 1] != static_cast<uint8_t>(~sum)) return SrecRead::BadRecord;
    if (type == '2') {
      if (count < 4) return SrecRead::BadRecord;  // no room for the address
      store_s2(bytes, count, image, length);
    }
  }
  return *length > image.size() ? SrecRead::PastImage : SrecRead::Ok;
}

void mark_test_image(std::vector<uint8_t>& image) {
  if (image.size() < kTestMarks + 3) return;
  char date[kDateSize + 1] = {};
  std::memcpy(date, &image[kDateArea], kDateSize);
  if (char* open = std::strchr(date, '('); open && std::strlen(open) < 16) {
    const char* inner = open + 1;
    const char* close = std::strchr(inner, ')');
    const std::string between(inner, close ? static_cast<size_t>(close - inner) : std::strlen(inner));
    const std::string after = close ? close + 1 : "";
    std::string text = std::string(date, static_cast<size_t>(open - date)) + "TEST " + between + after;
    text.resize(kDateSize, '\0');  // the area keeps its 24 bytes
    std::memcpy(&image[kDateArea], text.data(), kDateSize);
  }
  if (image[kTestMarks] == 'M' && image[kTestMarks + 2] == 'M') image[kTestMarks + 1] = 1;
}

int write_srec_package(const char* srec, const char* output, bool test, PackageReporter& reporter) {
  std::vector<uint8_t> text;
  {
    const int fd = ::open(srec, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    uint8_t buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
      if (n < 0) {
        if (errno == EINTR) continue;
        ::close(fd);
        return 0;
      }
      text.insert(text.end(), buf, buf + n);
    }
    ::close(fd);
  }
  std::vector<uint8_t> image;
  uint32_t length = 0;
  switch (read_srec_image(text.data(), text.size(), image, &length)) {
    case SrecRead::Ok: break;
    case SrecRead::BadRecord: return 0;
    case SrecRead::PastImage: {
      char message[128];
      std::snprintf(message, sizeof message, "The S-record image needs %u bytes, more than the %zu of a package.",
                    static_cast<unsigned>(length), kSrecImageSize);
      reporter.report(message);
      return 0;
    }
  }
  if (test) mark_test_image(image);

  OVT_FILE_HDR h = new_header();
  const uint8_t* v = &image[kVersionArea];
  const unsigned build = static_cast<unsigned>(v[2] << 8 | v[3]);
  // The suffix runs to its NUL; the version text keeps its terminator.
  const std::string suffix = field_text(reinterpret_cast<const char*>(v + 4), sizeof h.szVersion);
  std::snprintf(h.szVersion, sizeof h.szVersion, "%d.%02d.%02d%s", v[0], v[1], build, suffix.c_str());
  h.ulVersion = static_cast<uint32_t>(v[0]) << 24 | static_cast<uint32_t>(v[1]) << 16 | build;
  h.ulBuild = build;
  std::memcpy(h.szDate, &image[kDateArea], kDateSize);
  h.ulDataLength = length;
  h.usHardware = OVT_KIND_FIRMWARE;
  h.usCRC16 = package_crc16(OVTFILE_FIRMWARE_CRC, image.data(), length);
  uint8_t head[OVT_FILE_HDR_SIZE];
  encode_header(h, head);

  const int fd = ::open(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return 0;
  bool ok = ::write(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head);
  for (size_t done = 0; ok && done < length;) {
    const ssize_t w = ::write(fd, image.data() + done, length - done);
    if (w < 0 && errno == EINTR) continue;
    ok = w > 0;
    if (ok) done += static_cast<size_t>(w);
  }
  if (!ok) remove_if_regular(fd, output);
  if (::close(fd) != 0 && ok) {
    ok = false;
    remove_if_regular(-1, output);
  }
  return ok ? 1 : 0;
}

}  // namespace qe::package
