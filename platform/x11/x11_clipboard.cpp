#include <poll.h>

#include <algorithm>

// Before anything that brings in X's headers, whose macros it would meet.
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11_text.h"

// X's headers come last: they define macros with common names.
#include <X11/Xatom.h>

namespace qe::platform {
namespace {

uint64_t now_ms() { return ticks_us() / 1000; }

// Transfers waiting for a requestor that has stopped reading are dropped
// when newer ones need room.
constexpr size_t kMaxTransfers = 16;

}  // namespace

// An INCR transfer to one requestor: each deletion of its property asks for
// the next chunk, and an empty chunk ends it.
struct X11Clipboard::Transfer {
  ::Window requestor;
  Atom property;
  Atom type;
  std::shared_ptr<const std::string> data;
  size_t offset = 0;
};

X11Clipboard::X11Clipboard(::Display* dpy, std::function<bool()> alive) : dpy_(dpy), alive_(std::move(alive)) {
  const char* names[] = {"CLIPBOARD", "TARGETS", "UTF8_STRING", "text/plain;charset=utf-8",
                         "INCR",      "QE_SELECTION", "QE_SELECTION_TIME"};
  Atom atoms[7] = {};
  XInternAtoms(dpy_, const_cast<char**>(names), 7, False, atoms);
  clipboard_ = atoms[0], targets_ = atoms[1], utf8_ = atoms[2], text_plain_ = atoms[3];
  incr_ = atoms[4], property_ = atoms[5], time_property_ = atoms[6];
  // ChangeProperty's header takes 24 bytes of the request.
  chunk_ = std::min<size_t>(size_t(256) << 10, size_t(XMaxRequestSize(dpy_)) * 4 - 64);
}

X11Clipboard::~X11Clipboard() {
  if (window_ && alive_()) XDestroyWindow(dpy_, window_);
}

// A hidden window that owns the selection and receives what is converted
// for us; never mapped.
bool X11Clipboard::ensure_window() {
  if (window_) return true;
  if (!alive_()) return false;
  XSetWindowAttributes a{};
  a.event_mask = PropertyChangeMask;
  a.override_redirect = True;
  window_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                          CWEventMask | CWOverrideRedirect, &a);
  return window_ != 0;
}

// A timestamp of the server's for taking the selection: the time of an
// empty change to a property of our own.
Time X11Clipboard::server_time() {
  XChangeProperty(dpy_, window_, time_property_, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent ev;
  const Atom a = time_property_;
  const ::Window w = window_;
  const bool got = wait([a, w](const XEvent& e) {
    return e.type == PropertyNotify && e.xproperty.window == w && e.xproperty.atom == a;
  }, now_ms() + 2000, &ev);
  return got ? ev.xproperty.time : CurrentTime;
}

bool X11Clipboard::set_text(std::u16string_view text) {
  if (!ensure_window()) return false;
  const Time t = server_time();
  XSetSelectionOwner(dpy_, clipboard_, window_, t);
  if (XGetSelectionOwner(dpy_, clipboard_) != window_) return false;
  owned_ = std::u16string(text);
  owned_utf8_ = std::make_shared<const std::string>(utf8_from_utf16(text));
  owned_since_ = t;
  return true;
}

// ---------------------------------------------------------------------------
// Serving other clients.

bool X11Clipboard::serving(const XEvent& ev) const {
  switch (ev.type) {
    case SelectionRequest: return window_ && ev.xselectionrequest.owner == window_;
    case SelectionClear: return window_ && ev.xselectionclear.window == window_;
    case PropertyNotify:
    case DestroyNotify: {
      const ::Window w = ev.type == PropertyNotify ? ev.xproperty.window : ev.xdestroywindow.window;
      return std::any_of(transfers_.begin(), transfers_.end(), [w](const auto& t) { return t->requestor == w; });
    }
    default: return false;
  }
}

bool X11Clipboard::handle(const XEvent& ev) {
  if (!serving(ev)) return false;
  switch (ev.type) {
    case SelectionRequest: answer(ev.xselectionrequest); break;
    case SelectionClear:
      if (ev.xselectionclear.selection == clipboard_) owned_.reset(), owned_utf8_.reset();
      break;
    case PropertyNotify: {
      const XPropertyEvent& e = ev.xproperty;
      if (e.state != PropertyDelete) break;
      for (auto& t : transfers_)
        if (t->requestor == e.window && t->property == e.atom) {
          step(*t);
          break;
        }
      std::erase_if(transfers_, [](const auto& t) { return !t->data; });
      break;
    }
    case DestroyNotify: drop_transfers(ev.xdestroywindow.window); break;
  }
  return true;
}

void X11Clipboard::answer(const XSelectionRequestEvent& req) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = dpy_;
  reply.requestor = req.requestor;
  reply.selection = req.selection;
  reply.target = req.target;
  reply.time = req.time;
  reply.property = None;
  // Old clients name no property: the target's name serves.
  const Atom property = req.property != None ? req.property : req.target;
  const bool ours = req.selection == clipboard_ && owned_ && owned_utf8_ &&
                    (req.time == CurrentTime || owned_since_ == CurrentTime || req.time >= owned_since_);
  if (ours) {
    if (req.target == targets_) {
      const Atom list[] = {targets_, utf8_, text_plain_, XA_STRING};
      XChangeProperty(dpy_, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(list), 4);
      reply.property = property;
    } else if (req.target == utf8_ || req.target == text_plain_) {
      if (put(req.requestor, property, req.target, owned_utf8_)) reply.property = property;
    } else if (req.target == XA_STRING) {
      auto latin1 = std::make_shared<const std::string>(latin1_from_utf16(*owned_));
      if (put(req.requestor, property, XA_STRING, latin1)) reply.property = property;
    }
  }
  XEvent ev{};
  ev.xselection = reply;
  XSendEvent(dpy_, req.requestor, False, NoEventMask, &ev);
  XFlush(dpy_);
}

