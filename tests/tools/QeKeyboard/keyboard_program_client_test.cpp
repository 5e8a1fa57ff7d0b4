// QeKeyboard as a real program against a real server on the memory display:
// the test's client sends it clicks as events on its key objects and reads its
// window from the window stack and its objects from its resource.
#include <gtest/gtest.h>
#include <signal.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/events/events.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "platform/clock.h"
#include "tests/server/protocol_lines.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tools/QeKeyboard/settings_file.h"

namespace {

class KeyboardProgram : public ::testing::Test {
 protected:
  void open_server(std::vector<std::string> args = {}) {
    display_ = qe::test::unique_display("qekbd");
    server_ = std::make_unique<qe::test::ServerGuard>(display_, args);
    qe::test::AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(qe::test::connect_as("kbd_tester"), 1);
  }
  void TearDown() override {
    stop();
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
  }
  void start(const std::vector<std::string>& args, std::vector<std::pair<std::string, std::string>> env = {}) {
    std::vector<std::string> argv{QE_BINARY_DIR "/bin/QeKeyboard"};
    argv.insert(argv.end(), args.begin(), args.end());
    env.insert(env.end(), {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR}, {"USER_PATH", dir_.path()}});
    pid_ = qe::test::start_process(argv, env, dir_.file("keyboard.txt"));
    ASSERT_GT(pid_, 0);
  }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    qe::test::wait_child(pid_, 10000);
    pid_ = -1;
  }
  // The keyboard's task index, once registered.
  int keyboard_task() {
    const task_entry* t = qe_get_task_table();
    for (int i = 1; t && i < qe_get_max_tasks(); ++i)
      if (t[i].pid == pid_) return i;
    return -1;
  }
  // The record of the keyboard's window in the window stack; waits (a safety
  // net of seconds) for it to open.
  bool keyboard_window(qe_window_stack_rec& out) {
    for (int k = 0; k < 1000; ++k) {
      qe_window_stack_rec stack[100];
      const int n = qe_get_window_stack(stack, 100, 0);
      const int task = keyboard_task();
      for (int i = 0; i < n && task > 0; ++i)
        if (stack[i].word[8] == task) {
          out = stack[i];
          return true;
        }
      qe::platform::sleep_ms(10);
    }
    return false;
  }
  std::string output() { return qe::test::slurp(dir_.file("keyboard.txt")); }

  // An object of the keyboard's form, read through its resource.
  qe::Object key_desc(int object) {
    qe::Object o{};
    const int own = qe_rs_name();
    qe__rs_change(window_.word[9]);
    qe_get_obj_desc(0, object, &o);
    qe__rs_change(own);
    return o;
  }
  std::u16string key_text(int object) {
    char16_t text[64] = {};
    const int own = qe_rs_name();
    qe__rs_change(window_.word[9]);
    qe_get_textW(0, object, text, -1);
    qe__rs_change(own);
    return text;
  }
  std::u16string key_help(int object) {
    char16_t text[64] = {};
    const int own = qe_rs_name();
    qe__rs_change(window_.word[9]);
    qe_get_obj_helpW(0, object, text);
    qe__rs_change(own);
    return text;
  }
  // Waits, as a safety net of seconds only, for the keyboard to reach a state.
  template <typename Done>
  static bool wait_until(Done done) {
    for (int i = 0; i < 1000; ++i) {
      if (done()) return true;
      qe::platform::sleep_ms(10);
    }
    return false;
  }
  // Started and its window open.
  void run(const std::vector<std::string>& args, std::vector<std::pair<std::string, std::string>> env = {},
           bool captions = true) {
    start(args, std::move(env));
    ASSERT_TRUE(keyboard_window(window_)) << output();
    if (!captions) return;
    // The captions are the last step before the loop.
    ASSERT_TRUE(wait_until([&] { return !key_text(30).empty(); })) << output();
  }
  // Ends it with the task message -8; its exit code.
  int end() {
    qe_send_event(pid_, -8);
    const int code = qe::test::exit_code(qe::test::wait_child(pid_, 10000));
    pid_ = -1;
    return code;
  }

  // The key object whose caption is `text` (the letter and digit rows).
  int key_with(const std::u16string& text) {
    for (int o = 2; o <= 51; ++o)
      if (o != 15 && o != 16 && o != 27 && o != 40 && key_text(o) == text) return o;
    return -1;
  }
  // The deliveries the keyboard recorded in the server's protocol ("-proto"),
  // as (object, key) in order; reading them ends the protocol.
  static std::vector<std::pair<int, unsigned>> handed(int rsc, int tree) {
    std::vector<std::pair<int, unsigned>> out;
    const std::string lead = "_qe_unget_key(rsc=" + std::to_string(rsc) + ",tree=" + std::to_string(tree) + ",id=";
    for (const qe::test::ProtoRecord& r : qe::test::saved_profile()) {
      const std::string line(r.text.begin(), r.text.end());
      if (!qe::test::starts_with(line, lead)) continue;
      size_t at = lead.size();
      const int id = std::stoi(line.substr(at), &at);
      at += lead.size() + std::strlen(",key=0x");
      out.emplace_back(id, static_cast<unsigned>(std::stoul(line.substr(at), nullptr, 16)));
    }
    return out;
  }
  // A form of the tester's with edit fields `fields` (the first focused),
  // open on the screen; its tree.
  int open_form(const std::vector<int>& fields) {
    const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    int y = 20;
    for (int f : fields) {
      EXPECT_EQ(qe_obj_insert(tree, 3, 0, f, 0, -1, -1), f);
      qe_change_obj_size(tree, f, 20, y, 120, 24, 0);
      qe_set_handling(tree, f, 1, 1);
      y += 40;
    }
    form_window_ = qe_form_draw(tree);
    EXPECT_GT(form_window_, 0);
    if (!fields.empty()) qe_set_keyboard_focus(tree, fields.front());
    return tree;
  }
  // The arguments the server gives a keyboard for field `obj` (of the form
  // open_form opened).
  std::vector<std::string> attached(int rsc, int tree, int obj) {
    return {"-window=" + std::to_string(form_window_), "-rsc=" + std::to_string(rsc), "-tree=" + std::to_string(tree),
            "-obj=" + std::to_string(obj), "-x=100", "-y=600", "-h=24"};
  }
  // The text of a field of the tester's form: what the keys handed to it typed.
  static std::u16string field_text(int tree, int object) {
    char16_t text[64] = {};
    qe_get_textW(tree, object, text, -1);
    return text;
  }
  bool has_focus(int tree, int object) {
    qe::Object o{};
    qe_get_obj_desc(tree, object, &o);
    return (o.handle & 0x400) != 0;
  }

  void run_editor(const char* child);

  qe_window_stack_rec window_{};
  int form_window_ = 0;

  qe::test::TempDir dir_;
  std::string display_;
  std::unique_ptr<qe::test::ServerGuard> server_;
  pid_t pid_ = -1;
};

