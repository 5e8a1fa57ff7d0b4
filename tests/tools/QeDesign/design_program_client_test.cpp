// QeDesign as a real program against a real server on the memory display; the
// file selector and the answers to its questions come from the test.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

#include "form_headers/QeDesign.h"
#include "library/Sarvint9.h"
#include "library/transport/messages.h"
#include "tests/server/server_support.h"
#include "tests/tools/program_client_test.h"
#include "tests/support/child.h"
#include "tests/support/file_selector.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/tools/QeDesign/design_fixtures.h"
#include "tools/QeDesign/design_model.h"

namespace {

using namespace std::chrono_literals;
using qe::qedesign::Working;

constexpr int kYes = -5, kNo = -6, kOk = -3;

std::string design_binary() { return QE_BINARY_DIR "/bin/QeDesign"; }

int windows_shown() {
  std::vector<uint8_t> records(100 * 44);
  return qe_get_window_stack(records.data(), 100, 0);
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

TEST(DesignUsage, PrintsItsLines) {
  const auto r = qe::test::run_capture({design_binary(), "-?"}, {{"QEDISPLAY", "none"}}, 30000);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.output.find("\n\nQeDesign  [opt]"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\nfunction:      design the Sarvint9 applications"
                          "\n-expert        extended design options\n"),
            std::string::npos)
      << r.output;
}

// The selector answers the path in QE_TEST_ANSWER.
QE_CHILD(design_varnokman) {
  const int32_t slot = qe::test::selector_slot(argc, argv);
  if (qe::test::connect_as("VarnokMan") < 1) return 40;
  std::vector<char> request(8192, 0);
  int32_t writer = 0;
  qe_read_message(slot, request.data(), 0, int32_t(request.size()), &writer);
  qe::test::answer_selector(slot, std::getenv("QE_TEST_ANSWER"), -1);
  qe_deinit_appl();
  return 0;
}

class DesignProgram : public qe::test::ProgramClientTest {
 protected:
  void SetUp() override {
    path_ = std::make_unique<qe::test::PathFront>(dir_.file("bin"));
    ASSERT_NO_FATAL_FAILURE(start_server("qedesign"));
    mkdir(dir_.file("user").c_str(), 0700);
    setenv("USER_PATH", dir_.file("user").c_str(), 1);
    ASSERT_GE(qe::test::connect_as("design_tester"), 1);
    // The user directory of a client on this display, as the editor finds it.
    char user[QE_USER_PATH_BUFFER] = {};
    ASSERT_GT(qe_get_sarvint9_user_pathA(user), 0);
    user_ = user;
  }
  void TearDown() override {
    ProgramClientTest::TearDown();
    path_.reset();
    unsetenv("USER_PATH");
  }
  void start(const std::vector<std::string>& args, const std::string& title) {
    std::vector<std::string> argv = {design_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    editor_ = qe::test::start_process(argv, {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR}, {"USER_PATH", dir_.file("user")}},
                                      dir_.file("log.txt"));
    ASSERT_GT(editor_, 0);
    // Ready when the caption names the file: the editor then takes events.
    const std::u16string wanted(title.begin(), title.end());
    ASSERT_TRUE(qe::test::poll_for(
        [&] {
          qe_wchar text[1024] = u"";
          return qe_get_captionW(-5, qe_is_task(editor_), text) == 1 && text == wanted;
        },
        30s))
        << qe::test::slurp(dir_.file("log.txt"));
  }
  void answer_selector(const std::string& path) {
    ASSERT_TRUE(qe::test::install_selector(dir_.file("bin"), display_, dir_.path(), path, "design_varnokman"));
  }
  // Answers the question that stands on the screen (more windows than `base`)
  // with `code` until `done(answered)`; nothing goes to the editor while no
  // question is up.
  void answer_until(int base, int code, const std::function<bool(bool)>& done) {
    bool answered = false;
    ASSERT_TRUE(qe::test::poll_for(
        [&] {
          if (windows_shown() > base) {
            qe_send_task_event(editor_, code);
            answered = true;
          }
          return done(answered);
        },
        30s))
        << code << " " << windows_shown() << " " << base << qe::test::slurp(dir_.file("log.txt"));
  }
  // Opens a dialog by its menu entry and answers it with OK once it stands.
  void ok_in_dialog(int menu, int base) {
    qe_send_task_event(editor_, menu);
    ASSERT_TRUE(qe::test::poll_for([&] { return windows_shown() > base; }, 30s));
    ASSERT_TRUE(qe::test::poll_for(
        [&] {
          qe_send_task_event(editor_, kOk);
          return windows_shown() <= base;
        },
        30s));
  }
  // End, sent again until the editor is back in its loop and takes it.
  void end() {
    int status = -1;
    const bool ended = qe::test::poll_for(
        [&] {
          qe_send_task_event(editor_, END_MENU);
          return waitpid(editor_, &status, WNOHANG) == editor_;
        },
        30s);
    EXPECT_TRUE(ended) << qe::test::slurp(dir_.file("log.txt"));
    if (!ended) return;
    EXPECT_EQ(qe::test::exit_code(status), 0);
    editor_ = -1;
  }
  std::vector<unsigned char> expected_file(const std::string& design) {
    Working w = qe::qedesign::editor_defaults();
    EXPECT_TRUE(qe::qedesign::load_design(w, design, QE_BINARY_DIR, nullptr));
    const std::vector<uint8_t> bytes = qe::qedesign::design_file_image(w, nullptr);
    return {bytes.begin(), bytes.end()};
  }

