// The debug channel. Printers assemble their lines in their own memory and
// hand finished lines to a ring of slots in the module "QePrintf"; the reader
// (the server's process) takes them out on message 1101 or from its loop.
// A lock word in the module keeps printers that write at the same moment
// apart; a holder that died is overtaken.
#include "library/trace/debug_channel.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "library/core/modules.h"
#include "platform/clock.h"
#include "platform/message_port.h"
#include "platform/process.h"
#include "library/core/registry.h"

namespace qe {
namespace {

constexpr char kModuleName[] = "QePrintf";
constexpr long kModuleSize = 16384;
constexpr uint32_t kMagic = 0x66506551;  // "QePf"

// Module layout: a 64-byte header, then slots of one line (piece) each.
struct ChannelHeader {
  uint32_t magic;
  int32_t lock;  // process id of the holder, 0 free
  int32_t reader_pid;
  uint32_t reserved0;
  uint64_t reader_start;  // with the pid it names the reader for good
  uint32_t head;          // lines written so far
  uint32_t tail;          // lines taken by the reader
  uint32_t lost;          // lines overwritten before the reader took them
  uint8_t reserved1[28];
};
static_assert(sizeof(ChannelHeader) == 64);

constexpr size_t kSlotSize = 256;
constexpr size_t kSlotText = kSlotSize - 2;  // uint16 length, then the text
constexpr uint32_t kSlots = (kModuleSize - sizeof(ChannelHeader)) / kSlotSize;
static_assert(kSlots == 63);

// The formatted text of one call and the unfinished line together.
constexpr size_t kAssemblyMax = kModuleSize - 1;

uint8_t* slot(ChannelHeader* h, uint32_t seq) {
  return reinterpret_cast<uint8_t*>(h + 1) + (seq % kSlots) * kSlotSize;
}

// Holds the module's lock word. Waits at most about half a second, so a
// printer never hangs on a channel that someone keeps locked.
class ChannelLock {
 public:
  explicit ChannelLock(ChannelHeader* h) : word_(h->lock) {
    int32_t own = qe_dll_getpid();
    for (int spins = 0; spins < 5000; ++spins) {
      int32_t holder = 0;
      if (word_.compare_exchange_strong(holder, own)) {
        held_ = true;
        return;
      }
      if (holder == own || !platform::process_alive(holder)) {
        // A holder that died, or this process left holding it by a forked parent.
        if (word_.compare_exchange_strong(holder, own)) {
          held_ = true;
          return;
        }
      }
      if (spins > 50) platform::sleep_ms(1);
    }
  }
  ~ChannelLock() {
    if (held_) word_.store(0);
  }
  ChannelLock(const ChannelLock&) = delete;
  ChannelLock& operator=(const ChannelLock&) = delete;
  explicit operator bool() const { return held_; }

