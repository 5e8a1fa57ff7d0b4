// Display-link frames, the same at both ends: a six-digit length N ("%06ld"),
// a 0 byte, the body kind, then N - 2 body bytes (task word, command number,
// fields; several records of one task may follow each other).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qe::link {

inline constexpr size_t kFrameDigits = 6;

enum BodyKind : uint8_t {
  kBodyPlain = 0,
  kBodyCompressed = 1,  // one gzip member
  kBodyKeepAlive = 2,   // the station's keep-alive, never compressed
};

// A peer that stops inside a frame for this long has failed the read.
inline constexpr int kFrameStallMs = 30000;

// Both ends write a serial link in slices of this size.
inline constexpr long kSerialSlice = 10000;

// Bodies shorter than this are never compressed.
inline constexpr long kCompressMinimum = 20;

// Raw bytes that travel outside frames.
inline constexpr uint8_t kAckByte = 0;
inline constexpr uint8_t kShutdownFillByte = 2;
inline constexpr size_t kShutdownFillCount = 20;
inline constexpr char kKillMarker[] = "KILLKILLKILLKILL";  // 16 bytes
inline constexpr char kKillShort[] = "KILL";
inline constexpr char kRetryMarker[] = "@@@@S";  // before a retried body read

// The task word of the station's own frames and of QeLinkC's unknown tasks.
inline constexpr int32_t kNoTask = -1;
// The station adds its own task index times this to a received task word.
inline constexpr int32_t kTaskIndexUnit = 0x1000000;

// Header bytes that hold four bytes of the kill marker ("KILL", "ILLK" or
// "LLKI"): the 16-byte marker puts one inside any six bytes of it.
bool header_has_kill_marker(const uint8_t* header);
// N when all six bytes are decimal digits, else -1.
long header_length(const uint8_t* header);
// Writes "%06ld" N, the 0 byte and the body kind into 8 bytes.
void write_frame_header(uint8_t* header, long n, BodyKind kind);

// Keep-alive probes that give a silent peer up within minutes.
void tune_keepalive(int socket);

// Numbers as the sending end wrote them; `swap` when its byte order differs.
uint32_t load_u32(const uint8_t* p, bool swap);
uint16_t load_u16(const uint8_t* p, bool swap);
void store_u32(uint8_t* p, uint32_t v);
void store_u16(uint8_t* p, uint16_t v);

// One gzip member of `in` into `out`; its size when it is at least 1, fits
// and begins 0x1F 0x8B, else 0.
long compress_body(const uint8_t* in, long n, uint8_t* out, long capacity);
// The bytes a gzip member inflates to, or -1 when it is damaged, empty or
// larger than `capacity`; `out` holds capacity + 1 bytes, the one more
// showing a member that would not fit.
long decompress_body(const uint8_t* in, long n, uint8_t* out, long capacity);

}  // namespace qe::link