TEST_F(KeyboardProgram, UsageListsOptionsAndVariables) {
  open_server();
  start({"-?"});
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(pid_, 10000)), 0);
  pid_ = -1;
  const std::string out = output();
  EXPECT_NE(out.find("QeKeyboard [options] [filename]"), std::string::npos) << out;
  EXPECT_NE(out.find("KEYBOARD_NUMBLOCK=[on/off]           show/hide numeric block"), std::string::npos) << out;
}

TEST_F(KeyboardProgram, EndsOnItsCloseEvents) {
  open_server();
  for (int code : {0, 123, 71, -8}) {
    run({});
    if (code == -8) {
      EXPECT_EQ(end(), 0);
      continue;
    }
    qe_send_task_event(pid_, code);
    EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(pid_, 10000)), 0) << code;
    pid_ = -1;
  }
}

// With the keyboard's own window on top nothing takes the key: the key area
// turns to its hint page and the tester's form receives nothing.
TEST_F(KeyboardProgram, FreeStandingWithoutTargetShowsTheHint) {
  open_server();
  run({});
  EXPECT_EQ(key_desc(1).position, 0);
  EXPECT_NE(key_desc(96).attr & 0x100, 0u);
  qe_send_task_event(pid_, 30);
  EXPECT_TRUE(wait_until([&] { return key_desc(1).position == 1; }));
  EXPECT_EQ(key_desc(96).attr & 0x100, 0u);
  EXPECT_EQ(end(), 0);
  Qe_event e;
  while (qe_read_event(&e) != -1) EXPECT_NE(e.object, -26);
}

// Free-standing over the tester's form: the keyboard's own window does not
// take the focus (it opens with 0x100), so its key reaches the tester's
// window as a key event and the hint page stays hidden.
TEST_F(KeyboardProgram, FreeStandingTypesIntoTheFocusedWindow) {
  open_server();
  qe_rs_creatA("kbd_target");
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  ASSERT_GT(qe_form_draw(tree), 0);
  run({});
  const std::u16string key = key_text(30);
  ASSERT_FALSE(key.empty());
  qe_send_task_event(pid_, 30);
  bool typed = false;
  EXPECT_TRUE(wait_until([&] {
    for (int code; (code = qe_check_event()) != -1;) {
      Qe_event e{};
      qe_get_event_info(&e);
      if (code == -26 && e.button == static_cast<int>(key[0])) typed = true;
    }
    return typed;
  }));
  EXPECT_EQ(key_desc(1).position, 0);
  EXPECT_EQ(end(), 0);
}

