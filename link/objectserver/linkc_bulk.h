// Bulk transfers from QeLinkC: blocks as bulk chunk records closed by the
// station's acknowledgement byte, chunk frames, and the grey-palette
// reduction of bitmaps for a serial link.
#pragma once

#include <array>
#include <cstdint>

namespace qe::link {

// Session end reasons of bulk transfers.
inline constexpr int kReasonBulkBlockAck = 0x20c0000;
inline constexpr int kReasonClientBulkAck = 0x20e0000;
// The command of chunk frames.
inline constexpr int32_t kChunkFrameCommand = 216;

// Reads the station's acknowledgement byte; a failed read ends the session
// with `reason`.
bool linkc_read_ack(int reason);

// Sends the pending frame, then the block as bulk chunk records of the
// command, one frame each, and reads the acknowledgement unless the
// no-acknowledgement mode is on. False when the session ended.
bool linkc_send_bulk_block(int32_t command, const void* data, long size);

// The data as chunk frames of at most `piece` bytes each, the more flag 1
// on all but the last.
void linkc_send_chunk_frames(const void* data, long size, long piece);

// Rounds the grey entries of an 8-bit bitmap's palette and folds equal
// entries together, rewriting its pixels. `first` for the block's first
// piece, which holds the headers and the palette.
struct GreyPalette {
  bool active = false;
  std::array<uint8_t, 256> alias{};
  void reduce(uint8_t* piece, long n, bool first);
};

}  // namespace qe::link
