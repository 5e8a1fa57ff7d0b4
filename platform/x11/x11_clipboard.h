// The clipboard on X11: CLIPBOARD, owned by a hidden window of ours that
// answers other clients' requests from the event loop (large texts in INCR
// steps), and read synchronously from other owners.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// X's headers come last: they define macros with common names.
#include <X11/Xlib.h>

namespace qe::platform {

class X11Clipboard {
 public:
  // `alive` says whether the connection still stands.
  X11Clipboard(::Display* dpy, std::function<bool()> alive);
  ~X11Clipboard();
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  // The caller has checked the length.
  bool set_text(std::u16string_view text);
  std::optional<std::u16string> text(int timeout_ms);
  bool has_text(int timeout_ms);

  // An event of the clipboard's (a request, the loss of the selection, a
  // step of a transfer): handled, and true.
  bool handle(const XEvent& ev);

 private:
  struct Transfer;
  enum class Got : uint8_t { Data, Refused, Failed };
  bool ensure_window();
  Time server_time();
  bool serving(const XEvent& ev) const;
  void answer(const XSelectionRequestEvent& req);
  bool put(::Window requestor, Atom property, Atom type, std::shared_ptr<const std::string> data);
  void step(Transfer& t);
  void drop_transfers(::Window requestor);
  // Asks the owner for `target` and collects the answer (INCR too) until
  // `deadline_ms` on the monotonic clock.
  Got convert(Atom target, uint64_t deadline_ms, std::string* data, Atom* type);
  Got read_property(uint64_t deadline_ms, std::string* data, Atom* type);
  Got read_incremental(uint64_t deadline_ms, size_t announced, std::string* data);
  // Waits for an event that `match` accepts; the clipboard's own traffic is
  // served meanwhile, everything else stays in the queue.
  bool wait(const std::function<bool(const XEvent&)>& match, uint64_t deadline_ms, XEvent* out);
  void drain();

  ::Display* dpy_;
  std::function<bool()> alive_;
  ::Window window_ = 0;
  Atom clipboard_ = 0, targets_ = 0, utf8_ = 0, text_plain_ = 0, incr_ = 0, property_ = 0, time_property_ = 0;
  size_t chunk_ = 0;  // the largest property a single request writes
  // What we own: the text, and its UTF-8 form shared with running transfers.
  std::optional<std::u16string> owned_;
  std::shared_ptr<const std::string> owned_utf8_;
  Time owned_since_ = CurrentTime;
  std::vector<std::unique_ptr<Transfer>> transfers_;
};

}  // namespace qe::platform
