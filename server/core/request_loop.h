// The server end of an API call: new clients from the new-task fifo, waiting
// tasks from the request fifo, their requests run through the command table,
// results and errors stored, and the answer message sent.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// (module << 24) | (source line << 8) | error number; -1 = no error.
extern int32_t error_word;
inline constexpr int32_t kRequestLoopModule = 0x01;
inline constexpr int32_t kWrongAddress = 1;  // error number of a bad address

// Writes the error record that a client reads after a failed request.
void fill_error_record(int32_t command, int32_t error, int32_t count, const int32_t* args,
                       int32_t system_error);

// Sets the error word for this module and returns the failure answer.
int32_t fail_request(int32_t error_number, int line);

// States of other parts that decide whether a request may run now.
struct ServingStates {
  bool drawing_pass = false;
  bool geometry_update = false;
  bool raise_in_progress = false;
  bool executing = false;
  bool frame_action = false;
  bool interaction_object = false;
  // The interaction object's record, when its event procedure runs one.
  const obj_rec* interaction_record = nullptr;
  int32_t interaction_task = -1;
  bool tooltip_up = false;
  bool form_drawing = false;
  bool text_list_interaction = false;
  bool button_interaction = false;
  bool gesture_pump = false;
  bool gesture_performed = false;
  bool serving_step = false;
  bool procedure_permit = false;
  bool touch_active = false;
  bool modal_window = false;
  bool redraw_refused = false;
  bool popup_refused = false;
};
ServingStates& serving_states();

// One step: accepts one new client or runs one waiting task. 1 when a task's
// request ran and did not fail to be admitted.
int serve_next_client();
// Registers one record of the new-task fifo and answers it with signal 1.
int accept_connect();
// Refills the pending list; with `out`, also chooses the next task (-1: none).
int take_pending_requests(int32_t* out);
// Refills the pending list and appends `task` when it is not listed yet;
// true when it was appended.
bool append_pending(int32_t task);
bool task_is_pending(int32_t task);
int32_t run_task_request(int32_t task);
int32_t exec_api_requests(int32_t task);
// Size of the request whose header is at `header` and whose arguments are at
// `args` (of the current call's task); -1 for sizes that cannot be right.
int32_t get_reply_size(const char* header, const char* args);

// The process the last answer went to, 0 before the first.
int32_t last_answered_process();
// Whether the task answered last asked from the processor the server runs on.
bool last_answered_shares_cpu();

// Serves the new-task fifo until it is empty (also while a program start waits).
void accept_all_connects();

}  // namespace qe
