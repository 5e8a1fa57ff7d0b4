// The start-up messages of the tool programs as a recording server receives
// them: with text formatting off, the names in them are still shown, not the
// formats they were put in.
#include "tests/tools/QeClock/clock_session.h"

namespace {

QE_CHILD(programs_record_server) { qe::test::run_recording_server(false); }

class ProgramMessages : public qe::test::ClockSession {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start("programs_record_server")); }
};

TEST_F(ProgramMessages, NameWhatIsMissing) {
  const std::string empty = dir_.file("install");
  mkdir(empty.c_str(), 0700);
  struct Case {
    const char* program;
    std::vector<std::string> options;
    std::string install, box;
  } cases[] = {
      {"QeArchive", {"a.qez"}, empty, "dialog Can't open " + empty + "/RSC/QeArchive"},
      {"QeArchive", {"-sd"}, QE_BINARY_DIR, "dialog Error: script not defined|"},
      {"QeKeyboard", {}, empty, "dialog Can't open " + empty + "/RSC/QeKeyboard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + (c.options.empty() ? "" : c.options[0]));
    std::remove(dir_.file("record").c_str());
    std::vector<std::string> argv{qe::test::tool_binary(c.program)};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    clock_ = qe::test::start_process(
        argv, {{"QEDISPLAY", display_}, {"SARVINT9", c.install}, {"USER_PATH", user()}}, dir_.file("program.log"));
    ASSERT_GT(clock_, 0);
    // A box before it (the library's own on a failed load) is answered too.
    size_t answered = 0;
    std::vector<std::string> boxes;
    EXPECT_TRUE(qe::test::poll_for(
        [&] {
          boxes = lines("dialog");
          for (; answered < boxes.size(); ++answered) send(-1, QE_OK_BOX);
          return !boxes.empty() && boxes.back() == c.box;
        },
        std::chrono::seconds(30)))
        << (boxes.empty() ? "no box" : boxes.back()) << "\n" << qe::test::slurp(dir_.file("program.log"));
    stop_clock();
  }
}

}  // namespace
