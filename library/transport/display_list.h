/* "QeDisplays": the machine's list of displays and their servers, one shared
   module without a display qualifier. Servers write their records; clients
   read them with qe_get_display_list. */
#ifndef QE_DISPLAY_LIST_H
#define QE_DISPLAY_LIST_H

#include "qe_types.h"

/* Records the module holds. */
#define QE_DISPLAY_LIST_ENTRIES 20

typedef struct display_entry {
  char display[64]; /* 8-bit display name */
  char server[32];  /* 8-bit name of the display's server task */
  int32_t pid;      /* its server's process id; 0 or -1: not running */
} display_entry;

typedef struct display_list {
  int32_t marker; /* 1 */
  int32_t count;  /* records in use */
  display_entry entry[QE_DISPLAY_LIST_ENTRIES];
} display_list;

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(display_entry) == 100);
static_assert(offsetof(display_entry, server) == 64 && offsetof(display_entry, pid) == 96);
static_assert(sizeof(display_list) == 2008);
static_assert(offsetof(display_list, count) == 4 && offsetof(display_list, entry) == 8);
namespace qe {
using ::display_entry;
using ::display_list;
}  // namespace qe
#endif

#endif
