#include "core_tables.h"

#include "api_area_server.h"
#include "library/core/fifo.h"
#include "memory.h"

namespace qe {
namespace {

char16_t* filled_text(char16_t c) {
  char16_t* text = mem_alloc_wchars(kTemplateUnits);
  if (text)
    for (int i = 0; i < kTemplateUnits - 1; ++i) text[i] = c;
  return text;
}

// Entries {low byte of d, mark, high byte of d}: the upper half of the table counts up
// from 127 with mark 128, the lower half down with mark 64; the middle entry is 255.
void fill_raster_table(uint8_t* table) {
  for (int i = 0; i < kRasterEntries; ++i) {
    uint8_t* e = table + 4 * i;
    if (i == 128) {
      e[0] = 255;
      continue;
    }
    uint32_t d = i < 129 ? (uint32_t((i + 127) & 0xFF) | 0x2000) : (uint32_t((127 - i) & 0xFF) | 0x1000);
    uint8_t mark = i < 129 ? 128 : 64;
    uint8_t low = uint8_t(d);
    if (low == 0xFE) low = 0xFD;
    e[0] = low;
    if (low == 0xFF) continue;
    e[1] = mark;
    e[2] = uint8_t(d >> 8);
  }
}

}  // namespace

CoreTables& core_tables() {
  static CoreTables t;
  return t;
}

void init_core_tables() {
  CoreTables& t = core_tables();
  if (t.raster_table) return;
  t.edit_template = filled_text(u'_');
  t.char_classes = filled_text(u'9');
  t.input_fifo = qe_fifo_create(kInputFifoSize);
  t.frame_styles = static_cast<frame_style*>(mem_alloc(kFrameStyleCount * long(sizeof(frame_style))));
  t.design_styles = static_cast<design_style*>(mem_alloc(kDesignStyleCount * long(sizeof(design_style))));
  t.text_styles = static_cast<control_style*>(mem_alloc(kTextStyleCount * long(sizeof(control_style))));
  t.first_resource = static_cast<uint8_t*>(mem_alloc(kResourceRecordSize));
  t.window_records = static_cast<uint8_t*>(mem_alloc(kInitialWindowRecords * kWindowRecordSize));
  t.system_text_styles = static_cast<uint8_t*>(mem_alloc(kSystemTextStyleSize));
  ServerArea& area = server_area();
  t.name_buffer_size = (area.attached() ? area.data_size() : kDataSize) + 100;
  t.name_buffer = static_cast<char*>(mem_alloc(t.name_buffer_size));
  t.raster_table = static_cast<uint8_t*>(mem_alloc(kRasterEntries * 4));
  if (t.raster_table) fill_raster_table(t.raster_table);
}

}  // namespace qe
