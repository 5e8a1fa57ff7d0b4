#include "server/forms/system_tables.h"

#include <cstring>

#include "server/core/core_tables.h"
#include "server/core/handlers.h"
#include "server/core/request_loop.h"

namespace qe {
namespace {

struct Table {
  void* entries = nullptr;
  int32_t count = 0;
  int32_t size = 0;
};

Table table_of(int32_t kind) {
  CoreTables& t = core_tables();
  if (kind & kThemeStyleTable) return {t.design_styles, kDesignStyleCount, int32_t(sizeof(design_style))};
  if (kind & kTextStyleTable) return {t.text_styles, kTextStyleCount, int32_t(sizeof(control_style))};
  if (kind & kFrameStyleTable) return {t.frame_styles, kFrameStyleCount, int32_t(sizeof(frame_style))};
  return {};
}

}  // namespace

int32_t set_boxen_design(int32_t index, const void* data, int32_t size, int32_t kind) {
  const Table t = table_of(kind);
  if (!t.entries || index < 0 || index >= t.count) {
    error_word = kErrBadTableEntry;
    return -1;
  }
  if (size != t.size) {
    error_word = kErrBadEntrySize;
    return -1;
  }
  if (!data) {
    fail_request(kWrongAddress, __LINE__);
    return -1;
  }
  std::memcpy(static_cast<char*>(t.entries) + int64_t{index} * t.size, data, size_t(size));
  return 0;
}

namespace handlers {

// Slots: entry index, address of the record, its size, table kind.
int32_t set_boxen_design(Call& call) {
  const int32_t size = call.arg[2];
  const void* data = size > 0 ? call.resolve(call.arg[1], size_t(size)) : nullptr;
  return qe::set_boxen_design(call.arg[0], data, size, call.arg[3]);
}

}  // namespace handlers
}  // namespace qe
