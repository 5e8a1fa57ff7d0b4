// The web white list: which browsers may mirror the display, which programs
// they may start in sessions of their own, and what the start page asks for.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qe {

// white_list_entry: what one section says.
struct WhiteListEntry {
  std::string user;      // empty: none asked
  std::string password;  // empty: none asked
  int32_t full_screen = 1;
  int32_t menu = 1;
  int32_t viewport_width = 0;  // -1, -1 for "auto"; 0 when absent
  int32_t viewport_height = 0;
  int32_t message_before_unload = 0;
};

// Bits of the flags word of an evaluation and of a start-page option.
enum WhiteListFlag : uint32_t {
  kWlCommandLine = 0x1,
  kWlAskUser = 0x2,
  kWlAskPassword = 0x4,
  kWlFullScreen = 0x8,
  kWlMessageBeforeUnload = 0x10,
  kWlMirror = 0x100,
  kWlAsync = 0x200,
  kWlAsyncOwnProgram = 0x400,
  kWlAnyProgram = 0x800,
  kWlViewportAuto = 0x1000,
  kWlMenu = 0x2000,
};

// Programs a start page lists at most.
inline constexpr size_t kMaxListedPrograms = 1000;

// A white-list text split into lines once, for repeated evaluations (the start
// page evaluates it once per listed program). The text must outlive it.
class WhiteList {
 public:
  explicit WhiteList(std::string_view text);

  // One evaluation: the entry of the section that applies (none when none
  // does) and the flags word. With `programs` (a start page's evaluation) the
  // display slots are set and the offered programs listed.
  std::optional<WhiteListEntry> evaluate(std::optional<std::string_view> program, std::vector<std::string>* programs,
                                         uint32_t& flags) const;

 private:
  struct Range {
    size_t begin = 0, end = 0;  // lines [begin, end)
  };
  struct Line {
    std::string_view text;
    bool comment = false;
    bool bound = false;  // holds "rogram:": ends a section
    bool head = false;   // a "Program:" key
  };

  std::optional<std::string_view> value_in(std::string_view key, Range r) const;
  std::optional<std::string_view> file_value(std::string_view key) const;
  std::optional<size_t> first_holding(std::string_view word) const;
  Range section_from(size_t line, int bounds) const;
  std::optional<Range> program_section(std::string_view name) const;
  std::optional<std::string_view> async_own_program() const;
  void list_programs(std::vector<std::string>& programs, uint32_t& flags) const;
  std::optional<Range> choose_section(std::optional<std::string_view> program, uint32_t flags) const;
  WhiteListEntry read_entry(Range r, bool for_program, uint32_t& flags) const;

  std::vector<Line> lines_;
  std::unordered_map<std::string_view, size_t> heads_;  // program -> its first head line
  // The file's own keys and section starts, looked up once.
  std::optional<std::string_view> synchronous_, displays_, asynchronous_;
  std::optional<size_t> sync_line_, async_line_;
};

// The value of a key line: after the key, blanks, tabs and colons; without
// trailing blanks and tabs.
std::string_view white_list_value(std::string_view line, std::string_view key);

// The words of a command text: blanks separate words, double quotes group
// text with blanks and are dropped.
std::vector<std::string> white_list_words(std::string_view text);

// One evaluation of `text` (none: the file could not be read).
std::optional<WhiteListEntry> parse_white_list(std::optional<std::string_view> text,
                                               std::optional<std::string_view> program,
                                               std::vector<std::string>* programs, uint32_t& flags);
// The entry flags of `program`'s evaluation (2 user, 4 password, 8 full screen,
// 16 message before unload, 0x2000 menu); 0 when no section applies.
uint32_t white_list_entry_flags(std::optional<std::string_view> text, std::optional<std::string_view> program);
uint32_t white_list_entry_flags(const WhiteListEntry& entry);

// Reads the white list in force into `holder` with its line ends made LF; the
// file's descriptor, still open, or -1 (then `holder` is empty).
int load_white_list(std::string& holder);
// Closes the descriptor of load_white_list and empties the holder.
void close_and_free(int fd, std::string& holder);
// Turns CR LF and lone CR into LF in place; the new length.
size_t normalize_line_ends(char* buffer, size_t length);

}  // namespace qe