  qe::test::TempDir dir_;
  std::unique_ptr<qe::test::PathFront> path_;
  std::string user_;
};

// Without arguments and conf.path the editor edits the installation's design;
// Save as adds ".conf" once, and only Yes to the activation question writes conf.path.
TEST_F(DesignProgram, SaveAsWritesTheDesignAndAsksAboutActivation) {
  start({}, "QeDesign qe.conf");
  const std::vector<unsigned char> expected = expected_file(QE_BINARY_DIR "/CONFIG/qe.conf");
  const std::string abc = dir_.file("abc.conf");
  const std::string conf_path = user_ + "/conf.path";

  answer_selector(dir_.file("abc"));
  const int base = windows_shown();
  qe_send_task_event(editor_, SAVE_AS_MENU);
  // No to the activation question: the file stays, conf.path does not come.
  answer_until(base, kNo, [&](bool answered) { return answered && windows_shown() <= base; });
  EXPECT_EQ(qe::test::read_file(abc), expected);
  EXPECT_FALSE(exists(conf_path));

  // The same name again: no second extension; Yes to replacing and to activating.
  answer_selector(abc);
  qe_send_task_event(editor_, SAVE_AS_MENU);
  answer_until(base, kYes, [&](bool) { return exists(conf_path) && windows_shown() <= base; });
  const std::vector<unsigned char> content = qe::test::read_file(conf_path);
  EXPECT_EQ(std::string(content.begin(), content.end()), abc);
  EXPECT_FALSE(exists(abc + ".conf"));
  EXPECT_EQ(qe::test::read_file(abc), expected);
  end();
}

// Test writes <user>/CONFIG/test.conf (creating CONFIG) as Save would write the
// design and hands it to the display; the chosen file stays as it was.
TEST_F(DesignProgram, TestWritesTheTestDesignAndKeepsTheFile) {
  Working w = qe::qedesign::editor_defaults();
  w.header.window_color = 12;
  w.header.list_color = 13;
  const std::string chosen = dir_.file("blue.conf");
  ASSERT_TRUE(qe::qedesign::save_design(w, chosen, nullptr));
  const std::vector<unsigned char> original = qe::test::read_file(chosen);
  const std::string test_file = user_ + "/CONFIG/test.conf";
  ASSERT_FALSE(exists(user_ + "/CONFIG"));

  const int32_t look_window_colour = qe_get_color(-2, 275);
  start({chosen}, "QeDesign blue.conf");
  qe_send_task_event(editor_, TEST_MENU);
  const std::vector<unsigned char> expected = expected_file(chosen);
  ASSERT_TRUE(qe::test::poll_for([&] { return qe::test::read_file(test_file) == expected; }, 30s))
      << qe::test::slurp(dir_.file("log.txt"));
  // The display takes the design at once: another client reads its list colour.
  // The window colour stays the platform's: the system look runs after every
  // design load and takes it over, as on a Windows without the kept-colours look.
  EXPECT_TRUE(qe::test::poll_for([&] { return qe_get_color(-2, 285) == 13; }, 30s)) << qe_get_color(-2, 285);
  EXPECT_EQ(qe_get_color(-2, 275), look_window_colour);
  end();
  EXPECT_EQ(qe::test::read_file(chosen), original);
}

// A conf.path naming a missing file: the editor starts on the default design;
// OK on the active-design form with that path shows message 512 and changes
// nothing, with an empty field it deletes conf.path.
TEST_F(DesignProgram, ActiveDesignFormKeepsOrDeletesConfPath) {
  const std::string conf_path = user_ + "/conf.path";
  ASSERT_TRUE(qe::test::write_file(conf_path, dir_.file("gone.conf")));
  start({}, "QeDesign qe.conf");
  const int base = windows_shown();
  qe_send_task_event(editor_, ACTIVE_MENU);
  ASSERT_TRUE(qe::test::poll_for([&] { return windows_shown() > base; }, 30s));
  const int form = windows_shown();
  // OK with the missing file, until message 512 stands; then OK to it.
  bool asked = false;
  ASSERT_TRUE(qe::test::poll_for(
      [&] {
        const int shown = windows_shown();
        asked = asked || shown > form;
        if (!asked || shown > form) qe_send_task_event(editor_, kOk);
        return asked && shown <= form;
      },
      30s))
      << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_TRUE(exists(conf_path));
  // Clear and OK, again until taken: the form is back in its loop only after the box.
  ASSERT_TRUE(qe::test::poll_for(
      [&] {
        if (windows_shown() > base) {
          qe_send_task_event(editor_, ACTIVE_CLEAR);
          qe_send_task_event(editor_, kOk);
        }
        return !exists(conf_path) && windows_shown() <= base;
      },
      30s))
      << qe::test::slurp(dir_.file("log.txt"));
  end();
}


// The icon and vector editors as the library starts them: each notes its
// arguments; the vector editor keeps a copy of the image it was handed.
bool install_editor(const std::string& bin, const std::string& program, const std::string& dir) {
  const std::string script = "#!/bin/sh\nfor a; do echo \"$a\" >> '" + dir + "/" + program +
                             ".txt'\n  case \"$a\" in -temp=*) p=${a#-temp=}; p=${p#\\\"}; p=${p%\\\"}; cp \"$p\" '" + dir +
                             "/handed.qvo';; esac\ndone\nexit 0\n";
  const std::string file = bin + "/" + program;
  return qe::test::write_file(file, script) && chmod(file.c_str(), 0700) == 0;
}

// A 766-byte icon symbol asks the old-icon question: No edits it in the icon
// editor, Yes hands the vector editor a new empty 32 x 32 vector object.
TEST_F(DesignProgram, OldIconSymbolAsksBeforeEditing) {
  ASSERT_TRUE(install_editor(dir_.file("bin"), "QeIconEd", dir_.path()));
  ASSERT_TRUE(install_editor(dir_.file("bin"), "QeVecEdit", dir_.path()));
  Working w = qe::qedesign::editor_defaults();
  w.symbols[0] = qe::test::marked_icon(5);
  const std::string chosen = dir_.file("icons.conf");
  ASSERT_TRUE(qe::qedesign::save_design(w, chosen, nullptr));
  start({chosen}, "QeDesign icons.conf");

  const int base = windows_shown();
  qe_send_task_event(editor_, SYMBOL_MENU);
  ASSERT_TRUE(qe::test::poll_for([&] { return windows_shown() > base; }, 30s));
  const int dialog = windows_shown();
  struct Step {
    int answer;
    const char* record;  // the editor's argument file
    const char* argument;
  };
  for (const Step& step : {Step{kNo, "QeIconEd.txt", "-dm="}, Step{kYes, "QeVecEdit.txt", "-temp="}}) {
    SCOPED_TRACE(step.record);
    // One click, one question: a click sent again while the question was
    // coming queued a second one behind it.
    qe_send_task_event(editor_, SYMBOL_0);
    answer_until(dialog, step.answer,
                 [&](bool answered) { return answered && windows_shown() <= dialog && exists(dir_.file(step.record)); });
    ASSERT_TRUE(qe::test::poll_for([&] { return qe::test::slurp(dir_.file(step.record)).find(step.argument) != std::string::npos; }, 30s))
        << qe::test::slurp(dir_.file(step.record));
  }
  std::vector<unsigned char> handed;
  ASSERT_TRUE(qe::test::poll_for([&] { return (handed = qe::test::read_file(dir_.file("handed.qvo"))).size() >= 44; }, 30s))
      << qe::test::slurp(dir_.file("QeVecEdit.txt"));
  const int32_t header[] = {1, 52, 0, -31, 32, 32, 2, 0x70a};
  for (size_t k = 0; k < 8; ++k) {
    int32_t word;
    std::memcpy(&word, handed.data() + 4 * k, 4);
    EXPECT_EQ(word, header[k]) << k;
  }
  int32_t word10;
  std::memcpy(&word10, handed.data() + 40, 4);
  EXPECT_EQ(word10, 1);
  // Cancel: nothing taken.
  ASSERT_TRUE(qe::test::poll_for(
      [&] {
        qe_send_task_event(editor_, -2);
        return windows_shown() <= base;
      },
      30s));
  end();
}


// OK in the mouse-form dialog without changes keeps no edited forms: the saved
// file holds the built-in ones.
TEST_F(DesignProgram, UnchangedMouseFormsAreSavedAsTheBuiltInOnes) {
  start({}, "QeDesign qe.conf");
  const int base = windows_shown();
  ASSERT_NO_FATAL_FAILURE(ok_in_dialog(MOUSE_MENU, base));
  const std::string saved = dir_.file("mouse.conf");
  answer_selector(saved);
  qe_send_task_event(editor_, SAVE_AS_MENU);
  answer_until(base, kNo, [&](bool answered) { return answered && windows_shown() <= base; });
  const std::vector<unsigned char> file = qe::test::read_file(saved);
  qe_design_status st{};
  ASSERT_EQ(qe_design_check(file.data(), long(file.size()), QE_DESIGN_READ_PLAIN, &st), QE_DESIGN_OK);
  EXPECT_EQ(0, std::memcmp(file.data() + st.facts.mouse_form_offset, qe::qedesign::builtin_design().mouse_forms,
                           QE_DESIGN_MOUSE_BLOCK_SIZE));
  end();
}

// OK in the style dialogs: frame style 0 sets its companions, the control
// styles get their colours, and untouched dialogue-box and font dialogs
// change nothing (no font table of the editor's own).
TEST_F(DesignProgram, StyleDialogsOkWriteWhatTheyAdd) {
  start({}, "QeDesign qe.conf");
  Working before = qe::qedesign::editor_defaults();
  ASSERT_TRUE(qe::qedesign::load_design(before, QE_BINARY_DIR "/CONFIG/qe.conf", QE_BINARY_DIR, nullptr));
  const int base = windows_shown();
  for (int menu : {FRAME_0_MENU, CONTROL_STYLE_MENU, DIALOGUE_MENU, FONT_MENU, LIST_STYLE_MENU}) {
    SCOPED_TRACE(menu);
    ASSERT_NO_FATAL_FAILURE(ok_in_dialog(menu, base));
  }
  qe_send_task_event(editor_, TEST_MENU);
  const std::string test_file = user_ + "/CONFIG/test.conf";
  Working w = qe::qedesign::editor_defaults();
  ASSERT_TRUE(qe::test::poll_for([&] { return qe::qedesign::load_design(w, test_file, QE_BINARY_DIR, nullptr); }, 30s))
      << qe::test::slurp(dir_.file("log.txt"));
  const design_header& h = w.header;
  for (int same : {5, 9}) {
    EXPECT_EQ(h.frame_styles[same].kind, h.frame_styles[0].kind) << same;
    EXPECT_EQ(h.frame_styles[same].width, h.frame_styles[0].width) << same;
  }
  EXPECT_EQ(h.frame_styles[16].kind, 10);
  EXPECT_EQ(h.frame_styles[16].width, 2);
  EXPECT_EQ(h.frame_styles[16].color_1, 0);
  for (int s = 0; s < 6; ++s) {
    EXPECT_EQ(h.control_styles[s].word[8], 7) << s;
    EXPECT_EQ(h.control_styles[s].word[9], 8) << s;
  }
  EXPECT_EQ(0, std::memcmp(h.byte_settings, before.header.byte_settings, sizeof h.byte_settings));
  EXPECT_EQ(h.dialog_font_type, before.header.dialog_font_type);
  EXPECT_EQ(h.dialog_font_height, before.header.dialog_font_height);
  EXPECT_FALSE(w.font_table.has_value());
  // Accepted dialogs leave the design changed: No to saving it.
  qe_send_task_event(editor_, END_MENU);
  answer_until(base, kNo, [&](bool answered) { return answered; });
  end();
}

// A true colour of the design shows on its colour field through one of the
// editor's private palette entries, which takes that colour.
TEST_F(DesignProgram, TrueColoursShowThroughAPrivateEntry) {
  Working w = qe::qedesign::editor_defaults();
  w.header.window_color = int32_t(0x80112233u);
  const std::string chosen = dir_.file("true.conf");
  ASSERT_TRUE(qe::qedesign::save_design(w, chosen, nullptr));
  start({chosen}, "QeDesign true.conf");
  EXPECT_TRUE(qe::test::poll_for(
      [&] {
        for (int n = 0; n < 256; ++n) {
          int r = -1, g = -1, b = -1;
          if (qe_get_color_nr(n, &r, &g, &b) >= 0 && r == 0x11 && g == 0x22 && b == 0x33) return true;
        }
        return false;
      },
      30s));
  end();
}

}  // namespace
