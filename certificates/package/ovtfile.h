/* The upload package: a 108-byte header and a data part of ulDataLength
 * bytes. Header fields are little-endian on disk; encode/decode below are the
 * only places that know it. */
#ifndef QE_CERTIFICATES_PACKAGE_OVTFILE_H
#define QE_CERTIFICATES_PACKAGE_OVTFILE_H

#include <stddef.h>
#include <stdint.h>

#define OVT_FILE_KEY "OVT0"
#define OVT_FILE_HDR_SIZE 108

/* Check value starts: 0x2000 + usHardware. */
#define OVTFILE_FIRMWARE_CRC 0x2000
#define CBFILE_451_FIRMWARE_CRC 0x2001
#define CBFILE_CERT_CRC 0x2002
#define OVTFILE_CRC32C_START 0x12345678u

/* Package kinds (usHardware) this system writes. */
#define OVT_KIND_FIRMWARE 0
#define OVT_KIND_RAW 1
#define OVT_KIND_EAP 2
#define OVT_KIND_CERT 14

typedef struct OVT_FILE_HDR {
  uint8_t ulKey[4];
  char szVersion[24];
  uint32_t ulVersion;
  uint32_t ulBuild;
  char szDate[24];
  uint32_t ulReserved2[2];
  uint16_t usHardware;
  uint8_t ucVendorID;
  uint8_t ucReserved3;
  uint8_t acFileName[12];
  uint32_t ulCRC32;
  uint32_t ulHash;
  uint32_t ulReserved[2];
  uint32_t ulDataLength;
  uint16_t usCRC16;
  uint16_t usOptions;
} OVT_FILE_HDR;

#define EAP_DATA_HDR_SIZE 32
#define EAP_ENTRY_COUNT_OFFSET 11
#define EAP_SHA1_OFFSET 12

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(OVT_FILE_HDR) == OVT_FILE_HDR_SIZE, "the package header is 108 bytes");
static_assert(offsetof(OVT_FILE_HDR, szVersion) == 4 && offsetof(OVT_FILE_HDR, ulVersion) == 28 &&
                  offsetof(OVT_FILE_HDR, ulBuild) == 32 && offsetof(OVT_FILE_HDR, szDate) == 36 &&
                  offsetof(OVT_FILE_HDR, ulReserved2) == 60 && offsetof(OVT_FILE_HDR, usHardware) == 68 &&
                  offsetof(OVT_FILE_HDR, ucVendorID) == 70 && offsetof(OVT_FILE_HDR, acFileName) == 72 &&
                  offsetof(OVT_FILE_HDR, ulCRC32) == 84 && offsetof(OVT_FILE_HDR, ulHash) == 88 &&
                  offsetof(OVT_FILE_HDR, ulReserved) == 92 && offsetof(OVT_FILE_HDR, ulDataLength) == 100 &&
                  offsetof(OVT_FILE_HDR, usCRC16) == 104 && offsetof(OVT_FILE_HDR, usOptions) == 106,
              "the package header keeps its layout");

#include <string>
#include <vector>

namespace qe::package {

/* CRC-16/ARC table step, no final inversion; start 0x2000 + usHardware. */
uint16_t package_crc16(uint16_t start, const void* data, size_t size);
/* Reflected Castagnoli, result inverted; start 0x12345678 + usHardware. */
uint32_t package_crc32c(uint32_t start, const void* data, size_t size);

/* A zeroed header with the key set. */
OVT_FILE_HDR new_header();
void encode_header(const OVT_FILE_HDR& header, uint8_t out[OVT_FILE_HDR_SIZE]);
OVT_FILE_HDR decode_header(const uint8_t in[OVT_FILE_HDR_SIZE]);
/* A text field up to its NUL or its end: packages need not terminate them. */
std::string field_text(const char* field, size_t size);

/* What a reader finds wrong with the `size` bytes of a package: they must
 * hold the 108-byte header with the key "OVT0" and the ulDataLength bytes of
 * the data part behind it, whose CRC-16 (start 0x2000 + usHardware) is
 * usCRC16. Bytes past the data part are not looked at. */
enum class PackageFault { None, ShortHeader, WrongKey, ShortData, WrongCrc16 };
PackageFault check_package(const uint8_t* package, size_t size);

/* Where a writer's errors go; the uploader's dialog shows them. */
class PackageReporter {
 public:
  virtual ~PackageReporter() = default;
  virtual void report(const char* text) = 0;
};

constexpr size_t kCertMaxFileSize = 32768;
constexpr size_t kCertMaxPassword = 31;
constexpr uint8_t kCertRecordCertificate = 1;
constexpr uint8_t kCertRecordPassword = 2;
/* Part of the format the tool reads, the same for every package: not a secret
 * of the installation. */
constexpr uint8_t kCertPasswordMask = 0xA5;

/* Header then data part, or empty after one report. The password is 8-bit
 * text. */
std::vector<uint8_t> build_cert_package(const std::string& path, const std::string& password,
                                        PackageReporter& reporter);

/* Results of write_eap_package. */
constexpr int kEapOk = 30;
constexpr int kEapWriteFailed = 38;
constexpr int kEapCreateFailed = 39;
constexpr int kEapShortWrite = 40;
constexpr int kEapNoMemory = 41;
/* `sub_header` has bytes 4..31 filled; bytes 0..3 are set here. The file is
 * created 0600: a bundle holds the private key in clear. */
int write_eap_package(const char* path, const uint8_t sub_header[EAP_DATA_HDR_SIZE], const uint8_t* entries,
                      size_t entries_size);

/* 0, or -2..-10 as documented; a failed write leaves no file. */
int write_raw_package(const char* input, const char* output, const char* version);

constexpr size_t kSrecImageSize = 512 * 1024;
enum class SrecRead { Ok, BadRecord, PastImage };
/* Reads S-records into `image` (resized to kSrecImageSize, zeroed); `length`
 * = the highest end (address + data length) over the records. BadRecord on a
 * bad record or a read that ends inside one; PastImage when `length` exceeds
 * the image: such an image is refused, never cut. */
SrecRead read_srec_image(const uint8_t* text, size_t size, std::vector<uint8_t>& image, uint32_t* length);
/* The test flag's rewrites of the version area. */
void mark_test_image(std::vector<uint8_t>& image);
/* Removes a failed output when `fd` (or, with -1, `path`) is a regular file. */
void remove_if_regular(int fd, const char* path);
/* 1 on success, 0 otherwise (no output file left). An image past 512 KB is
 * reported before the 0. */
int write_srec_package(const char* srec, const char* output, bool test, PackageReporter& reporter);

}  // namespace qe::package
#endif

#endif