// Attached to a field of the tester's open form, the keyboard's own window
// (owned by the field's) does not take the focus away and is not closed.
TEST_F(KeyboardProgram, AttachedOverAnOpenFormStays) {
  open_server({"-vga=1024x768"});
  const int rsc = qe_rs_creatA("kbd_target");
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  ASSERT_EQ(qe_obj_insert(tree, 3, 0, 7, 0, -1, -1), 7);
  qe_set_handling(tree, 7, 0x401, 1);
  ASSERT_GT(qe_form_draw(tree), 0);
  run({"-rsc=" + std::to_string(rsc), "-tree=" + std::to_string(tree), "-obj=7", "-x=100", "-y=600", "-h=24"});
  const int task = keyboard_task();
  qe_send_task_event(pid_, 125);
  EXPECT_TRUE(wait_until([&] {
    qe_window_stack_rec stack[100];
    const int n = qe_get_window_stack(stack, 100, 0);
    return std::count_if(stack, stack + n, [&](const auto& r) { return r.word[8] == task; }) == 2;
  })) << output();
  qe_send_task_event(pid_, 216);
  EXPECT_EQ(end(), 0);
}

TEST_F(KeyboardProgram, LayoutFileSetsCaptionsAndDecimalKey) {
  open_server();
  run({"-num=on", QE_BINARY_DIR "/CONFIG/de.kbd"});
  EXPECT_EQ(key_text(22), u"z");    // scan 21
  EXPECT_EQ(key_text(2), u"^");     // scan 41, a dead key
  EXPECT_EQ(key_text(115), u",");
  qe_send_task_event(pid_, 73);     // the 101-key type
  EXPECT_TRUE(wait_until([&] { return (key_desc(54).attr & 0x100) != 0; }));
  EXPECT_EQ(end(), 0);
}

// A key's help is its character's code, formatted by the keyboard itself.
TEST_F(KeyboardProgram, KeyHelpIsTheCharacterCode) {
  open_server();
  run({QE_BINARY_DIR "/CONFIG/de.kbd"});
  const std::pair<int, std::u16string> keys[] = {{22, u"0x007a"}, {2, u"0x005e"}};
  for (const auto& [object, help] : keys) {
    std::u16string last;
    EXPECT_TRUE(qe::test::poll_for([&] { return (last = key_help(object)) == help; }, std::chrono::seconds(30)))
        << object << ": " << std::string(last.begin(), last.end());
  }
  EXPECT_EQ(end(), 0);
}

TEST_F(KeyboardProgram, SizesFromVariablesAndOptions) {
  open_server({"-vga=1024x768"});
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    int width, height;
  };
  // The form's keys without the numeric block are 740 x 212.
  const Case cases[] = {
      {"height variable alone", {}, {{"KEYBOARD_HEIGHT", "70%"}}, 518, 148},
      {"variable over option", {"-width=700"}, {{"KEYBOARD_WIDTH", "50%"}}, 370, 106},
      {"options in pixels", {"-width=600", "-height=150"}, {}, 600, 150},
      {"50-digit numbers", {"-x=" + std::string(50, '9'), "-raise=-" + std::string(50, '9'), "-height=100%"}, {}, 740, 212},
  };
  for (const Case& c : cases) {
    run(c.args, c.env);
    // The window's record shows its height with a two-pixel border.
    EXPECT_EQ(window_.word[2], c.width) << c.what;
    EXPECT_NEAR(window_.word[3], c.height + 2, 1) << c.what;
    EXPECT_EQ(end(), 0) << c.what;
  }
}

// A display narrower than 640 pixels starts the keyboard as
// KEYBOARD_WIDTH=70%, KEYBOARD_HEIGHT=70% and KEYBOARD_FONTHEIGHT=10 do on a
// wide one, each only where it is unset. (A font height is the keys' design
// size, which the server draws scaled with the window: hence the twins.)
TEST_F(KeyboardProgram, SmallDisplayDefaults) {
  using Env = std::vector<std::pair<std::string, std::string>>;
  struct Shown {
    int width, height, font;
  };
  auto shown = [&](const std::string& vga, const Env& env) {
    open_server({"-vga=" + vga});
    run({}, env);
    const Shown s{window_.word[2], window_.word[3], key_desc(30).font_height};
    EXPECT_EQ(end(), 0);
    qe_deinit_appl();
    server_.reset();
    return s;
  };
  struct Case {
    const char* what;
    Env small;  // on 600 x 400
    Env wide;   // the same keyboard on 1024 x 768
    int width, height;
  };
  const Case cases[] = {
      {"all three defaults", {}, {{"KEYBOARD_WIDTH", "70%"}, {"KEYBOARD_HEIGHT", "70%"}, {"KEYBOARD_FONTHEIGHT", "10"}},
       518, 148},
      {"a width of its own",
       {{"KEYBOARD_WIDTH", "50%"}},
       {{"KEYBOARD_WIDTH", "50%"}, {"KEYBOARD_HEIGHT", "70%"}, {"KEYBOARD_FONTHEIGHT", "10"}},
       370, 148},
      {"a font height of its own",
       {{"KEYBOARD_FONTHEIGHT", "20"}},
       {{"KEYBOARD_WIDTH", "70%"}, {"KEYBOARD_HEIGHT", "70%"}, {"KEYBOARD_FONTHEIGHT", "20"}},
       518, 148},
  };
  std::vector<int> fonts;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Shown small = shown("600x400", c.small), wide = shown("1024x768", c.wide);
    // The window's record shows its height with a two-pixel border.
    EXPECT_EQ(small.width, c.width);
    EXPECT_NEAR(small.height, c.height + 2, 1);
    EXPECT_EQ(small.width, wide.width);
    EXPECT_EQ(small.height, wide.height);
    EXPECT_EQ(small.font, wide.font);
    fonts.push_back(small.font);
  }
  EXPECT_LT(fonts[0], fonts[2]);
  // Wide displays get no defaults: the form's own size.
  EXPECT_EQ(shown("1024x768", {}).width, 740);
  // On 480 x 272 the 518 pixels do not fit: the server narrows the window to
  // the screen and leaves its height.
  const Shown narrow = shown("480x272", {});
  EXPECT_LT(narrow.width, 480);
  EXPECT_GT(narrow.width, 400);
  EXPECT_NEAR(narrow.height, 148 + 2, 1);
}

