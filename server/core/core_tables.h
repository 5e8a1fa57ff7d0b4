// The tables the server allocates once at start-up, before the design is loaded.
#pragma once
#include <cstdint>

#include "library/resources/design_file.h"

namespace qe {

inline constexpr int kFrameStyleCount = 20;
inline constexpr int kDesignStyleCount = 10;
inline constexpr int kTextStyleCount = 10;
inline constexpr int kTemplateUnits = 64;  // 63 characters and the terminator
inline constexpr long kInputFifoSize = 12000;
inline constexpr long kResourceRecordSize = 152;
inline constexpr long kWindowRecordSize = 188;
inline constexpr int kInitialWindowRecords = 10;
inline constexpr long kSystemTextStyleSize = 800;
inline constexpr int kRasterEntries = 256;

struct CoreTables {
  char16_t* edit_template = nullptr;  // the default edit template: 63 '_'
  char16_t* char_classes = nullptr;   // the default character classes: 63 '9'
  void* input_fifo = nullptr;
  frame_style* frame_styles = nullptr;
  design_style* design_styles = nullptr;
  control_style* text_styles = nullptr;
  uint8_t* first_resource = nullptr;
  uint8_t* window_records = nullptr;
  uint8_t* system_text_styles = nullptr;
  char* name_buffer = nullptr;
  long name_buffer_size = 0;
  uint8_t* raster_table = nullptr;  // 4-byte entries of the software raster engine
};

CoreTables& core_tables();

// Allocates the tables (once); allocation failures are reported by the heap helpers.
void init_core_tables();

}  // namespace qe
