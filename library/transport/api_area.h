/* The shared API area "qeapi" of a display: its records and where they lie.
 * Every word is a little-endian 32-bit signed integer unless a width is given.
 * Words that hold "addresses" hold pseudo addresses: header word 0 (normally
 * QE_PSEUDO_BASE) plus the byte offset inside the area. */
#ifndef QE_API_AREA_H
#define QE_API_AREA_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* Indices into api_comm_offsets; every value but [0] is a byte offset from the area start. */
enum {
  QE_OFS_MODULE_SIZE = 0,    /* M = D + E + 168, the size of one task_module */
  QE_OFS_SERVER_MODULE = 1,  /* the server's own task_module header */
  QE_OFS_SERVER_EVENTS = 2,  /* its event block */
  QE_OFS_EVENT_STATUS = 3,   /* 1 while the server writes an event */
  QE_OFS_SERVER_ASLEEP = 4, /* reserved word: nonzero while the server sleeps (clients wake it) */
  QE_OFS_ANSWER_WORDS = 5,  /* reserved word: 1 when the server answers through modules' answer words
                               and keeps the asleep word (clients may wait and wake accordingly) */
  QE_OFS_BUSY_BYTES = 6,     /* one byte per task */
  QE_OFS_REQUEST_FIFO = 7,   /* fifo of 4-byte task indices */
  QE_OFS_NEW_TASK_FIFO = 8,  /* fifo of registration records */
  QE_OFS_TASK_TABLE = 9,     /* T task_entry records */
  QE_OFS_TASK_MODULES = 10,  /* T task_module blocks of M bytes */
  QE_OFS_RECORDS = 11,       /* R records of 144 bytes */
  QE_OFS_RECORDS_END = 12,
  QE_OFS_READY = 13,         /* nonzero once the server has started */
  QE_OFS_RESERVED_14 = 14,
  QE_OFS_RESERVED_15 = 15,
  QE_OFS_RESERVED_16 = 16,
  QE_API_COMM_OFFSETS = 17
};

typedef struct api_comm_offsets {
  int32_t offset[QE_API_COMM_OFFSETS];
} api_comm_offsets;

/* The area header, the first 88 bytes. */
typedef struct api_area {
  int32_t base;             /* pseudo address of the area itself */
  int32_t max_tasks;        /* T, a multiple of 4 */
  int32_t task_count;       /* registered tasks */
  int32_t reserved_12;
  int32_t data_size;        /* D, argument-area bytes per task */
  int32_t reserved_20;
  int32_t event_size;       /* E, event-area bytes per task (48 per event) */
  int32_t reserved_28;
  int32_t common_data_size; /* D - 176, written by a client before a bulk transfer */
  int32_t records;          /* R, number of 144-byte records */
  int32_t reserved[12];
} api_area;

/* Byte 400 of the area: the display's named mutex {marker (nonzero while the server runs), server pid}. */
#define QE_SERVER_SEMAPHORE_OFFSET 400

/* One task table entry; entry 0 is the server. */
typedef struct task_entry {
  qe_wchar name[128];            /* 0: task name, empty = free */
  char display[24];              /* 256: display name */
  char redirect[40];             /* 280: entry 0 of a redirected display: a decimal number */
  uint8_t resources[24];         /* 320: loaded resources, 255 = empty */
  int32_t proto_mask;            /* 344: entry 0: API protocol mask */
  uint8_t reserved_348;
  uint8_t proto_on;              /* 349: entry 0: protocol switched on */
  uint8_t reserved_350[2];
  int32_t current_resource;      /* 352: -1 none */
  int32_t module;                /* 356: pseudo address of the task_module */
  int32_t pid;                   /* 360: -1 = free entry */
  int32_t icon_key;              /* 364: changes with every icon the task gets; never an address */
  uint32_t start_time[2];        /* 368: the task process's start time (ticks since boot), low word first */
  int32_t reserved_376;
  int32_t last_request_tick;     /* 380 */
  int32_t reserved_384[2];
  int32_t parent;                /* 392: parent task, -1 none */
  int32_t reserved_396;
  int16_t version;               /* 400: protocol version */
  int16_t reserved_402;
  int32_t registration_tick;     /* 404: nonzero once the server completed the entry */
  int32_t wake_window;           /* 408: window to post the wake-up to */
  int32_t link_owner;            /* 412: -1 local */
  int32_t wake_server_by_window; /* 416 */
  int32_t display_state;         /* 420: 2 = raise */
  int32_t reserved_424;
} task_entry;