TEST_F(KeyboardProgram, FontOptions) {
  open_server();
  run({"-fh=40", "-ft=32"});
  const qe::Object key = key_desc(30);
  EXPECT_EQ(key.font_type, 32);
  EXPECT_NE(key.font_height, 40);
  EXPECT_EQ(end(), 0);
  run({"-fontheight=20", "-fonttype=times"});
  EXPECT_EQ(key_desc(30).font_height, 20);
  EXPECT_EQ(key_desc(30).font_type, 8);
  EXPECT_EQ(end(), 0);
}

// Attached to a field of the tester's form: beside the field, below it when
// there is no room above, and Enter on its keys ends it.
TEST_F(KeyboardProgram, AttachedSitsBesideTheFieldAndEndsOnEnter) {
  open_server({"-vga=1024x768"});
  const int rsc = qe_rs_creatA("kbd_target");
  ASSERT_GE(rsc, 0);
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  ASSERT_EQ(qe_obj_insert(tree, 3, 0, 7, 0, -1, -1), 7);
  const struct {
    int y;
    bool below;
  } cases[] = {{600, false}, {20, true}};
  for (const auto& c : cases) {
    run({"-rsc=" + std::to_string(rsc), "-tree=" + std::to_string(tree), "-obj=7", "-x=100",
         "-y=" + std::to_string(c.y), "-h=24"},
        {}, false);
    EXPECT_EQ(window_.word[0], 100) << c.y;
    if (c.below) EXPECT_GE(window_.word[1], c.y + 24) << c.y;
    else EXPECT_LE(window_.word[1] + window_.word[3], c.y) << c.y;
    qe_send_task_event(pid_, 113);
    EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(pid_, 10000)), 0) << c.y;
    pid_ = -1;
  }
}

TEST_F(KeyboardProgram, AboutShowsTheVersionWindowUntilOk) {
  open_server();
  run({});
  auto windows = [&] {
    qe_window_stack_rec stack[100];
    const int n = qe_get_window_stack(stack, 100, 0), task = keyboard_task();
    return static_cast<int>(std::count_if(stack, stack + n, [&](const auto& r) { return r.word[8] == task; }));
  };
  qe_send_task_event(pid_, 77);
  ASSERT_TRUE(wait_until([&] { return windows() == 2; }));
  // The version form (tree 14 of RSC/version) with the keyboard's texts.
  qe_window_stack_rec version{};
  qe_window_stack_rec stack[100];
  const int n = qe_get_window_stack(stack, 100, 0);
  for (int i = 0; i < n; ++i)
    if (stack[i].word[8] == keyboard_task() && stack[i].word[5] == 14) version = stack[i];
  ASSERT_EQ(version.word[5], 14);
  const int own = qe_rs_name();
  qe__rs_change(version.word[9]);
  char16_t text[200] = {}, build[400] = {};
  qe_get_textW(14, 111, text, -1);
  qe_get_textW(14, 1, build, -1);
  qe__rs_change(own);
  EXPECT_EQ(std::u16string(text), u"Version 7.4.06 Rev 45");
  EXPECT_NE(std::u16string(build).find(u"03. 11. 2021"), std::u16string::npos);
  qe_send_task_event(pid_, QE_OK_BOX);
  EXPECT_TRUE(wait_until([&] { return windows() == 1; }));
  EXPECT_EQ(end(), 0);
}

