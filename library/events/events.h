/* Events: the raw records the server queues for a task, the Qe_event that
   programs read, the local event queue, callbacks, and events sent from one
   client to another. */
#ifndef QE_EVENTS_H
#define QE_EVENTS_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* Special event codes (an event code >= 0 is an object number). */
#define QE_CANCEL_BOX (-2)
#define QE_OK_BOX (-3)
#define QE_CONTINUE_BOX (-4)
#define QE_YES_BOX (-5)
#define QE_NO_BOX (-6)
#define QE_CLOSE (-8)
#define QE_MAXIMIZED (-9)
#define QE_SIZE (-10)
#define QE_MINIMIZED (-19)
#define QE_WORKAREA (-20)
#define QE_KEY (-26)
#define KILL_TASK (-28)
#define QE_BUTTON1_PRESS (-32)
#define QE_BUTTON2_PRESS (-33)
#define QE_BUTTON3_PRESS (-34)
#define QE_BUTTON1_RELEASE (-35)
#define QE_BUTTON2_RELEASE (-36)
#define QE_BUTTON3_RELEASE (-37)
#define QE_NORMALIZED (-29)
#define QE_TIMER_MSG (-45)
#define QE_FOCUS_CHANGED (-46)
#define QE_SIZE_REQUEST (-48)
#define QE_FOCUS_CHANGE_REQUEST (-53)
#define QE_EVENT_REPORT (-54)
#define QE_WINDOW_CHANGES (-55)
#define QE_POPUP (-56)
#define QE_TASK_MESSAGE (-57)
#define QE_CAPTION_EVENT (-59)
#define QE_IME (-78)
#define QE_WINDOW_CLOSED (-80)
#define QE_SCROLL_EVENT (-91)
#define QE_LIST_SELECT (-95)

/* Key codes a program compares with. */
#define QE_RETURN 13
#define QE_CTRL_V 22
#define QE_SHIFT_INSERT 0x4001c

/* Pointer-button key codes. */
#define QE_MOUSE_TOUCH 0x8000fb
#define QE_MOUSE_R 0x8000fc
#define QE_MOUSE_M 0x8000fd
#define QE_MOUSE_L 0x8000fe
/* Key code of a committed text that the task fetches. */
#define QE_TEXT_INPUT 0x8000ff

/* Classes of qe_add_events_to_queue. */
#define DESTROY_ALL_GUI_EVENTS 1
#define DESTROY_TREE_EVENTS 2
#define DESTROY_OBJECT_EVENTS 4
#define DESTROY_TIMER_EVENTS 8

/* The 48-byte record of a task's event fifo: twelve little-endian words. */
typedef struct raw_event {
  int32_t w[12];
} raw_event;

/* Word 2 of the long form of a server event. */
#define QE_RAW_LONG_FORM 0x19c15772
/* Words 2 and 3 of the long form of an event sent by a client. */
#define QE_RAW_CLIENT_LONG (-9999)

/* The event as programs read it; a field without a value is -1. */
typedef struct Qe_event {
  int32_t window_id;
  int32_t rsc;
  int32_t tree;
  int32_t object; /* the event code, or what the code puts there */
  int32_t cursor_x1;
  int32_t cursor_y1;
  int32_t cursor_x2;
  int32_t cursor_y2;
  int32_t button; /* button or key code */
  int32_t dest_id;
  int32_t dest_rsc;
  int32_t dest_tree;
  int32_t dest_name;
  int32_t dest_pos;
  int32_t source_pos;
  int32_t doubleclick;
  int32_t from; /* process id of the sending task, -1 from the server */
  int32_t mode;
  uint32_t flags;
  int16_t mouse_x;
  int16_t mouse_y;
  int32_t intern[4];
} Qe_event;

/* Callback: (event copy, user value, private data copy, its length); 0 consumes the event. */
typedef int (*qe_event_callback)(Qe_event* event, intptr_t user, void* data, int32_t length);

/* Fills `event` from the local queue or the event fifo; its code, -1 for none. */
QE_API int qe_read_event(Qe_event* event);
/* Blocking read: the next event's code. */
QE_API int qe_event(void);
/* Polling read: the next event's code, -1 when there is none. */
QE_API int qe_check_event(void);
/* -1: 1 when any event waits; another code: 1 when one of that code waits. */
QE_API int qe_test_event(int code);
/* Copies the current event; its object. */
QE_API int qe_get_event_info(Qe_event* event);
/* Drains the event fifo into the local queue; with a class, removes queued events of it. */
QE_API int qe_add_events_to_queue(int resource, int tree, int object, int event_class);
/* 0/1 set the catch flag, 1000 reads the nesting count, 1001/1002 raise/lower it. */
QE_API int qe_catch_events(int request);
/* mode 1 defines, 0 removes; the table index (-1: none removed). */
QE_API int qe_define_callback(int mode, int resource, int tree, int code, qe_event_callback function,
                              intptr_t user, const void* data, int32_t length);