 private:
  std::atomic_ref<int32_t> word_;
  bool held_ = false;
};

struct Printer {
  std::recursive_mutex mutex;
  ChannelHeader* module = nullptr;
  intptr_t handle = 0;
  std::string pending;  // this process's unfinished line
  bool fallback = true;
  bool protocol_echo = false;  // protocol lines reach stderr without a reader
};

struct Reader {
  bool active = false;
  std::FILE* echo = nullptr;
  DebugLineRing ring;
  void (*listener)() = nullptr;
};

Printer& printer() {
  static Printer p;
  return p;
}

Reader& reader() {
  static Reader r;
  return r;
}

thread_local bool t_inside = false;

bool reader_alive(const ChannelHeader* h) {
  return h->reader_pid > 0 && platform::process_alive(h->reader_pid, h->reader_start);
}

void forget_module(Printer& p, bool release) {
  if (p.module && release) munlink(p.module, p.handle);
  p.module = nullptr;
  p.handle = 0;
}

ChannelHeader* attach(Printer& p) {
  if (!p.module) {
    void* view = modlink(kModuleName, 0, &p.handle);
    if (!view || view == QE_MODULE_FAILED) return nullptr;
    p.module = static_cast<ChannelHeader*>(view);
  }
  return p.module;
}

void deliver_local(Reader& r, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    r.ring.push(line);
    if (r.listener) r.listener();
    if (r.echo) std::fprintf(r.echo, "%s\n", line.c_str());
  }
  if (r.echo) std::fflush(r.echo);
}

// Hands finished lines to the reader's slots; false when there is no live reader.
bool deliver_shared(Printer& p, const std::vector<std::string>& lines) {
  ChannelHeader* h = attach(p);
  if (h && !reader_alive(h)) {
    // The reader may have died with its module: look for a new one once.
    forget_module(p, true);
    h = attach(p);
    if (h && !reader_alive(h)) h = nullptr;
  }
  if (!h || h->magic != kMagic) return false;

  std::vector<std::string_view> pieces;
  for (const std::string& line : lines) {
    std::string_view rest = line;
    do {
      pieces.push_back(rest.substr(0, kSlotText));
      rest.remove_prefix(std::min(rest.size(), kSlotText));
    } while (!rest.empty());
  }
  int32_t reader_pid = h->reader_pid;
  // Like a window that must copy each line before the printer goes on, a slow
  // reader holds the printer up a little; then the oldest lines give way.
  for (int waited = 0; waited < 100; ++waited) {
    {
      ChannelLock lock(h);
      if (lock && h->head - h->tail + pieces.size() <= kSlots) break;
    }
    platform::post_message(reader_pid, {QE_MSG_DEBUG_LINE, 0, 0, 0});
    platform::sleep_ms(1);
  }
  {
    ChannelLock lock(h);
    if (!lock) return true;
    for (std::string_view piece : pieces) {
      if (h->head - h->tail >= kSlots) {
        h->tail = h->head - kSlots + 1;
        ++h->lost;
      }
      uint8_t* s = slot(h, h->head);
      s[0] = static_cast<uint8_t>(piece.size());
      s[1] = static_cast<uint8_t>(piece.size() >> 8);
      std::memcpy(s + 2, piece.data(), piece.size());
      ++h->head;
    }
  }
  platform::post_message(reader_pid, {QE_MSG_DEBUG_LINE, 0, 0, 0});
  return true;
}

void deliver(Printer& p, const std::vector<std::string>& lines, bool protocol) {
  if (lines.empty()) return;
  Reader& r = reader();
  if (r.active) {
    deliver_local(r, lines);
    return;
  }
  if (deliver_shared(p, lines) || !p.fallback || (protocol && !p.protocol_echo)) return;
  // No reader on the machine: the process's own stderr stands in for it.
  for (const std::string& line : lines) std::fprintf(stderr, "%s\n", line.c_str());
}

// Appends `text` behind the unfinished line and takes out every finished line.
std::vector<std::string> assemble(std::string& pending, std::string_view text) {
  std::vector<std::string> lines;
  pending.append(text.substr(0, kAssemblyMax - std::min(pending.size(), kAssemblyMax)));
  size_t start = 0;
  for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.emplace_back(pending, start, nl - start);
  pending.erase(0, start);
  if (pending.size() >= kAssemblyMax) {  // a line that never ends is sent as it stands
    lines.push_back(std::move(pending));
    pending.clear();
  }
  return lines;
}

std::string placement_path(std::string dir) { return dir + "/debug.cfg"; }

}  // namespace

void DebugLineRing::push(std::string_view line) {
  if (count_ < kLines) {
    lines_[(oldest_ + count_++) % kLines] = line;
  } else {
    lines_[oldest_] = line;
    oldest_ = (oldest_ + 1) % kLines;
  }
}

bool debug_channel_open_reader(std::FILE* echo) {
  Printer& p = printer();
  std::lock_guard guard(p.mutex);
  forget_module(p, true);
  ChannelHeader* h = attach(p);
  if (!h) {
    if (_mkdata_module(kModuleName, kModuleSize) == QE_MODULE_FAILED) return false;
    h = attach(p);
    if (!h) return false;
  }
  {
    ChannelLock lock(h);
    if (h->magic != kMagic) {
      std::memset(h, 0, sizeof *h);
      h->magic = kMagic;
    }
    h->tail = h->head;  // lines of an earlier reader are not shown again
    h->reader_pid = qe_dll_getpid();
    h->reader_start = platform::process_start_time(h->reader_pid);
  }
  Reader& r = reader();
  r.active = true;
  r.echo = echo;
  r.ring = DebugLineRing{};
  return true;
}

