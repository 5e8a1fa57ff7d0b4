// Stand-in of the window procedure until the windows behave: a Paint is
// answered by validating (nothing is drawn yet) and the end of the session
// ends the server.
#include "server/core/tasks.h"
#include "server/win32/display_open.h"

namespace qe {
namespace {

class StandinWindowProc final : public platform::EventSink {
 public:
  void on_event(const platform::Event& e) override {
    ScreenState& s = screen_state();
    switch (e.type) {
      case platform::EventType::Paint:
        if (s.display) s.display->validate(e.window);
        break;
      case platform::EventType::SessionEnd:
        server_shutdown();
      default:
        break;
    }
  }
};

}  // namespace

platform::EventSink& window_proc() {
  static StandinWindowProc proc;
  return proc;
}

}  // namespace qe