// The settings window of an attached keyboard writes QeKeyboard.cfg only
// when something changed.
TEST_F(KeyboardProgram, SettingsWindowWritesOnlyChanges) {
  open_server({"-vga=1024x768"});
  setenv("USER_PATH", dir_.path().c_str(), 1);
  const std::string cfg = qe::keyboard_settings_file();
  unsetenv("USER_PATH");
  ASSERT_FALSE(cfg.empty());
  const std::string layout = "Layout:" QE_BINARY_DIR "/CONFIG/us.kbd\n";
  const std::string mine = layout + "Scaling:100,100\nColor:-1\n# mine\n";
  const int rsc = qe_rs_creatA("kbd_target");
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  ASSERT_EQ(qe_obj_insert(tree, 3, 0, 7, 0, -1, -1), 7);
  const struct {
    std::vector<int> clicks;
    std::string file;
  } cases[] = {
      {{125, 216}, mine},
      {{125, 127}, layout + "Scaling:100,100\nColor:-1\nPosition:Docked\n"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(qe::test::write_file(cfg, mine));
    run({"-rsc=" + std::to_string(rsc), "-tree=" + std::to_string(tree), "-obj=7", "-x=100", "-y=600", "-h=24"}, {},
        false);
    for (int click : c.clicks) qe_send_task_event(pid_, click);
    // Docked, Enter no longer closes it; the close object does either way.
    qe_send_task_event(pid_, 0);
    EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(pid_, 10000)), 0);
    pid_ = -1;
    EXPECT_EQ(qe::test::slurp(cfg), c.file);
  }
}

// The settings window opens over the keyboard, right-aligned with the
// settings key and ending at its bottom (within the caption's height).
TEST_F(KeyboardProgram, SettingsWindowHangsFromItsKey) {
  open_server({"-vga=1024x768"});
  run({});
  const qe::Object key = key_desc(125);
  const int task = keyboard_task();
  qe_send_task_event(pid_, 125);
  qe_window_stack_rec settings{};
  ASSERT_TRUE(wait_until([&] {
    qe_window_stack_rec stack[100];
    const int n = qe_get_window_stack(stack, 100, 0);
    for (int i = 0; i < n; ++i)
      if (stack[i].word[8] == task && stack[i].word[5] == 1) settings = stack[i];
    return settings.word[2] > 0;
  }));
  qe_window_stack_rec kb{};
  ASSERT_TRUE(keyboard_window(kb));
  EXPECT_NEAR(settings.word[0] + settings.word[2], kb.word[0] + key.x + key.width, 4);
  EXPECT_NEAR(settings.word[1] + settings.word[3], kb.word[1] - key.y, 40);
  qe_send_task_event(pid_, 216);
  EXPECT_EQ(end(), 0);
}

// Docked (from its settings file): at the top of the screen with a copy of
// the target's text in its own field; the soft Enter does not close it, and
// closing writes the field back into the target.
TEST_F(KeyboardProgram, DockedKeepsItsOwnFieldAndWritesItBack) {
  open_server({"-vga=1024x768"});
  setenv("USER_PATH", dir_.path().c_str(), 1);
  const std::string cfg = qe::keyboard_settings_file();
  unsetenv("USER_PATH");
  const int rsc = qe_rs_creatA("kbd_target");
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  ASSERT_EQ(qe_obj_insert(tree, 3, 0, 7, 0, -1, -1), 7);
  const struct {
    const char16_t* typed;  // nullptr: the field is left alone
    std::u16string result;
  } cases[] = {{nullptr, u"12.5"}, {u"42", u"42"}};
  for (const auto& c : cases) {
    qe__rs_change(rsc);
    qe_set_textW(tree, 7, u"12.5", -1);
    ASSERT_TRUE(qe::test::write_file(cfg, "Position:Docked\n"));
    run({"-rsc=" + std::to_string(rsc), "-tree=" + std::to_string(tree), "-obj=7", "-x=100", "-y=600", "-h=24"}, {},
        false);
    EXPECT_EQ(window_.word[1], 0);
    EXPECT_NEAR(window_.word[0] + window_.word[2] / 2, 512, 2);
    EXPECT_TRUE(wait_until([&] { return key_text(122) == u"12.5"; })) << output();
    EXPECT_EQ(key_desc(122).attr & 0x100, 0u);
    // The soft Enter, then the settings window: it still takes events.
    const int task = keyboard_task();
    qe_send_task_event(pid_, 116);
    qe_send_task_event(pid_, 125);
    auto windows = [&] {
      qe_window_stack_rec stack[100];
      const int n = qe_get_window_stack(stack, 100, 0);
      return static_cast<int>(std::count_if(stack, stack + n, [&](const auto& r) { return r.word[8] == task; }));
    };
    ASSERT_TRUE(wait_until([&] { return windows() == 2; })) << output();
    qe_send_task_event(pid_, 216);
    ASSERT_TRUE(wait_until([&] { return windows() == 1; }));
    if (c.typed) {
      qe__rs_change(window_.word[9]);
      qe_set_textW(0, 122, c.typed, -1);
    }
    qe_send_task_event(pid_, 0);
    EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(pid_, 10000)), 0);
    pid_ = -1;
    char16_t text[64] = {};
    qe__rs_change(rsc);
    qe_get_textW(tree, 7, text, -1);
    EXPECT_EQ(std::u16string(text), c.result);
  }
}

