// The editor's files: opening vector objects and pictures, saving by the
// target's type, the new-object and settings dialogs, the group export and
// the work-file rule.
#pragma once
#include <string>

#include "editors/vecedit/vecedit_model.h"

namespace qe::vecedit {

// Dialogs and trees of the resource.
constexpr int kSaveChanges = 5, kOverwrite = 7, kWriteFailed = 512;
constexpr int kSettingsTree = 1, kRenderTree = 6, kRenderTarget = 137, kNewTree = 9;

// File flags (header word at 28).
constexpr int kFlagsWritten = 0x100, kFlagsRaster = 0x200, kFlagsAlways = 0x1C00;
constexpr int kFlagsWorkFile = 0x10000000;
// Header flags the editor reads.
constexpr int kHasPicture = 1, kFixedSize = 2;

// Program-wide file state.
struct FileState {
  std::u16string name = u"Unnamed.qvo";  // the current name
  std::u16string last_picture;
  std::u16string permanent;  // Save as in the work-file mode
  bool work_mode = false;
  bool suspended = false;  // name bookkeeping off (work-file mode, merge)
  int icon_info = 0;
  std::string reference;  // the document as last loaded or saved
};
FileState& file_state();

int vecedit_is_work_file(const char16_t* name);
// 1 when a file or an empty object was set up, 0 when cancelled or refused.
int vecedit_open(vecedit_state& state, const char16_t* name, int flags);
// Bytes written or -1; a null target gives the size only; flags 0x20000
// writes into the memory at target.
long vecedit_save(const void* target, vector_object* object, int flags);
// vecedit_save of the document with the editor's list in its first record.
long save_document(vecedit_state& state, const void* target, int flags);
vector_object* vecedit_new_dialog();
void vecedit_settings_dialog(vecedit_state& state);
long vecedit_export_group(vecedit_state& state, const char16_t* file);
void vecedit_apply_file_flags(vecedit_state& state);
void vecedit_free_document(vecedit_state& state);
void vecedit_drop_repeated_elements(vecedit_state& state);
// A header with one empty group record and a background record of colour -1.
vector_object* new_object_header(int width, int height);
// Takes the reference image of the document.
void take_reference(vecedit_state& state);
int object_changed(vecedit_state& state);
// The contents of a picture file as a BMP (PNG, JPEG and icons converted);
// null when they are no picture.
void* picture_file_as_bmp(const std::string& data, long* size);
// The six filters of the picture file selectors.
const char16_t* const* picture_filters();

}  // namespace qe::vecedit
