// The archiver's format library: .qez archives (header, directory, data area),
// their writer, their reader and the extraction of entries. The archiver's
// program and window link it; everything it asks of a user goes through
// ArchiveUi, whose defaults keep the answers that lose nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace qe {

// Mode word of a directory record.
constexpr int32_t kModeDirectory = 0x40000;
constexpr int32_t kModeNewDirectory = 0x40777;  // directories made in the window
constexpr int32_t kModeRights = 0x777;
constexpr int kTextKindShift = 24;  // bits 24..26: the text kind
constexpr int64_t kFreeExpansion = int64_t(64) << 20;  // entries up to 64 MiB expand without bound
constexpr int32_t kTextCr = 0x01;
constexpr int32_t kTextCrLf = 0x02;
constexpr int32_t kTextLf = 0x04;

// Flags of archive_extract_entry.
constexpr int kExtractNoPaths = 0x01;
constexpr int kExtractAskOverwrite = 0x02;
constexpr int kExtractLineEnds = 0x04;
constexpr int kExtractToCr = 0x10;
constexpr int kExtractToLf = 0x20;
constexpr int kExtractToCrLf = 0x40;

// Results of archive_extract_entry.
constexpr int kExtractCancel = -1;
constexpr int kExtractSkipped = 0;
constexpr int kExtractBinary = 1;
constexpr int kExtractText = 2;
constexpr int kExtractOverwriteAll = 4;

// The password slot holds at most this many characters.
constexpr int kPasswordMax = 32;

// One entry in memory. The reader makes one per directory record; the script
// model uses the same record. An in-process record (pointers): qe_sort moves
// it as raw bytes, so it stays trivially copyable and its texts live in the
// ArchiveTable that holds it.
struct archive_entry {
  const char* path;  // reader: the full path; writer: the record's name
  int32_t size;
  int32_t mode;
  int32_t date;  // year << 16 | month << 8 | day
  int32_t time;  // hour << 8 | minute
  int32_t origin;
  int32_t stored_size;
  int64_t data_offset;  // reader: where the data lie in the file
  uint16_t view_flags;
  uint16_t depth;
  const char* dest_dir;   // script model only
  const char* dest_name;  // script model only
};

// View flags.
constexpr uint16_t kViewShown = 0x01;
constexpr uint16_t kViewToShow = 0x02;
constexpr uint16_t kViewToHide = 0x04;
constexpr uint16_t kViewExpanded = 0x10;
constexpr uint16_t kViewChanged = 0x20;
constexpr uint16_t kViewSelected = 0x40;
constexpr uint16_t kViewDone = 0x80;  // extracted through the window

// Entries and the texts they point at. A copy points at its own texts.
class ArchiveTable {
 public:
  ArchiveTable() = default;
  ArchiveTable(const ArchiveTable& other) { *this = other; }
  ArchiveTable& operator=(const ArchiveTable& other);
  ArchiveTable(ArchiveTable&&) = default;
  ArchiveTable& operator=(ArchiveTable&&) = default;

  std::vector<archive_entry> entries;
  // A stable copy of the text for an entry to point at.
  const char* keep(std::string text) { return texts_.emplace_back(std::move(text)).c_str(); }
  // Keeps a copy of an entry that points at other texts.
  void add_copy(const archive_entry& e);
  void clear() {
    entries.clear();
    texts_.clear();
  }

 private:
  std::deque<std::string> texts_;
};

// Dialogue texts of the archiver (its resource file words them); the ones
// above 100 are reports of our own without a documented number.
enum class ArchiveText {
  cant_create = 1,
  read_error = 2,
  write_error = 3,
  cant_make_directory = 4,
  data_damaged = 5,
  cant_open = 6,
  wrong_password = 15,
  password_too_long = 101,
  entry_outside = 102,    // an entry that would land outside the destination
  entry_not_stored = 103, // a file whose data were never stored
  not_an_archive = 104,
  script_cant_create = 7,
  unnamed_archive = 105,  // a script's archive without a name
  module_failed = 106,    // the data module was not made; the archive stays
  module_refused = 107,   // a path or module name that cannot go on mkdatmod's line
  expansion_refused = 108,  // an entry that would grow beyond the expansion bound
  no_space = 109,           // an entry larger than the destination's free space
  open_refused = 110,       // an entry whose name cannot go on a program's command line
};

// Dialogue answers as the library's dialogs give them.
constexpr int kAnswerCancel = -2;
constexpr int kAnswerOk = -3;

enum class OverwriteAnswer { skip, cancel, overwrite_all, overwrite };
// The missing-file dialog: keep the placeholder (keep_all: and ask no more),
// skip the file, take another file, or drop the archive's entries.
enum class MissingAnswer { keep, keep_all, skip, replace, cancel };

// What the format asks of the archiver's window. The defaults report to the
// debug channel and never lose anything: skip on overwrite, cancel on password.
class ArchiveUi {
 public:
  virtual ~ArchiveUi() = default;
  // A dialogue text with its argument (a path); returns the answer.
  virtual int report(ArchiveText text, const std::string& argument);
  // Asks for the archive's password; false when the user cancels.
  virtual bool ask_password(std::string* entered);
  virtual OverwriteAnswer ask_overwrite(const std::string& path);
  // The progress text of a list row ("%ld %%").
  virtual void progress(int row, const std::string& text);
  // The status line after opening: archive name, entry count, time characters.
  virtual void show_archive(const std::string& name, int count, const std::string& time);
  // A text of shell mode, printed as it is.
  virtual void print(const std::string& text);
  // A script names a file that is not there; with replace, *replacement names another.
  virtual MissingAnswer missing_file(const std::string& path, std::string* replacement);
  // Asks for a file name (the file selector, pattern "*.qes" or "*.qez"); "" when cancelled.
  virtual std::string choose_name(const std::string& pattern);
  // A script command starts, and each line of its output.
  virtual void command_started(const std::string& command);
  virtual void command_output(const std::string& line);
  // The row text of a built archive ("\t%ld\t%ld": size and ratio).
  virtual void archive_built(int index, const std::string& row);
};