// Docked over the tester's open form: closing writes the text back and hands
// the field the change key 0x8fffff only when the text changed; the field
// reports it to the tester with the destination fields 4 to 6. (The end key
// 0x800002 sent before it leaves no trace here: the written text already
// puts the cursor at its end.)
TEST_F(KeyboardProgram, DockedClosingTellsTheFieldOfAChange) {
  open_server({"-vga=1024x768"});
  setenv("USER_PATH", dir_.path().c_str(), 1);
  const std::string cfg = qe::keyboard_settings_file();
  unsetenv("USER_PATH");
  const int rsc = qe_rs_creatA("kbd_target");
  const int tree = open_form({7});
  qe_set_handling(tree, 7, 0x800, 1);  // it reports changes
  const struct {
    const char16_t* typed;  // nullptr: the field is left alone
    bool change_key;
  } cases[] = {{nullptr, false}, {u"42", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed ? "changed" : "unchanged");
    qe__rs_change(rsc);
    qe_set_textW(tree, 7, u"12.5", -1);
    qe_set_keyboard_focus(tree, 7);
    for (Qe_event e; qe_check_event() != -1;) qe_get_event_info(&e);
    ASSERT_TRUE(qe::test::write_file(cfg, "Position:Docked\n"));
    run(attached(rsc, tree, 7), {}, false);
    ASSERT_TRUE(wait_until([&] { return key_text(122) == u"12.5"; })) << output();
    if (c.typed) {
      qe__rs_change(window_.word[9]);
      qe_set_textW(0, 122, c.typed, -1);
      qe__rs_change(rsc);
    }
    EXPECT_EQ(end(), 0);
    int change_keys = 0;
    for (int code; (code = qe_check_event()) != -1;) {
      Qe_event e{};
      qe_get_event_info(&e);
      if (code == 7 && static_cast<uint32_t>(e.button) == 0x8fffff && e.dest_rsc == 4 && e.dest_tree == 5 &&
          e.dest_name == 6)
        ++change_keys;
    }
    EXPECT_EQ(change_keys, c.change_key ? 1 : 0);
    char16_t text[64] = {};
    qe__rs_change(rsc);
    qe_get_textW(tree, 7, text, -1);
    EXPECT_EQ(std::u16string(text), c.typed ? c.typed : u"12.5");
  }
}

// The codes handed to an attached field, as the keyboard records them in the
// server's API protocol ("-proto"): a dead key composes with the next letter,
// and twice it gives itself twice.
TEST_F(KeyboardProgram, RecordsTheCodesItHandsOn) {
  open_server({"-vga=1024x768", "-proto"});
  const int rsc = qe_rs_creatA("kbd_target");
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  ASSERT_EQ(qe_obj_insert(tree, 3, 0, 7, 0, -1, -1), 7);
  // An attached keyboard takes its layout from its settings (a file argument
  // means the editor).
  setenv("USER_PATH", dir_.path().c_str(), 1);
  ASSERT_TRUE(qe::test::write_file(qe::keyboard_settings_file(), "Layout:" QE_BINARY_DIR "/CONFIG/de.kbd\n"));
  unsetenv("USER_PATH");
  run({"-rsc=" + std::to_string(rsc), "-tree=" + std::to_string(tree), "-obj=7", "-x=100", "-y=600", "-h=24"});
  int a_key = -1;
  for (int o = 28; o <= 51 && a_key < 0; ++o)  // the letter rows
    if (key_text(o) == u"a") a_key = o;
  ASSERT_GT(a_key, 0);
  for (int click : {2, a_key, a_key, 2, 2}) qe_send_task_event(pid_, click);
  EXPECT_EQ(end(), 0);
  std::vector<unsigned> codes;
  for (const auto& [id, key] : handed(rsc, tree)) {
    EXPECT_EQ(id, 7);
    codes.push_back(key);
  }
  const std::vector<unsigned> expected{0xe2, 'a', '^', '^'};
  EXPECT_EQ(codes, expected) << output();
}

// Latched modifiers across processes: the tester latches the keyboard's
// switches as a press on them would, then clicks a key; the codes handed on.
TEST_F(KeyboardProgram, ModifiersChangeTheCodesItHandsOn) {
  open_server({"-vga=1024x768", "-proto"});
  const int rsc = qe_rs_creatA("kbd_target");
  const int tree = open_form({7});
  run(attached(rsc, tree, 7));
  const int a = key_with(u"a"), one = key_with(u"1");
  ASSERT_GT(a, 0);
  ASSERT_GT(one, 0);
  const int own = qe_rs_name();
  auto latched = [&](int object) {
    qe__rs_change(window_.word[9]);
    const int on = qe_get_switch(0, object);
    qe__rs_change(own);
    return on > 0;
  };
  struct Step {
    int latch;  // -1 none
    int key;
    const char* what;
  };
  const Step steps[] = {
      {59, a, "Ctrl+a"},       {59, one, "Ctrl+1"}, {60, a, "Alt+a"},
      {60, 62, "Alt+Space"},   {55, 91, "Shift+Up: the left Shift stays"},
      {-1, a, "a, shifted"},   {55, 52, "Shift+Tab"},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    if (st.latch > 0) {
      qe__rs_change(window_.word[9]);
      qe_set_switch(0, st.latch, 1);
      qe__rs_change(own);
      qe_send_task_event(pid_, st.latch);  // as a press: the captions follow
    }
    qe_send_task_event(pid_, st.key);
    if (st.key == 91) continue;  // nothing to wait for: the Shift stays latched
    EXPECT_TRUE(wait_until([&] {
      return !latched(55) && !latched(59) && !latched(60);
    })) << output();
  }
  end();
  const std::vector<std::pair<int, unsigned>> expected{
      {7, 1}, {7, 0x10061}, {7, 0x10020}, {7, 0x84000b}, {7, 'A'}, {7, 0x1d}};
  EXPECT_EQ(handed(rsc, tree), expected) << output();
}