/* Event -57 with `value` to task `pid`; the event's position in its queue, or -1. */
QE_API int qe_send_event(int32_t pid, int32_t value);
QE_API int qe_send_task_event(int32_t pid, int32_t object);
QE_API int qe_send_task_event_ext(int32_t pid, const Qe_event* event);
/* Gives the pending edit-text event back to the server (command 15). */
QE_API int qe_unget_etext_event(int tree, int object, int key);
/* The pending unget word: -1, or (tree << 16) | object of an edit event the
   next read gives back. */
QE_API int32_t* qe_unget_etext_event_ptr(void);
/* Puts n key codes back into the input of (tree, object) (command 139). */
QE_API int qe_unget_keys(int tree, int object, const int32_t* keys, int n);
QE_API int qe_get_cursor(int32_t* x, int32_t* y, int32_t* buttons);
QE_API int qe_grab_buttons(void);
QE_API int qe_ungrab_buttons(void);
QE_API int qe_set_event_mode(int tree, int mode);

QE_END_DECLS

#ifdef __cplusplus
#include <cstddef>

namespace qe {

static_assert(sizeof(raw_event) == 48);
static_assert(sizeof(Qe_event) == 96);
static_assert(offsetof(Qe_event, object) == 12 && offsetof(Qe_event, button) == 32);
static_assert(offsetof(Qe_event, dest_name) == 48 && offsetof(Qe_event, source_pos) == 56);
static_assert(offsetof(Qe_event, from) == 64 && offsetof(Qe_event, flags) == 72);
static_assert(offsetof(Qe_event, mouse_x) == 76 && offsetof(Qe_event, mouse_y) == 78);
static_assert(offsetof(Qe_event, intern) == 80);

// A word holding a in its high and b in its low 16 bits.
constexpr int32_t event_pair(int32_t a, int32_t b) {
  return static_cast<int32_t>((static_cast<uint32_t>(a) << 16) | (static_cast<uint32_t>(b) & 0xffff));
}
constexpr int32_t high_half(int32_t w) { return static_cast<int16_t>(static_cast<uint32_t>(w) >> 16); }
constexpr int32_t low_half(int32_t w) { return static_cast<int16_t>(w & 0xffff); }

// The raw record in the fifo's byte order (little-endian) and back; both
// sides of the queue use these.
inline void raw_event_store(const raw_event& e, unsigned char* out) {
  for (int i = 0; i < 12; ++i) {
    uint32_t v = static_cast<uint32_t>(e.w[i]);
    for (int k = 0; k < 4; ++k) out[4 * i + k] = static_cast<unsigned char>(v >> (8 * k));
  }
}
inline raw_event raw_event_load(const unsigned char* in) {
  raw_event e;
  for (int i = 0; i < 12; ++i) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= uint32_t{in[4 * i + k]} << (8 * k);
    e.w[i] = static_cast<int32_t>(v);
  }
  return e;
}

// Fills `out` from one raw record (the conversion steps without the queue
// and without the text expansion); the event code.
[[nodiscard]] int32_t decode_raw_event(const raw_event& raw, Qe_event* out);
// The raw record a client builds for another task's queue.
[[nodiscard]] raw_event encode_client_event(const Qe_event& event);
// The copy a program gets of the current event (qe_get_event_info, callbacks).
void copy_event_for_program(const Qe_event& current, Qe_event* out);

// Fetches the committed text of a 0x8000ff event (tree 0x8000ff, object =
// the event's doubleclick value) into `buffer` of `units` units; the number
// of characters, -1 for none. Tests replace it; default: qe_get_textW.
using EventTextFetch = int (*)(int32_t object, qe_wchar* buffer, int32_t units);
void set_event_text_fetch(EventTextFetch fetch);

// The current event record (the one the reads fill).
Qe_event& current_event();

// When the task catches its events: an object event for (current resource,
// tree, object), as the server would queue it, joins the end of the local queue.
void queue_own_object_event(int32_t tree, int32_t object);

// The local queue, for tests: number of entries; forgets every entry.
int local_event_count();
void clear_local_events();

}  // namespace qe
#endif

#endif
