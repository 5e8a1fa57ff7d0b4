// Stand-ins for what the runtime asks of families still being built: date and
// time texts, the password and input dialogs.
#include "library/hmi/standin_hmi.h"

#include "library/core/heap.h"
#include "library/hmi/hmi_internal.h"

// Date and time texts by language format come with the runtime's languages;
// until then they write an empty text.
extern "C" {

QE_API int hmi_date_text(char* output, const char* format, int64_t time_value) {
  if (output) output[0] = 0;
  return 0;
}

QE_API int hmi_time_text(char* output, const char* format) {
  if (output) output[0] = 0;
  return 0;
}

}  // extern "C"

// The password and input dialogs come with the runtime's own windows (QeHMI).
extern "C" {

// Without the dialog an action guarded by a password does not run.
QE_API int hmi_check_action_password(data_node* action) {
  if (!action || !action->password || !action->password[0]) return 1;
  char password[101] = {};
  const int rc = HMI_GetStringByAddress(action->password, password, sizeof password);
  if (rc & 0x10000) {
    HMI_CheckError(rc, action->password);
    return 0;
  }
  return password[0] ? 0 : 1;
}

QE_API int hmi_input_dialog(data_node*) { return 0; }

}  // extern "C"
