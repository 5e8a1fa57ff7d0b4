// QeList's messages as the server receives them, on a recording server: the
// names in them are shown as they are, never read as formats.
#include "tests/tools/QeClock/clock_session.h"

namespace {

QE_CHILD(list_record_server) { qe::test::run_recording_server(false); }

class ListMessages : public qe::test::ClockSession {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start("list_record_server")); }
};

TEST_F(ListMessages, NameWhatCouldNotBeOpened) {
  const std::string empty_install = dir_.file("install");
  mkdir(empty_install.c_str(), 0700);
  const std::string missing = dir_.file("100%s%d.txt");
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string install, box;
  } cases[] = {
      {"a file", {missing}, QE_BINARY_DIR, "dialog Can't open |'" + missing + "'"},
      {"a data module", {"-dm=qelist%s_none"}, QE_BINARY_DIR, "dialog Can't open datamodul|'qelist%s_none'"},
      {"its resource", {missing}, empty_install, "dialog Can't open |'" + empty_install + "/RSC/DeZuvu'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(dir_.file("record").c_str());
    std::vector<std::string> argv{qe::test::tool_binary("QeList")};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    clock_ = qe::test::start_process(argv, {{"QEDISPLAY", display_}, {"SARVINT9", c.install}},
                                     dir_.file("list.log"));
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
        << (boxes.empty() ? "no box" : boxes.back()) << "\n" << qe::test::slurp(dir_.file("list.log"));
    stop_clock();
  }
}

}  // namespace