// Small texts in one property; larger ones announced as INCR with their
// length and sent as the requestor deletes each chunk.
bool X11Clipboard::put(::Window requestor, Atom property, Atom type, std::shared_ptr<const std::string> data) {
  if (data->size() <= chunk_) {
    XChangeProperty(dpy_, requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data->data()), int(data->size()));
    return true;
  }
  if (transfers_.size() >= kMaxTransfers) {
    const ::Window oldest = transfers_.front()->requestor;
    drop_transfers(oldest);
  }
  XSelectInput(dpy_, requestor, PropertyChangeMask | StructureNotifyMask);
  const long length = long(data->size());
  XChangeProperty(dpy_, requestor, property, incr_, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&length), 1);
  auto t = std::make_unique<Transfer>();
  t->requestor = requestor;
  t->property = property;
  t->type = type;
  t->data = std::move(data);
  transfers_.push_back(std::move(t));
  return true;
}

void X11Clipboard::step(Transfer& t) {
  const size_t n = std::min(chunk_, t.data->size() - t.offset);
  XChangeProperty(dpy_, t.requestor, t.property, t.type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(t.data->data() + t.offset), int(n));
  t.offset += n;
  if (n == 0) t.data.reset();  // the empty chunk went: done
  XFlush(dpy_);
}

void X11Clipboard::drop_transfers(::Window requestor) {
  std::erase_if(transfers_, [requestor](const auto& t) { return t->requestor == requestor; });
  if (alive_()) XSelectInput(dpy_, requestor, NoEventMask);
}

// ---------------------------------------------------------------------------
// Reading.

bool X11Clipboard::wait(const std::function<bool(const XEvent&)>& match, uint64_t deadline_ms, XEvent* out) {
  struct Ctx {
    const X11Clipboard* self;
    const std::function<bool(const XEvent&)>* match;
  } ctx{this, &match};
  auto pred = [](::Display*, XEvent* e, XPointer arg) -> Bool {
    const Ctx* c = reinterpret_cast<const Ctx*>(arg);
    return (*c->match)(*e) || c->self->serving(*e);
  };
  for (;;) {
    if (!alive_()) return false;
    XEvent ev;
    if (XCheckIfEvent(dpy_, &ev, pred, reinterpret_cast<XPointer>(&ctx))) {
      if (match(ev)) {
        *out = ev;
        return true;
      }
      handle(ev);
      continue;
    }
    const uint64_t now = now_ms();
    if (now >= deadline_ms) return false;
    pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
    poll(&p, 1, int(std::min<uint64_t>(deadline_ms - now, 100)));
  }
}

// Answers and steps of an earlier read that ran out of time are stale.
void X11Clipboard::drain() {
  const ::Window w = window_;
  auto stale = [](::Display*, XEvent* e, XPointer arg) -> Bool {
    const ::Window w = *reinterpret_cast<const ::Window*>(arg);
    return (e->type == SelectionNotify && e->xselection.requestor == w) ||
           (e->type == PropertyNotify && e->xproperty.window == w);
  };
  XEvent ev;
  while (XCheckIfEvent(dpy_, &ev, stale, reinterpret_cast<XPointer>(const_cast<::Window*>(&w)))) {}
  XDeleteProperty(dpy_, window_, property_);
}

X11Clipboard::Got X11Clipboard::convert(Atom target, uint64_t deadline_ms, std::string* data, Atom* type) {
  drain();
  XConvertSelection(dpy_, clipboard_, target, property_, window_, CurrentTime);
  XFlush(dpy_);
  XEvent ev;
  const ::Window w = window_;
  const Atom sel = clipboard_;
  if (!wait([w, sel](const XEvent& e) {
        return e.type == SelectionNotify && e.xselection.requestor == w && e.xselection.selection == sel;
      }, deadline_ms, &ev))
    return Got::Failed;
  if (ev.xselection.property == None) return Got::Refused;
  return read_property(deadline_ms, data, type);
}