// Two fields of the tester's form: the keys follow the focus the tester
// moves to the second (the server tells the keyboard with -46).
TEST_F(KeyboardProgram, FollowsTheFocusOfTheServedWindow) {
  open_server({"-vga=1024x768", "-proto"});
  const int rsc = qe_rs_creatA("kbd_target");
  const int tree = open_form({7, 8});
  ASSERT_TRUE(has_focus(tree, 7));
  run(attached(rsc, tree, 7));
  const int a = key_with(u"a"), b = key_with(u"b");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  // The keyboard's queue keeps the order of the focus event and the keys;
  // the focus goes to the second field and back.
  qe_send_task_event(pid_, b);
  qe_set_keyboard_focus(tree, 8);
  qe_send_task_event(pid_, a);
  EXPECT_FALSE(has_focus(tree, 7));
  // The keyboard looks for the focus when it hears of the move: the key after
  // it reached the second field once the move was worked off.
  ASSERT_TRUE(wait_until([&] { return field_text(tree, 8) == u"a"; })) << output();
  qe_set_keyboard_focus(tree, 7);
  qe_send_task_event(pid_, b);
  EXPECT_EQ(end(), 0);
  EXPECT_TRUE(has_focus(tree, 7));
  EXPECT_FALSE(has_focus(tree, 8));
  const std::vector<std::pair<int, unsigned>> expected{{7, 'b'}, {8, 'a'}, {7, 'b'}};
  EXPECT_EQ(handed(rsc, tree), expected) << output();
}

// The soft Tab: the field takes it once, the server moves the focus on to the
// next field, and the keyboard types there.
TEST_F(KeyboardProgram, TabMovesTheFocusAndTheKeyboardFollows) {
  open_server({"-vga=1024x768", "-proto"});
  const int rsc = qe_rs_creatA("kbd_target");
  const int tree = open_form({7, 8});
  qe_set_handling(tree, 7, 0x800, 1);  // it reports changes
  run(attached(rsc, tree, 7));
  const int a = key_with(u"a");
  ASSERT_GT(a, 0);
  qe_send_task_event(pid_, 52);
  qe_send_task_event(pid_, a);
  ASSERT_TRUE(wait_until([&] { return field_text(tree, 8) == u"a"; })) << output();
  EXPECT_TRUE(has_focus(tree, 8));
  EXPECT_FALSE(has_focus(tree, 7));
  EXPECT_EQ(end(), 0);
  const std::vector<std::pair<int, unsigned>> expected{{7, 9}, {8, 'a'}};
  EXPECT_EQ(handed(rsc, tree), expected) << output();
}

// A focus left on a button of the served window: nothing there to type into.
// Moved there by the tester (-46), the keyboard ends, "-p" or not; on a
// button it was started for, a soft Tab that leaves the focus there ends it
// unless "-p" was given, and then it still answers its keys.
TEST_F(KeyboardProgram, EndsWhenTheFocusIsLeftOnAButtonUnlessToldToStay) {
  open_server({"-vga=1024x768"});
  qe_rs_creatA("kbd_target");
  const int rsc = qe_rs_name();
  const int tree = open_form({7});
  ASSERT_EQ(qe_obj_insert(tree, 2, 0, 9, 0, -1, -1), 9);
  qe_change_obj_size(tree, 9, 20, 100, 80, 24, 0);
  qe_set_handling(tree, 9, 1, 1);
  const struct {
    const char* what;
    bool tab;  // else the tester moves the focus from the field
    bool stays_option;
    bool ends;
  } cases[] = {
      {"moved by the tester", false, false, true},
      {"moved by the tester, -p", false, true, true},
      {"Tab on the button", true, false, true},
      {"Tab on the button, -p", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qe__rs_change(rsc);
    // The field leaves the Tab order for the button cases: Tab stays on it.
    qe_set_handling(tree, 7, 1, c.tab ? 0 : 1);
    qe_set_keyboard_focus(tree, c.tab ? 9 : 7);
    std::vector<std::string> args = attached(rsc, tree, c.tab ? 9 : 7);
    if (c.stays_option) args.push_back("-p");
    run(args);
    qe__rs_change(rsc);
    if (c.tab) qe_send_task_event(pid_, 52);
    else qe_set_keyboard_focus(tree, 9);
    ASSERT_TRUE(has_focus(tree, 9));
    if (c.ends) {
      EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(pid_, 30000)), 0) << output();
      pid_ = -1;
      continue;
    }
    const int task = keyboard_task();
    auto windows = [&] {
      qe_window_stack_rec stack[100];
      const int n = qe_get_window_stack(stack, 100, 0);
      return std::count_if(stack, stack + n, [&](const auto& r) { return r.word[8] == task; });
    };
    qe_send_task_event(pid_, 125);
    EXPECT_TRUE(wait_until([&] { return windows() == 2; })) << output();
    qe_send_task_event(pid_, 216);
    EXPECT_TRUE(wait_until([&] { return windows() == 1; })) << output();
    EXPECT_EQ(end(), 0);
  }
}

