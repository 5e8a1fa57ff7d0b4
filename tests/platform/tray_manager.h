// A small system tray for the tests, on its own X connection and thread: it
// owns _NET_SYSTEM_TRAY_S0, docks the windows that ask (into its own window
// at the screen's top, each icon_size square, kept in its save-set as trays
// do) and notes what it docked and what left it.
#pragma once
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// X's headers come last: they define macros with common names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qe::test {

class TrayManager {
 public:
  static constexpr int kLeft = 300;  // where the tray's window sits on the screen

  TrayManager(const std::string& display, int icon_size, bool announce_visual) : size_(icon_size) {
    x_ = XOpenDisplay(display.c_str());
    if (!x_) return;
    const ::Window root = DefaultRootWindow(x_);
    window_ = XCreateSimpleWindow(x_, root, kLeft, 0, 200, unsigned(icon_size), 0, 0, 0x404040);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    XChangeWindowAttributes(x_, window_, CWOverrideRedirect, &a);
    XSelectInput(x_, window_, SubstructureNotifyMask);
    XVisualInfo vi{};
    if (announce_visual && XMatchVisualInfo(x_, DefaultScreen(x_), 32, TrueColor, &vi)) {
      const long id = long(vi.visualid);
      XChangeProperty(x_, window_, XInternAtom(x_, "_NET_SYSTEM_TRAY_VISUAL", False), XA_VISUALID, 32,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(&id), 1);
    }
    XMapWindow(x_, window_);
    opcode_ = XInternAtom(x_, "_NET_SYSTEM_TRAY_OPCODE", False);
    XSetSelectionOwner(x_, XInternAtom(x_, "_NET_SYSTEM_TRAY_S0", False), window_, CurrentTime);
    XSync(x_, False);
    stop_fd_ = eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { run(); });
  }
  ~TrayManager() { stop(); }

  bool ok() const { return x_ && window_; }
  // Ends the tray as a crash would: its connection closes.
  void stop() {
    if (thread_.joinable()) {
      uint64_t one = 1;
      (void)!write(stop_fd_, &one, sizeof one);
      thread_.join();
    }
    if (x_) XCloseDisplay(x_);
    x_ = nullptr;
    if (stop_fd_ >= 0) close(stop_fd_);
    stop_fd_ = -1;
  }
  int dock_requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  std::vector<unsigned long> docked() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return docked_;
  }

 private:
  void run() {
    for (;;) {
      while (XPending(x_)) {
        XEvent ev;
        XNextEvent(x_, &ev);
        handle(ev);
      }
      pollfd p[2] = {{ConnectionNumber(x_), POLLIN, 0}, {stop_fd_, POLLIN, 0}};
      poll(p, 2, 1000);
      if (p[1].revents) return;
    }
  }
  void handle(const XEvent& ev) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ev.type == ClientMessage && ev.xclient.message_type == opcode_ && ev.xclient.data.l[1] == 0) {
      const ::Window icon = ::Window(ev.xclient.data.l[2]);
      ++requests_;
      XAddToSaveSet(x_, icon);
      XReparentWindow(x_, icon, window_, int(docked_.size()) * size_, 0);
      XResizeWindow(x_, icon, unsigned(size_), unsigned(size_));
      XMapWindow(x_, icon);
      XSync(x_, False);
      docked_.push_back(icon);
    } else if (ev.type == DestroyNotify) {
      std::erase(docked_, ev.xdestroywindow.window);
    }
  }

  int size_;
  ::Display* x_ = nullptr;
  ::Window window_ = 0;
  Atom opcode_ = 0;
  int stop_fd_ = -1;
  std::thread thread_;
  mutable std::mutex mutex_;
  int requests_ = 0;
  std::vector<unsigned long> docked_;
};

}  // namespace qe::test