// The text of a dialogue with its argument (the wording is ours).
std::string archive_text(ArchiveText text, const std::string& argument);

// Local time as the header's stamp takes it.
struct ArchiveClock {
  int year, month, day, hour, minute;
};

// Program-wide settings and the state of one run of the archiver.
struct ArchiveSettings {
  ArchiveUi* ui = nullptr;  // null: the defaults
  bool shell_mode = false;
  bool short_header = false;  // "-old"
  bool no_compress = false;   // "-nc"
  bool compress_csl = false;  // "-qe_csl": the client library compressed too
  int level = 9;              // 4..9, else 9
  std::string base_path;      // where relative archive names go (see archive_create)
  bool base_given = false;    // "-d=": walked directories get no entry of their own
  bool quiet_walk = false;    // no "Add:" lines (the window)
  std::string skip_file;      // the archive being written: never walked into itself
  // "-ratio=": the most an entry larger than kFreeExpansion may expand (its
  // size per stored byte) when extracted; 0 allows any. Archives come from
  // outside: a few stored bytes must not fill the disk.
  long expansion_bound = 200;
  ArchiveClock (*clock)() = nullptr;  // null: the local time
  // Counters of the run.
  long files_added = 0;
  long errors = 0;        // sources not stored, entries not extracted
  long write_errors = 0;  // failed archive writes
  // The line end last seen by the text-kind test, kept for the run.
  int32_t last_line_end = kTextLf;
  ArchiveUi& interface();
};

// OS-9 module targets of an archive.
enum class ModuleTarget { none, m68k, x86, ppc, arm, armv5, sh4 };

// Flags of archive_rec.
constexpr int kArchiveShown = 0x01;
constexpr int kArchiveUnnamed = 0x02;
constexpr int kArchiveCompressOff = 0x04;
constexpr int kArchiveLevelShift = 16;  // bits 16..19: level 4..9, 0 = 9
constexpr int kArchiveLevelMask = 0xf << kArchiveLevelShift;

// One archive of the model (a script's archive, or the one being written).
struct archive_rec {
  std::string name;     // ends in ".qez"
  ArchiveTable entries; // the script model's entries
  std::vector<std::string> rows;  // display lines (window)
  int flags = 0;
  std::string password;  // empty: none
  std::string trailing;  // none from this archiver
  std::string module_name;
  ModuleTarget module_target = ModuleTarget::none;

  bool compression_off() const { return flags & kArchiveCompressOff; }
  int level() const { return (flags & kArchiveLevelMask) >> kArchiveLevelShift; }
  void set_level(int level) {
    flags = (flags & ~kArchiveLevelMask) | ((level & 0xf) << kArchiveLevelShift);
  }
};

// The in-memory header as read or written.
struct archive_header {
  int32_t version = 1;
  int32_t count = -1;
  int32_t header_size = 64;
  int32_t directory_size = 0;
  int32_t password_length = 0;
  int32_t trailing_length = 0;
  std::string time;  // the 16 time characters of the stamp
};

// The writer's state between the calls of one archive.
struct ArchiveWriter {
  ArchiveSettings* settings = nullptr;
  const archive_rec* archive = nullptr;
  std::string path;       // the archive's full path
  int file = -1;          // its file id
  ArchiveTable table;     // entries of the next archive_write_directory
};

// Makes the archive file and writes its header (count -1, directory size 0).
// Returns the file id, -1 when it failed or -2 when the user cancelled.
int archive_create(ArchiveWriter& w, archive_header* header, long* header_position, std::string* full_path);
// Sum of (name length + 25) over the entry table.
long archive_directory_size(const ArchiveWriter& w);
// Writes the entry table as directory records at the current position and
// empties it; false when a write failed.
bool archive_write_directory(ArchiveWriter& w);
// Appends one file to the data area; the stored size, or -1 when the source
// cannot be read (the archive position is then where it was). mode gets the
// module rights, ".dbg" execute rights and the text kind. row: the list row
// for progress, or -1.
long archive_store_file(ArchiveWriter& w, const std::string& source, long size, int32_t* mode, int row);
// Rewrites the first 16 header bytes at header_position.
bool archive_write_header_start(ArchiveWriter& w, long header_position, const archive_header& header);
// Adds a record to the writer's entry table.
void archive_add_entry(ArchiveWriter& w, const std::string& name, int32_t size, int32_t mode, int32_t date,
                       int32_t time, int32_t origin, int32_t stored_size);

// The text kind of a piece: 0 binary, else kTextCr, kTextCrLf or kTextLf (a
// piece without line end takes settings.last_line_end).
int32_t archive_text_kind(ArchiveSettings& settings, const uint8_t* data, size_t size);

// An archive read for listing and extraction.
struct ArchiveOpened {
  std::string path;
  archive_header header;
  ArchiveTable table;  // sorted for display
};

// Reads an archive's directory (a plain archive, either byte order, or one
// inside an OS-9 module). False (reported) when it cannot be read, is
// damaged, or the password was not given.
bool archive_open(ArchiveSettings& settings, const std::string& path, ArchiveOpened* out);

// Sorts entries for display.
void archive_sort(std::vector<archive_entry>& entries);

// Writes one entry out of the open archive file (a file id). Directory
// entries make their directory and give 0.
int archive_extract_entry(ArchiveSettings& settings, int archive_file, const archive_entry& entry,
                          const std::string& destination, const std::string& common_prefix, int flags);

}  // namespace qe