// The character viewer: a program of that name first on PATH that answers
// the keyboard with the character é.
QE_CHILD(show_font) {
  long pid = 0;
  for (int i = 0; i < argc; ++i)
    if (std::strncmp(argv[i], "-select=", 8) == 0) pid = std::atol(argv[i] + 8);
  if (qe::test::connect_as("QeShowFont") < 1) return 1;
  qe_send_event(static_cast<int32_t>(pid), 0xE9);
  qe_deinit_appl();
  return 0;
}

// A viewer that registers and ends without choosing; it leaves a mark once
// it has run.
QE_CHILD(silent_font) {
  if (qe::test::connect_as("QeShowFont") < 1) return 1;
  qe_deinit_appl();
  const char* mark = std::getenv("VIEWER_MARK");
  return mark && qe::test::write_file(mark, "ran") ? 0 : 1;
}

// Starts the editor with `child` playing QeShowFont first on PATH.
void KeyboardProgram::run_editor(const char* child) {
  const std::string viewer = dir_.file("QeShowFont");
  ASSERT_TRUE(qe::test::write_file(
      viewer, "#!/bin/sh\nexec '" + qe::test::self_exe() + "' --qe-child=" + child + " \"$@\"\n"));
  chmod(viewer.c_str(), 0755);
  const char* path = std::getenv("PATH");
  run({"-edit"}, {{"PATH", dir_.path() + ":" + (path ? path : "")}, {"VIEWER_MARK", dir_.file("viewer_ran")}});
}

TEST_F(KeyboardProgram, EditorTakesTheViewersCharacterAndAsksBeforeClosing) {
  open_server();
  run_editor("show_font");
  qe_send_task_event(pid_, 30);
  EXPECT_TRUE(wait_until([&] { return key_text(30) == u"\u00e9"; })) << output();
  // Closing asks: Cancel keeps the editor.
  const int task = keyboard_task();
  qe_send_task_event(pid_, -8);
  // The question is a message box of the keyboard's task beside its window.
  auto dialog_open = [&] {
    qe_window_stack_rec stack[100];
    const int n = qe_get_window_stack(stack, 100, 0);
    return std::count_if(stack, stack + n, [&](const auto& r) { return r.word[8] == task; }) == 2;
  };
  ASSERT_TRUE(wait_until(dialog_open));
  qe_send_task_event(pid_, QE_CANCEL_BOX);
  EXPECT_TRUE(wait_until([&] { return !dialog_open(); }));
  EXPECT_EQ(keyboard_task(), task);
  EXPECT_EQ(end(), 0);
}

// A viewer that ends without an answer leaves the key as it was: once the
// editor's 2000 ms wait is surely over, the key shows its old caption and
// closing asks nothing (the layout is not modified).
TEST_F(KeyboardProgram, EditorKeepsTheKeyWhenTheViewerDoesNotAnswer) {
  open_server();
  run_editor("silent_font");
  const std::u16string before = key_text(30);
  ASSERT_FALSE(before.empty());
  qe_send_task_event(pid_, 30);
  ASSERT_TRUE(wait_until([&] { return !qe::test::slurp(dir_.file("viewer_ran")).empty(); })) << output();
  // The wait starts after the viewer ended; this only bounds it from below.
  qe::platform::sleep_ms(2500);
  EXPECT_EQ(key_text(30), before);
  const int task = keyboard_task();
  auto dialog_open = [&] {
    qe_window_stack_rec stack[100];
    const int n = qe_get_window_stack(stack, 100, 0);
    return std::count_if(stack, stack + n, [&](const auto& r) { return r.word[8] == task; }) == 2;
  };
  // A close that arrives while the editor still waits is dropped with the
  // other events: it is sent again until one is taken.
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 30 && !ended && !dialog_open(); ++i) {
    qe_send_task_event(pid_, -8);
    for (int k = 0; k < 100 && !ended && !dialog_open(); ++k) {
      ended = waitpid(pid_, &status, WNOHANG) == pid_;
      if (!ended) qe::platform::sleep_ms(10);
    }
  }
  ASSERT_FALSE(dialog_open()) << "closing asked the save question";
  ASSERT_TRUE(ended) << output();
  pid_ = -1;
  EXPECT_EQ(qe::test::exit_code(status), 0);
}

}  // namespace