typedef struct request_header {
  int32_t task;     /* task index, -1 free */
  int32_t pid;      /* -1 free */
  int32_t status;   /* 0 handed over, 2 chunk posted, 6 next chunk wanted, 1 idle */
  int32_t command;
  int32_t count;    /* argument count in, result out */
  int32_t batch;    /* requests in the batch */
  int32_t events;   /* pseudo address of the event block */
  int32_t args;     /* pseudo address of the argument area */
} request_header;

/* Lock record of a fifo: names the display's mutex. */
typedef struct qe_lock_record {
  char name[36];    /* server pid in decimal; empty without a server */
  int32_t handle;   /* copy of the server semaphore's word 0: a marker, never a handle */
  int32_t owner;    /* pid inside the fifo while its busy word is set, else 0 */
  int32_t pid;      /* server pid */
} qe_lock_record;

/* Fifo header; the queued bytes always start right behind it. */
typedef struct qe_fifo_header {
  int32_t busy;     /* 1 while a process copies */
  int32_t used;
  int32_t capacity;
  qe_lock_record lock;
} qe_fifo_header;

#define QE_FIFO_HEADER_SIZE 60

typedef struct event_block {
  int32_t count;      /* queued events */
  int32_t flag;       /* 1 while written or read, 6 while the task waits */
  int32_t entry_size; /* 48 */
  int32_t capacity;   /* in entries */
  qe_fifo_header fifo;
} event_block;

/* Head of a task's block; E bytes of event data, D bytes of arguments and
 * 60 reserved bytes follow. */
typedef struct task_module {
  request_header header;
  event_block events;
} task_module;

#define QE_TASK_MODULE_EXTRA 168 /* header + reserved tail of a task_module */

/* The first 16 of the reserved bytes behind a module's argument area: the word
   the server advances (and wakes its sleepers on) each time it answers the
   task, and the task's mark that it waits on that word rather than on its
   message port, which then gets no answer message: QE_ANSWER_WATCHED while it
   looks at the word (no wake-up needed), QE_ANSWER_ASLEEP once it sleeps on it.
   Then the processors the server answered on and the task asked from, last
   time: a busy wait for the other side pays only on different ones. */
#define QE_ANSWER_WATCHED 1
#define QE_ANSWER_ASLEEP 2
typedef struct answer_word {
  uint32_t sequence;
  int32_t waiting;
  int32_t server_cpu;
  int32_t client_cpu;
} answer_word;

typedef struct registration_record {
  char name[64];       /* program name with its terminating zero */
  int32_t pid;
  int32_t parent;      /* QEPARENT, -1 when absent */
  int32_t answer_pid;  /* process to answer */
  int32_t flags;       /* bit 0: started with "-displaylink" */
} registration_record;

/* Fills the 17 offsets for T tasks, R records, E event bytes and D argument
 * bytes per task; returns the total size, or -1 for a negative input or an
 * area beyond the 31-bit range of its words (the record is then cleared). */
QE_API long qe_calculate_api_communication_offsets(api_comm_offsets* offsets, int32_t max_tasks,
                                                   int32_t records, int32_t event_size,
                                                   int32_t data_size);
/* Offsets of the attached area; its total size, 0 when none is attached. */
QE_API long _qe_get_api_communication_parameters(api_comm_offsets* offsets);

QE_API task_entry* qe_get_task_table(void);
QE_API int32_t qe_get_max_tasks(void);
QE_API int32_t qe_sizeof_data(void);
QE_API int32_t qe_sizeof_event(void);
QE_API void* qe_get_new_task_fifo(void);
QE_API int32_t* qe_event_status(void);
QE_API task_module* qe_get_server_modul_addr(void);
/* Own address of the area minus header word 0. */
QE_API intptr_t qe_server_modul_offset(void);
QE_API intptr_t qe_get_server_modul_offset(void);
QE_API void* qe_server_modul_data(void);
QE_API void* qe_event_ptr(void);
QE_API int32_t qe_get_task_table_id(void);
QE_API int32_t qe_get_server_version(void);
/* An id (-2000..2000) becomes the own task index; an address becomes the task
 * table when none is set (the index becomes 0). Returns _qe_addr_check's result. */
QE_API int qe_set_task_table_id(intptr_t value);

QE_END_DECLS

#ifdef __cplusplus
/* Inside the library only (not exported). */
#include <cstddef>

