// What the image calls need from modules that are still being written: the
// request transport, the connection state, a few object calls and the size of
// vector objects. The declarations match the names and
// arguments those modules document; standin_images.cpp holds the smallest bodies
// (and, for the transport, a recorder that tests answer in the server's place).
// Remove both files once the real modules land.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "files.h"
#include "qe_export.h"
#include "qe_types.h"
#include "text.h"
#include "text_internal.h"

QE_BEGIN_DECLS

/* Request transport. Every argument after the count word is passed as intptr_t. */
QE_API int32_t _qe_set_fkt(int command, uint32_t count, ...);
QE_API int qe_flush(void);
QE_API long qe_queue_alloc(long n);
QE_API void* _qe_modul_data_ptr(int slot);
QE_API int32_t _qe_server_data(int slot);

/* Object calls of other families. */
QE_API int qe__rs_change(intptr_t resource);
QE_API int qe_rs_name(void);
QE_API int qe_change_typ(int tree, int object, int type);
QE_API int qe_get_work_area(int tree, int object, int* width, int* height);
QE_API int qe_set_attr(int tree, int object, int flags, int on);
QE_API int qe_set_icon_fromA(int tree, int object, int c, int pool, int d, const char* text);
QE_API int qe_set_text_unformatedW(int tree, int object, const qe_wchar* text, int line);

/* Vector objects: the size of one in memory, checked against length (0 when it does not fit). */
QE_API long vector_object_size(const void* data, long length);

QE_END_DECLS

namespace qe {

// Connection state of this process.
[[nodiscard]] int own_task_index();
[[nodiscard]] bool is_redirected_task();
// Bytes of the argument area (D).
[[nodiscard]] long argument_area_size();
// Appends an icon key to the process's list of installed icons.
void add_installed_icon(int32_t key);
// When the task catches object events: queues (current resource, tree, object, class) to itself.
void queue_own_object_event(int tree, int object, int event_class);

namespace standin {

// One request as the server would see it: its slots (64-bit, as the library's
// shadow holds them), the argument area's bytes and the bulk data that followed.
struct Request {
  int command = 0;
  uint32_t count = 0;
  std::vector<intptr_t> args;
  std::vector<uint8_t> area;
  std::vector<uint8_t> bulk;
};

// Answers a request in the server's place; it may write reply slots into `area`.
using Server = std::function<int32_t(const Request&, std::span<uint8_t> area)>;
void set_server(Server server);  // empty: not connected, every request fails
std::vector<Request>& requests();
void set_task(int index, bool redirected);
std::vector<int32_t>& installed_icons();
// Server address of slot 0 of the argument area.
inline constexpr uint32_t kAreaAddress = 0x10000000u + 0x1000u;

}  // namespace standin
}  // namespace qe
