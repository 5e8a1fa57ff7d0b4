// The analog face as the build draws it: the compiled form's graphic box on
// the memory display, its hands set through HOUR, MINUTE and SECOND, read back
// through the server's own screen copy.
#include <cmath>
#include <cstdlib>

// The server's headers (through the session) before the client's API.
#include "tests/tools/QeClock/clock_session.h"
#include "tests/support/bmp_copy.h"
#include "library/images/bitmap.h"
#include "library/vectors/graphic.h"

namespace {

QE_CHILD(face_record_server) { qe::test::run_recording_server(false); }

using qe::test::BmpCopy;

class ClockFace : public qe::test::ClockSession {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start("face_record_server"));
    ASSERT_GE(qe_rs_loadA(QE_BINARY_DIR "/RSC/QeClock"), 0);
    ASSERT_GT(qe_form_draw(1), 0);
  }
  void set(int hour, int minute, int second) {
    vector_property p[3] = {};
    const char* names[3] = {"HOUR", "MINUTE", "SECOND"};
    const int values[3] = {hour, minute, second};
    for (int i = 0; i < 3; ++i) {
      std::strcpy(p[i].name, names[i]);
      p[i].kind = QE_VP_INT | QE_VP_ANIMATED;
      p[i].value.i = values[i];
    }
    ASSERT_GE(qe_vector_property_set(1, 45, p, 3), 0);
  }
  BmpCopy copy(const char* tag) {
    int w = 0, h = 0;
    qe_get_screen_size(&w, &h);
    const std::string path = dir_.file(std::string(tag) + ".bmp");
    EXPECT_EQ(qe_hardcopyA(0, 0, w, h, 24, path.c_str()), 0);
    if (const char* keep = std::getenv("QE_KEEP_COPIES")) std::system(("cp " + path + " " + keep).c_str());
    return BmpCopy::read(path);
  }
};

TEST_F(ClockFace, Dump) {
  int t, x, y, w, h, vx, vy, vw, vh;
  qe_get_g_view(1, 45, &t, &x, &y, &w, &h, &vx, &vy, &vw, &vh);
  printf("view %x %d %d %d %d / %d %d %d %d\n", t, x, y, w, h, vx, vy, vw, vh);
  set(0, 15, 30);
  copy("a");
  set(180, 0, 45);
  copy("b");
}

}  // namespace