namespace qe {

static_assert(sizeof(api_comm_offsets) == 68);
static_assert(sizeof(api_area) == 88);
static_assert(offsetof(api_area, max_tasks) == 4 && offsetof(api_area, task_count) == 8);
static_assert(offsetof(api_area, data_size) == 16 && offsetof(api_area, event_size) == 24);
static_assert(offsetof(api_area, common_data_size) == 32 && offsetof(api_area, records) == 36);
static_assert(sizeof(task_entry) == 428);
static_assert(offsetof(task_entry, display) == 256 && offsetof(task_entry, redirect) == 280);
static_assert(offsetof(task_entry, resources) == 320 && offsetof(task_entry, proto_mask) == 344);
static_assert(offsetof(task_entry, proto_on) == 349 && offsetof(task_entry, current_resource) == 352);
static_assert(offsetof(task_entry, module) == 356 && offsetof(task_entry, pid) == 360);
static_assert(offsetof(task_entry, last_request_tick) == 380 && offsetof(task_entry, parent) == 392);
static_assert(offsetof(task_entry, version) == 400);
static_assert(offsetof(task_entry, registration_tick) == 404);
static_assert(offsetof(task_entry, wake_window) == 408 && offsetof(task_entry, link_owner) == 412);
static_assert(offsetof(task_entry, wake_server_by_window) == 416);
static_assert(offsetof(task_entry, display_state) == 420);
static_assert(sizeof(request_header) == 32 && offsetof(request_header, events) == 24 &&
              offsetof(request_header, args) == 28);
static_assert(sizeof(qe_lock_record) == 48 && offsetof(qe_lock_record, handle) == 36 &&
              offsetof(qe_lock_record, owner) == 40 && offsetof(qe_lock_record, pid) == 44);
static_assert(sizeof(qe_fifo_header) == QE_FIFO_HEADER_SIZE && offsetof(qe_fifo_header, lock) == 12);
static_assert(sizeof(event_block) == 76 && offsetof(event_block, fifo) == 16);
static_assert(sizeof(task_module) == 108 && offsetof(task_module, events) == 32);
static_assert(sizeof(registration_record) == 80 && offsetof(registration_record, pid) == 64 &&
              offsetof(registration_record, flags) == 76);

// The start time the server recorded for an entry's process; with the pid it
// names that process for good.
inline uint64_t entry_start_time(const task_entry& e) {
  return uint64_t{e.start_time[0]} | (uint64_t{e.start_time[1]} << 32);
}
inline void set_entry_start_time(task_entry& e, uint64_t t) {
  e.start_time[0] = static_cast<uint32_t>(t);
  e.start_time[1] = static_cast<uint32_t>(t >> 32);
}

// Translation between pseudo addresses and this process's view of one area.
// Every result is bounds-checked: a record is resolved only when it lies
// wholly inside the area (or inside a given part of it).
class PseudoMap {
 public:
  PseudoMap() = default;
  PseudoMap(void* base, size_t size, int32_t pseudo_base)
      : base_(static_cast<char*>(base)), size_(size), pseudo_base_(pseudo_base) {}

  char* base() const { return base_; }
  size_t size() const { return size_; }
  // Own address of the area minus the stored base, in 64 bits.
  intptr_t offset() const {
    return reinterpret_cast<intptr_t>(base_) - static_cast<intptr_t>(pseudo_base_);
  }
  // Pseudo address of [p, p + len); 0 when that is not inside the area.
  [[nodiscard]] int32_t to_pseudo(const void* p, size_t len = 0) const;
  // This process's address of the record [addr, addr + len); null outside the area.
  [[nodiscard]] void* from_pseudo(int64_t addr, size_t len) const;
  // As from_pseudo, but only inside [lo, lo + n) of the area (e.g. one task's module).
  [[nodiscard]] void* from_pseudo_in(int64_t addr, size_t len, const void* lo, size_t n) const;

 private:
  char* base_ = nullptr;
  size_t size_ = 0;
  int32_t pseudo_base_ = 0;
};

// Attaches the library to a mapped "qeapi" whose header is filled in: checks
// the header against the mapping's size, computes the offsets, points the
// accessors and the server semaphore at it. False (nothing changed) when the
// header does not describe an area that fits.
[[nodiscard]] bool api_attach(void* base, size_t size);
// Forgets the area: accessors answer "not connected" again; the display
// mutex is released as often as this process holds it and closed.
void api_detach();
// The attached area's pseudo map; base() is null when none is attached.
const PseudoMap& api_map();
const api_comm_offsets& api_offsets();
// Address of task i's module in this process; null outside 0..T-1 or unattached.
task_module* api_task_module(int32_t i);

// The current event record that the connection allocates (null clears it).
void api_set_event_ptr(void* event);

}  // namespace qe
#endif

#endif
