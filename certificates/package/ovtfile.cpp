// The package header, its check values and the certificate package.
#include "certificates/package/ovtfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace qe::package {

namespace {

template <typename T, T Poly>
constexpr std::array<T, 256> reflected_table() {
  std::array<T, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    T c = static_cast<T>(i);
    for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<T>((c >> 1) ^ Poly) : static_cast<T>(c >> 1);
    t[i] = c;
  }
  return t;
}

constexpr auto kCrc16Table = reflected_table<uint16_t, 0xA001>();
constexpr auto kCrc32cTable = reflected_table<uint32_t, 0x82F63B78u>();

void put_le16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t get_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get_le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void append_record_head(std::vector<uint8_t>& out, size_t length, uint8_t type) {
  out.push_back(static_cast<uint8_t>(length >> 16));
  out.push_back(static_cast<uint8_t>(length >> 8));
  out.push_back(static_cast<uint8_t>(length));
  out.push_back(type);
}

// The certificate file whole, or a report's text.
const char* read_certificate(const std::string& path, std::vector<uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "unable to open p12 file";
  struct stat st {};
  const char* error = nullptr;
  // A folder or a device is no certificate, whatever size it reports.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "failed to read file";
  } else if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > kCertMaxFileSize) {
    error = "file is too big";
  } else {
    // One byte more than the size: a file that grew meanwhile is not read whole.
    bytes.resize(static_cast<size_t>(st.st_size) + 1);
    size_t got = 0;
    for (ssize_t n; got < bytes.size() && (n = ::read(fd, bytes.data() + got, bytes.size() - got)) != 0;) {
      if (n < 0) {
        got = bytes.size();  // counts as a wrong size
        break;
      }
      got += static_cast<size_t>(n);
    }
    if (got != static_cast<size_t>(st.st_size)) error = "failed to read file";
    bytes.resize(static_cast<size_t>(st.st_size));
  }
  ::close(fd);
  return error;
}

}  // namespace

uint16_t package_crc16(uint16_t start, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint16_t crc = start;
  for (size_t i = 0; i < size; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ kCrc16Table[(crc ^ p[i]) & 0xFF]);
  return crc;
}

uint32_t package_crc32c(uint32_t start, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t crc = start;
  for (size_t i = 0; i < size; ++i) crc = (crc >> 8) ^ kCrc32cTable[(crc ^ p[i]) & 0xFF];
  return ~crc;
}

OVT_FILE_HDR new_header() {
  OVT_FILE_HDR h{};
  std::memcpy(h.ulKey, OVT_FILE_KEY, 4);
  return h;
}

void encode_header(const OVT_FILE_HDR& h, uint8_t out[OVT_FILE_HDR_SIZE]) {
  std::memset(out, 0, OVT_FILE_HDR_SIZE);
  std::memcpy(out, h.ulKey, 4);
  std::memcpy(out + 4, h.szVersion, 24);
  put_le32(out + 28, h.ulVersion);
  put_le32(out + 32, h.ulBuild);
  std::memcpy(out + 36, h.szDate, 24);
  put_le32(out + 60, h.ulReserved2[0]);
  put_le32(out + 64, h.ulReserved2[1]);
  put_le16(out + 68, h.usHardware);
  out[70] = h.ucVendorID;
  out[71] = h.ucReserved3;
  std::memcpy(out + 72, h.acFileName, 12);
  put_le32(out + 84, h.ulCRC32);
  put_le32(out + 88, h.ulHash);
  put_le32(out + 92, h.ulReserved[0]);
  put_le32(out + 96, h.ulReserved[1]);
  put_le32(out + 100, h.ulDataLength);
  put_le16(out + 104, h.usCRC16);
  put_le16(out + 106, h.usOptions);
}

OVT_FILE_HDR decode_header(const uint8_t in[OVT_FILE_HDR_SIZE]) {
  OVT_FILE_HDR h{};
  std::memcpy(h.ulKey, in, 4);
  std::memcpy(h.szVersion, in + 4, 24);
  h.ulVersion = get_le32(in + 28);
  h.ulBuild = get_le32(in + 32);
  std::memcpy(h.szDate, in + 36, 24);
  h.ulReserved2[0] = get_le32(in + 60);
  h.ulReserved2[1] = get_le32(in + 64);
  h.usHardware = get_le16(in + 68);
  h.ucVendorID = in[70];
  h.ucReserved3 = in[71];
  std::memcpy(h.acFileName, in + 72, 12);
  h.ulCRC32 = get_le32(in + 84);
  h.ulHash = get_le32(in + 88);
  h.ulReserved[0] = get_le32(in + 92);
  h.ulReserved[1] = get_le32(in + 96);
  h.ulDataLength = get_le32(in + 100);
  h.usCRC16 = get_le16(in + 104);
  h.usOptions = get_le16(in + 106);
  return h;
}

std::string field_text(const char* field, size_t size) { return std::string(field, ::strnlen(field, size)); }

PackageFault check_package(const uint8_t* package, size_t size) {
  if (!package || size < OVT_FILE_HDR_SIZE) return PackageFault::ShortHeader;
  if (std::memcmp(package, OVT_FILE_KEY, 4) != 0) return PackageFault::WrongKey;
  const OVT_FILE_HDR h = decode_header(package);
  if (size - OVT_FILE_HDR_SIZE < h.ulDataLength) return PackageFault::ShortData;
  const auto start = static_cast<uint16_t>(OVTFILE_FIRMWARE_CRC + h.usHardware);
  if (package_crc16(start, package + OVT_FILE_HDR_SIZE, h.ulDataLength) != h.usCRC16)
    return PackageFault::WrongCrc16;
  return PackageFault::None;
}

std::vector<uint8_t> build_cert_package(const std::string& path, const std::string& password,
                                        PackageReporter& reporter) {
  if (path.empty()) {
    reporter.report("no p12 file selected");
    return {};
  }
  if (password.size() > kCertMaxPassword) {
    reporter.report("password is too long");
    return {};
  }
  std::vector<uint8_t> file;
  if (const char* error = read_certificate(path, file)) {
    reporter.report(error);
    return {};
  }
  // The scramble takes one file byte per password character from the file's
  // end; a longer password would reach before its start.
  if (password.size() > file.size()) {
    reporter.report("password is too long");
    return {};
  }
  std::vector<uint8_t> data;
  data.reserve(8 + password.size() + file.size());
  if (!password.empty()) {
    const size_t n = password.size();
    append_record_head(data, n, kCertRecordPassword);
    for (size_t i = 0; i < n; ++i)
      data.push_back(static_cast<uint8_t>(static_cast<uint8_t>(password[i]) ^ file[file.size() - n + i] ^
                                          kCertPasswordMask));
  }
  append_record_head(data, file.size(), kCertRecordCertificate);
  data.insert(data.end(), file.begin(), file.end());

  OVT_FILE_HDR h = new_header();
  h.usHardware = OVT_KIND_CERT;
  h.ulDataLength = static_cast<uint32_t>(data.size());
  h.usCRC16 = package_crc16(OVTFILE_FIRMWARE_CRC + OVT_KIND_CERT, data.data(), data.size());
  h.ulCRC32 = package_crc32c(OVTFILE_CRC32C_START + OVT_KIND_CERT, data.data(), data.size());
  std::vector<uint8_t> out(OVT_FILE_HDR_SIZE);
  encode_header(h, out.data());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace qe::package
