// Choosing files for the text: save as, open and insert through the file
// selector, the recently used files, and the selector's preview.
#ifndef QE_TOOLS_QEWRITE_FILE_DIALOGS_H
#define QE_TOOLS_QEWRITE_FILE_DIALOGS_H

#include <string>
#include <vector>

#include "tools/QeWrite/editor.h"
#include "tools/QeWrite/encoding_list.h"
#include "tools/QeWrite/file_io.h"

namespace qe::write {

inline constexpr int kFselSaveFlags = 0x1120;
inline constexpr int kFselOpenFlags = 0x821;
inline constexpr int kPreviewType = 6;
inline constexpr int kEncodingCaptionText = 10;
inline constexpr int kRecentFilesObject = 8;
inline constexpr int kSlowLinkBaud = 100000;

// What the file dialogs read and change of the running editor.
struct FileSession {
  std::string directory;         // of the text, without the final '/'
  std::string name = "unnamed";  // the file's name in the directory
  bool data_module = false;      // saves go to a data module
  bool pid_given = false;        // started by a caller with "-pid="
  int own_rsc = -1;              // the editor's resource: filter texts and dialogues
  int window = 0;                // the main window, whose caption names the file
  EncodingList encodings;        // as the file selector offers them
};

[[nodiscard]] std::string session_path(const FileSession& s);
// The caption "QeWrite  <name>" and the task icon name, in file mode for a text of its own.
void show_file_name(const FileSession& s);

// The file selector over `start`; the chosen path, or empty when cancelled.
// The encoding chosen beside it goes into `format`.
[[nodiscard]] std::string choose_file(FileSession& s, TextFormat& format, const std::string& start, int flags);

// Saves under a chosen name: the whole text (which then takes the new name)
// or the selected block `lines`. An existing file asks dialog 5. True when saved.
bool save_as(Editor& e, FileSession& s, TextFormat& format, const Asker& ask, SaveWhat what,
             std::vector<Text> block = {});

enum class OpenMode { replace = 0, insert = 1, recent = 2 };

// Opens a chosen file (replace, or insert at `at`) or the one chosen from the
// recently used files. True when a text was loaded or inserted.
bool open_text(Editor& e, FileSession& s, TextFormat& format, const Asker& ask, OpenMode mode, Position at = {});

// Colouring by the file's name, decided before the file is read; a file to
// colour is read as "ascii". True when the text is coloured.
bool colouring_before_load(const FileSession& s, TextFormat& format);

// The file selector's preview: the file at `path` in the encoding at list
// index `index`, shown in object `object` of window `window` of resource `rsc`.
// Nothing of the editor's own text or format changes.
int preview_file(const qe_wchar* path, int32_t index, int32_t rsc, int32_t window, int32_t object);

// The editor whose format the preview keeps (set while the selector runs).
void set_preview_source(const FileSession* s, const TextFormat* format);

// Hands lines to a multi-line text object whole (kind 3: all lines replaced).
void set_object_lines(int tree, int object, const std::vector<Text>& lines);

}  // namespace qe::write

#endif
