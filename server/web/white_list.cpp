#include "white_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "library/trace/debug_channel.h"
#include "web_state.h"

namespace qe {
namespace {

constexpr std::string_view kSynchronous = "Synchronous display:";
constexpr std::string_view kDisplays = "Displays:";
constexpr std::string_view kAsynchronous = "Asynchronous display:";
constexpr std::string_view kProgram = "Program:";

bool is_comment(std::string_view line) {
  for (size_t i = 0; i < 4 && i < line.size(); ++i)
    if (line[i] == '#') return true;
  return false;
}

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

bool yes_or_one(std::string_view v) { return contains(v, "yes") || contains(v, "1"); }

int32_t to_int32(std::string_view v) {
  std::string s(v);
  long n = std::strtol(s.c_str(), nullptr, 10);
  if (n > INT32_MAX) return INT32_MAX;
  if (n < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(n);
}

// "800x600": the digits, anything not a digit, the digits.
void read_viewport(std::string_view v, WhiteListEntry& e, uint32_t& flags) {
  if (contains(v, "auto")) {
    e.viewport_width = e.viewport_height = -1;
    flags |= kWlViewportAuto;
    return;
  }
  size_t i = 0;
  auto number = [&] {
    int64_t n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = std::min<int64_t>(n * 10 + (v[i] - '0'), INT32_MAX);
    return static_cast<int32_t>(n);
  };
  e.viewport_width = number();
  while (i < v.size() && (v[i] < '0' || v[i] > '9')) ++i;
  e.viewport_height = number();
}

}  // namespace

std::vector<std::string> white_list_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, in_word = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (c == ' ' && !quoted) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

std::string_view white_list_value(std::string_view line, std::string_view key) {
  std::string_view v = line.substr(key.size());
  size_t b = v.find_first_not_of(" \t:");
  if (b == std::string_view::npos) return {};
  v.remove_prefix(b);
  size_t e = v.find_last_not_of(" \t");
  return v.substr(0, e + 1);
}

WhiteList::WhiteList(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    Line l;
    l.text = text.substr(at, end - at);
    l.comment = is_comment(l.text);
    l.bound = !l.comment && contains(l.text, "rogram:");
    l.head = !l.comment && l.text.starts_with(kProgram);
    if (l.head) heads_.try_emplace(white_list_value(l.text, kProgram), lines_.size());
    lines_.push_back(l);
    at = end;
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
  }
  synchronous_ = file_value(kSynchronous);
  displays_ = file_value(kDisplays);
  asynchronous_ = file_value(kAsynchronous);
  sync_line_ = first_holding("Synchronous");
  async_line_ = first_holding("Asynchronous");
}

std::optional<std::string_view> WhiteList::value_in(std::string_view key, Range r) const {
  for (size_t i = r.begin; i < r.end; ++i)
    if (!lines_[i].comment && lines_[i].text.starts_with(key)) return white_list_value(lines_[i].text, key);
  return std::nullopt;
}

std::optional<std::string_view> WhiteList::file_value(std::string_view key) const {
  return value_in(key, Range{0, lines_.size()});
}

std::optional<size_t> WhiteList::first_holding(std::string_view word) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (!lines_[i].comment && contains(lines_[i].text, word)) return i;
  return std::nullopt;
}

// From `line` up to the line before the `bounds`-th section bound after it.
WhiteList::Range WhiteList::section_from(size_t line, int bounds) const {
  size_t i = line + 1;
  for (; i < lines_.size(); ++i)
    if (lines_[i].bound && --bounds == 0) break;
  return Range{line, i};
}

std::optional<WhiteList::Range> WhiteList::program_section(std::string_view name) const {
  auto it = heads_.find(name);
  if (it == heads_.end()) return std::nullopt;
  return section_from(it->second, 1);
}

// The program of the first "Program:" line after the asynchronous one ("any"
// is no program of its own).
std::optional<std::string_view> WhiteList::async_own_program() const {
  if (!async_line_) return std::nullopt;
  for (size_t i = *async_line_ + 1; i < lines_.size(); ++i) {
    if (!lines_[i].bound) continue;
    if (!lines_[i].head) return std::nullopt;
    std::string_view name = white_list_value(lines_[i].text, kProgram);
    return name == "any" ? std::nullopt : std::optional(name);
  }
  return std::nullopt;
}

void WhiteList::list_programs(std::vector<std::string>& programs, uint32_t& flags) const {
  if (std::optional<std::string_view> own = async_own_program()) {
    programs.emplace_back(*own);
    flags |= kWlAsyncOwnProgram;
  }
  for (const Line& l : lines_) {
    if (!l.head) continue;
    std::string_view name = white_list_value(l.text, kProgram);
    if (name == "any") {
      flags |= kWlAnyProgram;
    } else if ((programs.empty() || name != programs.front()) && programs.size() < kMaxListedPrograms) {
      programs.emplace_back(name);
    }
  }
}