// The answer in our property, deleted as it is read (for INCR that asks
// for the first chunk).
X11Clipboard::Got X11Clipboard::read_property(uint64_t deadline_ms, std::string* data, Atom* type) {
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* bytes = nullptr;
  if (XGetWindowProperty(dpy_, window_, property_, 0, long(kMaxClipboardBytes / 4 + 1), True, AnyPropertyType, type,
                         &format, &count, &after, &bytes) != Success)
    return Got::Failed;
  Got got = Got::Failed;
  if (*type == incr_ && format == 32 && count >= 1 && after == 0) {
    const size_t announced = size_t(reinterpret_cast<const unsigned long*>(bytes)[0]);
    XFree(bytes);
    return read_incremental(deadline_ms, announced, data);
  }
  const size_t size = format == 32 ? count * sizeof(long) : format == 16 ? count * 2 : count;
  if (after == 0 && bytes && size <= kMaxClipboardBytes) {
    data->assign(reinterpret_cast<const char*>(bytes), size);
    got = Got::Data;
  } else if (after == 0 && !bytes) {
    data->clear();
    got = Got::Data;
  }
  if (bytes) XFree(bytes);
  if (after != 0) XDeleteProperty(dpy_, window_, property_);  // too long: not deleted by the read
  return got;
}

// The announcement was deleted as it was read: its own notice and that of
// the deletion come first. Then each new value is a chunk, deleted as it is
// read, until an empty one.
X11Clipboard::Got X11Clipboard::read_incremental(uint64_t deadline_ms, size_t announced, std::string* data) {
  if (announced > kMaxClipboardBytes) {
    XDeleteProperty(dpy_, window_, property_);
    return Got::Failed;
  }
  data->clear();
  const ::Window w = window_;
  const Atom prop = property_;
  auto ours = [w, prop](const XEvent& e) {
    return e.type == PropertyNotify && e.xproperty.window == w && e.xproperty.atom == prop;
  };
  XEvent ev;
  do {
    if (!wait(ours, deadline_ms, &ev)) return Got::Failed;
  } while (ev.xproperty.state != PropertyDelete);
  for (;;) {
    if (!wait(ours, deadline_ms, &ev)) return Got::Failed;
    if (ev.xproperty.state != PropertyNewValue) continue;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* bytes = nullptr;
    const long room = long((kMaxClipboardBytes - data->size()) / 4 + 1);
    if (XGetWindowProperty(dpy_, w, prop, 0, room, True, AnyPropertyType, &type, &format, &count, &after,
                           &bytes) != Success)
      return Got::Failed;
    const size_t size = format == 16 ? count * 2 : format == 32 ? count * sizeof(long) : count;
    const bool fits = (bytes || count == 0) && after == 0 && data->size() + size <= kMaxClipboardBytes;
    if (fits && bytes) data->append(reinterpret_cast<const char*>(bytes), size);
    if (bytes) XFree(bytes);
    if (!fits) {
      // Too long: the rest is not read, and the transfer ends here for us.
      XDeleteProperty(dpy_, w, prop);
      return Got::Failed;
    }
    if (count == 0) return Got::Data;
  }
}

std::optional<std::u16string> X11Clipboard::text(int timeout_ms) {
  if (!ensure_window()) return std::nullopt;
  const ::Window owner = XGetSelectionOwner(dpy_, clipboard_);
  if (owner == None) return std::nullopt;
  if (owner == window_) return owned_;  // our own text, from memory
  const uint64_t deadline = now_ms() + uint64_t(timeout_ms);
  // UTF-8 first; owners that only know Latin-1 give STRING.
  for (const Atom target : {utf8_, Atom(XA_STRING)}) {
    std::string data;
    Atom type = 0;
    const Got got = convert(target, deadline, &data, &type);
    if (got == Got::Failed) return std::nullopt;
    if (got == Got::Refused) continue;
    if (type == XA_STRING) return utf16_from_latin1(data);
    return utf16_from_utf8(data);
  }
  return std::nullopt;
}

bool X11Clipboard::has_text(int timeout_ms) {
  if (!ensure_window()) return false;
  const ::Window owner = XGetSelectionOwner(dpy_, clipboard_);
  if (owner == None) return false;
  if (owner == window_) return owned_.has_value();
  std::string data;
  Atom type = 0;
  if (convert(targets_, now_ms() + uint64_t(timeout_ms), &data, &type) != Got::Data) return false;
  const Atom text_targets[] = {utf8_, text_plain_, XA_STRING, XInternAtom(dpy_, "TEXT", False)};
  const auto* atoms = reinterpret_cast<const long*>(data.data());
  for (size_t i = 0; i < data.size() / sizeof(long); ++i)
    for (Atom t : text_targets)
      if (Atom(atoms[i]) == t) return true;
  return false;
}

}  // namespace qe::platform