void debug_channel_close_reader() {
  Printer& p = printer();
  std::lock_guard guard(p.mutex);
  Reader& r = reader();
  if (!r.active) return;
  r.active = false;
  r.echo = nullptr;
  if (p.module && p.module->reader_pid == qe_dll_getpid()) p.module->reader_pid = 0;
}

int debug_channel_drain() {
  Printer& p = printer();
  std::lock_guard guard(p.mutex);
  Reader& r = reader();
  ChannelHeader* h = p.module;
  if (!r.active || !h) return 0;
  std::vector<std::string> lines;
  {
    ChannelLock lock(h);
    if (!lock) return 0;
    if (h->head - h->tail > kSlots) h->tail = h->head - kSlots;  // a damaged or overrun ring
    for (; h->tail != h->head; ++h->tail) {
      const uint8_t* s = slot(h, h->tail);
      size_t n = std::min<size_t>(s[0] | s[1] << 8, kSlotText);
      lines.emplace_back(reinterpret_cast<const char*>(s + 2), n);
    }
  }
  deliver_local(r, lines);
  return static_cast<int>(lines.size());
}

const DebugLineRing& debug_channel_lines() { return reader().ring; }

void set_debug_line_listener(void (*listener)()) {
  Printer& p = printer();
  std::lock_guard guard(p.mutex);
  reader().listener = listener;
}

void set_debug_protocol_echo(bool on) {
  Printer& p = printer();
  std::lock_guard guard(p.mutex);
  p.protocol_echo = on;
}

void set_debug_channel_fallback(bool on) {
  Printer& p = printer();
  std::lock_guard guard(p.mutex);
  p.fallback = on;
}

DebugPlacement read_debug_placement(const std::string& user_dir) {
  std::string dir = user_dir;
  if (dir.size() >= 5 && dir.compare(dir.size() - 5, 5, "/USER") == 0) dir += "/home";
  DebugPlacement place;
  int fd = ::open(placement_path(dir).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return place;
  uint8_t b[16];
  ssize_t n = ::read(fd, b, sizeof b);
  ::close(fd);
  if (n != static_cast<ssize_t>(sizeof b)) return place;
  auto word = [&b](int i) {
    return static_cast<int32_t>(uint32_t{b[4 * i]} | uint32_t{b[4 * i + 1]} << 8 | uint32_t{b[4 * i + 2]} << 16 |
                                uint32_t{b[4 * i + 3]} << 24);
  };
  return {word(0), word(1), word(2), word(3)};
}

bool write_debug_placement(const std::string& user_dir, const DebugPlacement& place) {
  uint8_t b[16];
  int32_t v[4] = {place.left, place.top, place.right, place.bottom};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) b[4 * i + k] = static_cast<uint8_t>(static_cast<uint32_t>(v[i]) >> (8 * k));
  int fd = ::open(placement_path(user_dir).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::write(fd, b, sizeof b) == static_cast<ssize_t>(sizeof b);
  return ::close(fd) == 0 && ok;
}

}  // namespace qe

using namespace qe;

namespace {

int print_line(bool protocol, const char* format, va_list ap) {
  int saved_errno = errno;
  Printer& p = printer();
  if (!format) {
    std::lock_guard guard(p.mutex);
    forget_module(p, false);
    return 0;
  }
  if (t_inside || clearing_process_modules()) return 0;
  t_inside = true;
  char text[kModuleSize];
  int n = std::vsnprintf(text, sizeof text, format, ap);
  if (n > 0) {
    std::lock_guard guard(p.mutex);
    std::vector<std::string> lines =
        assemble(p.pending, std::string_view(text, std::min<size_t>(static_cast<size_t>(n), sizeof text - 1)));
    deliver(p, lines, protocol);
  }
  t_inside = false;
  errno = saved_errno;
  return 0;
}

}  // namespace

int qe::debug_protocol_printf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  print_line(true, format, ap);
  va_end(ap);
  return 0;
}

extern "C" QE_API int qe_dll_printf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  print_line(false, format, ap);
  va_end(ap);
  return 0;
}