std::optional<WhiteList::Range> WhiteList::choose_section(std::optional<std::string_view> program,
                                                          uint32_t flags) const {
  if (program) {
    if (!(flags & kWlAsync)) return std::nullopt;
    if (auto r = program_section(*program)) return r;
    std::vector<std::string> words = white_list_words(*program);
    if (!words.empty())
      if (auto r = program_section(words.front())) return r;
    if (auto r = program_section("any")) return r;
    return program_section("*");
  }
  if ((flags & kWlMirror) && sync_line_) return section_from(*sync_line_, 1);
  if ((flags & kWlAsync) && async_line_) return section_from(*async_line_, 2);
  return std::nullopt;
}

WhiteListEntry WhiteList::read_entry(Range r, bool for_program, uint32_t& flags) const {
  WhiteListEntry e;
  if (auto v = value_in("User:", r)) e.user = *v;
  if (auto v = value_in("Password:", r)) e.password = *v;
  if (auto v = value_in("Fullscreen:", r)) e.full_screen = yes_or_one(*v) ? 1 : 0;
  if (auto v = value_in("Menu:", r)) e.menu = contains(*v, "no") || contains(*v, "0") ? 0 : 1;
  if (for_program) {
    if (auto v = value_in("Viewport:", r)) read_viewport(*v, e, flags);
    if (auto v = value_in("MessageBeforeUnload:", r)) e.message_before_unload = yes_or_one(*v) ? 1 : 0;
  }
  return e;
}

std::optional<WhiteListEntry> WhiteList::evaluate(std::optional<std::string_view> program,
                                                  std::vector<std::string>* programs, uint32_t& flags) const {
  WebState& web = web_state();
  flags = 0;
  if (programs) {
    programs->clear();
    if (web.mirror_off || !synchronous_ || *synchronous_ != "yes") {
      web.display_slots = 0;
    } else {
      // A file without "Displays:" allows the default of 10, whatever an
      // earlier version of the file set.
      web.display_slots = displays_ ? to_int32(*displays_) : -1;
      if (web.display_slots == -1) web.display_slots = 10;
    }
  }
  if (web.display_slots > 0) flags |= kWlMirror;
  if (asynchronous_ && *asynchronous_ == "yes") flags |= kWlAsync;

  if (programs && !program && (flags & kWlAsync) && !web.session_instance) list_programs(*programs, flags);

  std::optional<WhiteListEntry> entry;
  if (std::optional<Range> r = choose_section(program, flags)) entry = read_entry(*r, program.has_value(), flags);

  if (programs && programs->empty() && program && !web.session_instance) programs->emplace_back(*program);
  return entry;
}

std::optional<WhiteListEntry> parse_white_list(std::optional<std::string_view> text,
                                               std::optional<std::string_view> program,
                                               std::vector<std::string>* programs, uint32_t& flags) {
  if (!text) {
    // Without a white list nothing is allowed.
    if (programs) {
      programs->clear();
      qe_dll_printf("Can't open white list: \"%s\"\n", white_list_file_name().c_str());
    }
    flags = 0;
    return std::nullopt;
  }
  return WhiteList(*text).evaluate(program, programs, flags);
}

uint32_t white_list_entry_flags(const WhiteListEntry& e) {
  uint32_t f = 0;
  if (!e.user.empty()) f |= kWlAskUser;
  if (!e.password.empty()) f |= kWlAskPassword;
  if (e.full_screen) f |= kWlFullScreen;
  if (e.message_before_unload) f |= kWlMessageBeforeUnload;
  if (e.menu) f |= kWlMenu;
  return f;
}

uint32_t white_list_entry_flags(std::optional<std::string_view> text, std::optional<std::string_view> program) {
  uint32_t flags = 0;
  std::optional<WhiteListEntry> e = parse_white_list(text, program, nullptr, flags);
  return e ? white_list_entry_flags(*e) : 0;
}

size_t normalize_line_ends(char* buffer, size_t length) {
  size_t out = 0;
  for (size_t i = 0; i < length; ++i) {
    if (buffer[i] == '\r') {
      buffer[out++] = '\n';
      if (i + 1 < length && buffer[i + 1] == '\n') ++i;
    } else {
      buffer[out++] = buffer[i];
    }
  }
  return out;
}

int load_white_list(std::string& holder) {
  holder.clear();
  int fd = open(white_list_file_name().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  holder.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < holder.size()) {
    ssize_t n = read(fd, holder.data() + got, holder.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  holder.resize(normalize_line_ends(holder.data(), got));
  return fd;
}

void close_and_free(int fd, std::string& holder) {
  if (fd >= 0) close(fd);
  holder.clear();
  holder.shrink_to_fit();
}

}  // namespace qe
