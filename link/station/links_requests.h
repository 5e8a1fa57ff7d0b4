// Serving the requests of the station's own programs: the request set in
// QeLinkS's module, the link clients, the clients' bulk modules, and the
// idle end.
#pragma once

#include <cstdint>
#include <vector>

namespace qe::link {

// 1 when a request was served, else what the event pump returned.
int links_serve_request(int mode);
// Sends a request of the station for the current task and dispatches what
// comes meanwhile until its reply (or a kill); the reply's first int32, -1
// when none came.
int32_t links_client_request(int32_t command, const void* fields, long length);
// Holds the unread records of the frame being run while the station's own
// requests take the link (their replies fill the receive buffer), and puts
// them back when it goes.
class LinksHeldRecords {
 public:
  LinksHeldRecords();
  ~LinksHeldRecords();
  LinksHeldRecords(const LinksHeldRecords&) = delete;
  LinksHeldRecords& operator=(const LinksHeldRecords&) = delete;

 private:
  std::vector<uint8_t> frame_;  // the whole frame, its position kept
  long pos_ = 0;
};

// The local task waiting for its reply, if any, gets -1 and is released.
void links_answer_waiting();
// 1 when a task's bit is set; round robin after the index found last.
int links_find_request(int32_t* index);
// The request set; null before the station has its module.
uint8_t* links_request_set();
void links_clear_request_set();

void links_client_add(int32_t pid);
void links_client_remove(int32_t pid);
// Drops clients whose process has no task entry; the live ones.
long links_clients_check();

// The bulk module "QeLink_<pid>" of task t with room for `size` bytes of
// data (from byte 8), made when missing or too small; null when it cannot be.
uint8_t* links_bulk_module(int32_t t, long size);
void links_bulk_close(int32_t t);
void links_bulk_delete(int32_t t);
// The usable capacity of the view of t's module.
long links_bulk_capacity(int32_t t, uint8_t* view);
// Copies the data in, sets the flag, detaches, stores 2 in the out word when
// one is given and signals t. False when the module cannot be had.
bool links_deliver_bulk(int32_t t, const void* data, long size, int32_t* out_word);

// Tests and the idle end look at these.
struct LinksRequests {
  int32_t last_found = 0;
  bool serving = false;
  uint32_t idle_since_ms = 0;
  bool command_line_client = false;  // "remote_nfs" named one, not yet forgotten
  int32_t delayed_task = -1;  // the task whose Rshutdown was delayed
  int32_t waiting_task = -1;  // the local task whose request awaits its reply
  uint32_t delayed_since_ms = 0;
};
LinksRequests& links_requests();

}  // namespace qe::link
