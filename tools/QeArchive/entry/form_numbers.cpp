// The numbers the window uses, checked against the compiled form's header:
// a form that loses one fails the build.
#include "form_headers/QeArchive.h"
#include "tools/QeArchive/archive_window.h"

namespace qe {

static_assert(ARCHIVE_WINDOW == kMainTree && PAGE_SELECTOR == kPageSelector && STATUS_LINE == kStatusLine);
static_assert(TREE_LIST == kTreeList && BUSY_SELECTOR == kBusySelector && OUTPUT_LIST == kOutputList);
static_assert(BEFORE_LIST == kBeforeList && AFTER_LIST == kAfterList);
static_assert(COMMAND_DIALOG == kCommandTree && COMMAND_FIELD == kCommandField);
static_assert(SAVE_QUESTION_DIALOG == kSaveQuestion && WRONG_PASSWORD_DIALOG == int(ArchiveText::wrong_password));
static_assert(NEW_FOLDER_DIALOG == 8 && NEW_FOLDER_NAME == 31 && RENAME_DIALOG == 10 && RENAME_NEW_NAME == 59);
static_assert(EXTRACT_DIALOG == 11 && DESTINATION_FIELD == 45 && LINE_END_SELECTOR == 81 && KEEP_PATHS_SWITCH == 43);
static_assert(OVERWRITE_DIALOG == 12 && OVERWRITE_ALL_BUTTON == 49 && SKIP_BUTTON == 50 && STOP_BUTTON == 51);
static_assert(PROPERTIES_DIALOG == 13 && TARGET_SELECTOR == 63 && LEVEL_SELECTOR == 75 && MANUAL_BUTTON == 79);
static_assert(PASSWORD_DIALOG == 14 && PASSWORD_ENTRY == 58 && MISSING_DIALOG == 16 && KEEP_ALL_SWITCH == 72);
static_assert(ARCHIVE_ICON == kArchiveIcon && FOLDER_ICON == kFolderIcon && FILE_ICON == kFileIcon &&
              DONE_ICON == kDoneIcon);
static_assert(OPEN_REFUSED_DIALOG == int(ArchiveText::open_refused) && CANT_OPEN_DIALOG == int(ArchiveText::cant_open));

}  // namespace qe
