// The graphic-box, bitmap and icon dialogs. Their codes are checked as plain
// functions; the dialogs run in a driver process on the display in memory,
// where a timer brings round the steps a user takes once the dialog is open,
// and stand-ins first on PATH play the vector editor and the file selector.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/treeed/dialogs/bitmap_dialog.h"
#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/gbox_dialog.h"
#include "editors/treeed/dialogs/gbox_view.h"
#include "editors/treeed/dialogs/icon_dialog.h"
#include "editors/treeed/dialogs/vector_properties.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_undo.h"
#include "library/core/heap.h"
#include "library/files/dirs.h"
#include "library/hmi/hmi.h"
#include "library/images/bitmap.h"
#include "library/images/icon.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/vectors/graphic.h"
#include "tests/editors/treeed/driver_support.h"
#include "tests/support/child.h"
#include "tests/support/file_selector.h"
#include "tests/support/fixtures.h"

using namespace qe::treeed;
using qe::Object;
using namespace qe::treeed::test;

namespace {

// ---- The view flag word, the button behaviour and the content kind ----

TEST(GboxView, ControlsGiveTheFlagWordAndReopenOnIt) {
  struct Case {
    int align;
    bool work_area, same_scale, centred;
    uint32_t flags;
  } const cases[] = {
      {707, false, false, false, 0x2202}, {705, false, false, false, 0x102},  {730, false, false, false, 0x402},
      {431, false, false, false, 0x1002}, {406, false, false, false, 0x1102}, {474, false, false, false, 0x1402},
      {733, false, false, false, 0x4002}, {732, false, false, false, 0x4102}, {734, false, false, false, 0x4402},
      {707, false, true, false, 0xAA00},  {707, false, true, true, 0xAA01},   {734, true, true, true, 0x40CC01},
      {705, true, false, false, 0x400102},
  };
  for (const Case& c : cases) {
    const ViewControls in{c.align, c.work_area, c.same_scale, c.centred};
    EXPECT_EQ(view_flags(in), c.flags) << c.align;
    const ViewControls back = view_controls_of(c.flags);
    // The same-scale bits share the alignment's bits: the position survives them.
    EXPECT_EQ(back.align, c.align) << std::hex << c.flags;
    EXPECT_EQ(back.work_area, c.work_area) << std::hex << c.flags;
    EXPECT_EQ(back.same_scale, c.same_scale) << std::hex << c.flags;
  }
  // Any other alignment opens on 707; a low nibble of 2 (401 off) reads as centred.
  EXPECT_EQ(view_controls_of(0x3300).align, 707);
  EXPECT_TRUE(view_controls_of(0x102).centred);
  EXPECT_FALSE(view_controls_of(0x8800).centred);
}

TEST(GboxView, ButtonBehaviourBothWays) {
  struct Case {
    int radio;
    uint32_t handle;
  } const cases[] = {{918, 0}, {946, 0x1000}, {947, 0x100}, {950, 0x1800}};
  for (const Case& c : cases) {
    EXPECT_EQ(behaviour_handle(c.radio), c.handle);
    EXPECT_EQ(behaviour_radio(c.handle | 0x1), c.radio) << c.radio;
  }
  EXPECT_EQ(behaviour_radio(0x1100), 947);
  EXPECT_EQ(behaviour_radio(0x800), 918);
}

TEST(GboxView, ContentKindAtOpening) {
  EXPECT_EQ(content_kind(0x40000000, 10, true), 2);
  EXPECT_EQ(content_kind(0, 1, true), 1);
  EXPECT_EQ(content_kind(0, 0, true), 3);
  EXPECT_EQ(content_kind(0, 0, false), 0);
}

std::vector<int32_t> words_of(const std::vector<uint8_t>& d) {
  std::vector<int32_t> w(d.size() / 4);
  std::memcpy(w.data(), d.data(), w.size() * 4);
  return w;
}

TEST(GboxView, EmptyObjectForTheVectorEditor) {
  std::vector<uint8_t> d = empty_vector_object(120, 80);
  EXPECT_FALSE(has_colour_record(d));
  add_colour_record(d, 7);
  ASSERT_EQ(d.size(), 52u + 28u);
  EXPECT_TRUE(has_colour_record(d));
  const std::vector<int32_t> w = words_of(d);
  EXPECT_EQ(std::vector<int32_t>(w.begin(), w.begin() + 13),
            (std::vector<int32_t>{1, 52, 0, -79, 120, 80, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<int32_t>(w.begin() + 13, w.end()), (std::vector<int32_t>{7, 0, 0, 0, 0, 0, 0}));
  VectorBox b;
  ASSERT_TRUE(vector_box(d.data(), long(d.size()), &b));
  EXPECT_EQ((std::vector<int32_t>{b.x, b.y, b.width, b.height}), (std::vector<int32_t>{0, -79, 120, 80}));
}

TEST(GboxView, DamagedVectorDataIsNoObject) {
  std::vector<uint8_t> d = empty_vector_object(200, 100);
  add_colour_record(d, 3);
  VectorBox b;
  EXPECT_FALSE(vector_box(d.data(), 0, &b));
  EXPECT_FALSE(vector_box(d.data(), 60, &b));  // cut in the colour record
  EXPECT_FALSE(vector_box(nullptr, 80, &b));
  std::vector<uint8_t> other(80, 0x41);
  EXPECT_FALSE(vector_box(other.data(), long(other.size()), &b));
}

// ---- Property records ----

qe_animate_entry entry(const char* name, int32_t flags, std::vector<int32_t> ranges, int32_t index = 0) {
  qe_animate_entry e{};
  e.words[kEntryIndexWord] = index;
  e.words[kEntryFlagsWord] = flags;
  for (size_t i = 0; i < ranges.size() && i < 6; ++i) e.words[kEntryRange1 + int(i)] = ranges[i];
  e.name = const_cast<char*>(name);
  return e;
}

TEST(VectorProperties, RecordsAndTheirLines) {
  struct Case {
    qe_animate_entry e;
    int32_t kind;
    bool two_state;
    int32_t min, max, value;
    std::u16string line;
  } const cases[] = {
      {entry("Level", 0x100, {0, 10, 5, 0, 0, 0}), 0x20, false, 0, 10, 5, u"Level\tvalue=5, min=0, max=10"},
      {entry("Fixed", 0x100, {4, 4, 4, 0, 0, 0}), 0x20, false, 4, 4, 4, u"Fixed\t"},
      // A second range that runs gives the values; from 0 to 1 under 0x200 it is two-state.
      {entry("Valve", 0x300, {0, 50, 7, 0, 1, 1}), 0x20, true, 0, 1, 1, u"Valve\tvalue=1, min=0, max=1"},
      {entry("Lamp", 0x3200, {0, 9, 3, 0, 0, 0}), 0x3000, false, 0, 9, 3, u"Lamp\t"},
      // Entries with a text and attribute data carry no values.
      {entry("Pipe", 0x1000, {1, 9, 3, 0, 0, 0}, -1), 0x1000, false, 0, 0, 0, u"Pipe\t"},
      {entry("Plain", 0x10, {0, 9, 3, 0, 0, 0}), 0, false, 0, 9, 3, u"Plain\t"},
  };
  for (const Case& c : cases) {
    const PropertyRecord r = property_record(c.e);
    EXPECT_EQ(r.kind, c.kind) << c.e.name;
    EXPECT_EQ(r.two_state, c.two_state) << c.e.name;
    EXPECT_EQ((std::vector<int32_t>{r.min, r.max, r.value}), (std::vector<int32_t>{c.min, c.max, c.value}))
        << c.e.name;
    EXPECT_TRUE(property_line(r) == c.line) << c.e.name;
  }
}

TEST(VectorProperties, TextAndAttributeWords) {
  qe_animate_entry e = entry("Label", 0x9000, {}, -1);
  std::u16string text = u"abc";
  e.text = reinterpret_cast<qe_wchar*>(text.data());
  uint32_t attrs[18] = {0x110305, 0x20000, 7};
  e.sub_data = attrs;
  e.sub_size = sizeof attrs;
  PropertyRecord r = property_record(e);
  EXPECT_EQ(r.kind, 0x9000);
  EXPECT_TRUE(property_line(r) == u"Label\t\"abc\"");
  EXPECT_EQ(r.attrs[0], 0x110305u);
  EXPECT_EQ(r.attrs[1], 0x20000u);
  // A text property without text shows only its name.
  e.text = nullptr;
  r = property_record(e);
  EXPECT_TRUE(property_line(r) == u"Label\t");
  // Attribute data too short for three words is left out.
  e.sub_size = 8;
  EXPECT_EQ(property_record(e).attrs[0], 0u);
}

TEST(VectorProperties, LinksListVisibilityAndDisabledOnce) {
  qe_animate_entry es[] = {entry("Level", 0x100, {}), entry("DISABLED", 0x200, {})};
  const auto links = link_entries(es, 2);
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0].first, "Level");
  EXPECT_EQ(links[1].first, "DISABLED");
  EXPECT_EQ(links[1].second, 0x200);
  EXPECT_EQ(links[2].first, "VISIBILITY");
  const auto none = link_entries(nullptr, 0);
  ASSERT_EQ(none.size(), 2u);
  EXPECT_EQ(none[0].first, "VISIBILITY");
  EXPECT_EQ(none[1].first, "DISABLED");
}

// ---- Bitmap zoom, paths and the copy into the installation ----

TEST(BitmapZoom, PositionsFactorsAndLabels) {
  struct Case {
    int position, factor;
    const char* label;
  } const cases[] = {{0, 1, "1"}, {1, 2, "2"}, {3, 4, "4"}, {-1, -2, "1/2"}, {-3, -4, "1/4"}};
  for (const Case& c : cases) {
    EXPECT_EQ(zoom_factor(c.position), c.factor);
    EXPECT_EQ(zoom_position(c.factor), c.position);
    EXPECT_EQ(zoom_label(c.factor), c.label);
  }
  EXPECT_EQ(read_zoom_factor(0, 0), 1);
  EXPECT_EQ(read_zoom_factor(-3, 0), -3);
  EXPECT_EQ(read_zoom_factor(4, 0x10), 1);
  EXPECT_EQ(read_zoom_factor(4, 0x2000), 1);
  EXPECT_EQ(read_icon_factor(0), 1);
  EXPECT_EQ(read_icon_factor(-2), 1);
  EXPECT_EQ(read_icon_factor(3), 3);
}

TEST(BitmapPaths, ComparedWithoutCaseAndSlashKind) {
  EXPECT_TRUE(same_path(u"/Opt/RSC/Bitmap/a.BMP", u"/opt/rsc/bitmap/a.bmp"));
  EXPECT_TRUE(same_path(u"C:\\x\\Y.bmp", u"c:/x/y.bmp"));
  EXPECT_FALSE(same_path(u"/opt/a.bmp", u"/opt/a.bmpx"));
  EXPECT_TRUE(same_path(u"/opt/rsc/bitmap/a.bmp", u"/OPT/RSC/", 9));
  EXPECT_FALSE(same_path(u"/opt/x", u"/opt/rsc/", 9));
  EXPECT_TRUE(base_name(u"/tmp/pics/logo.bmp") == u"logo.bmp");
  EXPECT_TRUE(base_name(u"c:\\pics\\logo.bmp") == u"logo.bmp");
  EXPECT_TRUE(base_name(u"logo.bmp").empty());
  EXPECT_TRUE(base_name(u"/logo.bmp").empty());  // a '/' at index 0 is no directory part
}

std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

bool g_asked = false;
bool say_no(const std::u16string&) { return g_asked = true, false; }
bool say_yes(const std::u16string&) { return g_asked = true, true; }

class BitmapCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(dir_.file("pics").c_str(), 0700);
    mkdir(dir_.file("RSC").c_str(), 0700);
    mkdir(bitmaps().c_str(), 0700);
    ASSERT_TRUE(qe::test::write_file(dir_.file("pics/logo.bmp"), std::string("BM-new")));
    g_asked = false;
  }
  std::string bitmaps() const { return dir_.file("RSC/BITMAP"); }
  qe::treeed::CopyResult copy(bool (*ask)(const std::u16string&)) {
    return copy_into_bitmaps(wide(dir_.file("pics/logo.bmp")), wide(bitmaps() + "/"), ask);
  }
  qe::test::TempDir dir_;
};

TEST_F(BitmapCopy, ANewPictureIsCopiedUnderItsBaseName) {
  const CopyResult r = copy(say_no);
  EXPECT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(narrow(r.name), "logo.bmp");
  EXPECT_EQ(qe::test::read_lines(bitmaps() + "/logo.bmp"), std::vector<std::string>{"BM-new"});
  EXPECT_FALSE(g_asked);
}

TEST_F(BitmapCopy, TheSamePictureThereNeedsNoCopy) {
  ASSERT_TRUE(qe::test::write_file(bitmaps() + "/logo.bmp", std::string("BM-new")));
  chmod((bitmaps() + "/logo.bmp").c_str(), 0400);
  const CopyResult r = copy(say_no);
  EXPECT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(narrow(r.name), "logo.bmp");
  EXPECT_FALSE(g_asked);
}

TEST_F(BitmapCopy, ADifferentPictureIsKeptUnlessReplacing) {
  ASSERT_TRUE(qe::test::write_file(bitmaps() + "/logo.bmp", std::string("BM-old")));
  ASSERT_TRUE(qe::test::write_file(bitmaps() + "/logo_1.bmp", std::string("BM-other")));
  CopyResult r = copy(say_no);
  EXPECT_TRUE(g_asked);
  EXPECT_EQ(narrow(r.name), "logo_2.bmp");
  EXPECT_EQ(qe::test::read_lines(bitmaps() + "/logo.bmp"), std::vector<std::string>{"BM-old"});
  EXPECT_EQ(qe::test::read_lines(bitmaps() + "/logo_2.bmp"), std::vector<std::string>{"BM-new"});
  r = copy(say_yes);
  EXPECT_EQ(narrow(r.name), "logo.bmp");
  EXPECT_EQ(qe::test::read_lines(bitmaps() + "/logo.bmp"), std::vector<std::string>{"BM-new"});
}

TEST_F(BitmapCopy, AFailedCopyKeepsTheFullPathAndSaysWhy) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  chmod(bitmaps().c_str(), 0500);
  CopyResult r = copy(say_no);
  chmod(bitmaps().c_str(), 0700);
  EXPECT_FALSE(r.error.empty());
  EXPECT_EQ(narrow(r.name), dir_.file("pics/logo.bmp"));
  EXPECT_EQ(narrow(r.target), bitmaps() + "/logo.bmp");
  // A source that cannot be read.
  r = copy_into_bitmaps(wide(dir_.file("pics/gone.bmp")), wide(bitmaps() + "/"), say_no);
  EXPECT_FALSE(r.error.empty());
  EXPECT_EQ(narrow(r.name), dir_.file("pics/gone.bmp"));
}

TEST_F(BitmapCopy, APictureAlreadyThereIsNamedByItsBaseName) {
  ASSERT_TRUE(qe::test::write_file(bitmaps() + "/logo.bmp", std::string("BM-there")));
  const CopyResult r = copy_into_bitmaps(wide(bitmaps() + "/LOGO.bmp"), wide(bitmaps() + "/"), say_no);
  EXPECT_TRUE(r.error.empty());
  EXPECT_EQ(narrow(r.name), "LOGO.bmp");
  EXPECT_FALSE(g_asked);
}

TEST(IconPool, KindTheChooserOpensOn) {
  EXPECT_EQ(picture_pool_kind(-3, 0x8005), 2);
  EXPECT_EQ(picture_pool_kind(-7, 3), 4);
  EXPECT_EQ(picture_pool_kind(-3, 3), 1);
  EXPECT_EQ(picture_pool_kind(-1, -1), 1);
}

// ---- The dialogs in a driver ----

constexpr int kEdited = 40;

// Steps run by a timer once the dialog is open, each with the dialog's
// resource current; a step queues the events that follow it.
std::deque<std::function<void(int tree)>> g_steps;
int g_rounds = 0;

int run_step(Qe_event*, intptr_t, void*, int32_t) {
  const int before = qe_rs_name();
  const int copy = dialog_controls().resource;
  if (copy < 0 || g_steps.empty()) {
    // Not open yet; a bound keeps a broken dialog from holding the run.
    if (++g_rounds < 3000) qe_timer(-1, 100, 0);
    else qe_send_task_event(qe_getpid(), -2);
    return 0;
  }
  qe__rs_change(copy);
  auto step = std::move(g_steps.front());
  g_steps.pop_front();
  step(dialog_controls().tree);
  if (!g_steps.empty()) qe_timer(-1, 100, 0);
  if (before >= 0) qe__rs_change(before);
  return 0;
}

int with_steps(int (*dialog)(int, int), int object, std::vector<std::function<void(int)>> steps) {
  g_steps.assign(steps.begin(), steps.end());
  g_rounds = 0;
  qe_timer(-1, 100, 0);
  return dialog(editor().tree, object);
}

// A step that waits (a round at a time) until `ready` holds.
std::function<void(int)> when(std::function<bool()> ready, std::function<void(int)> act) {
  return [ready, act](int t) {
    if (ready()) return act(t);
    g_steps.push_front(when(ready, act));
  };
}

void send(std::initializer_list<int> codes) {
  for (int c : codes) qe_send_task_event(qe_getpid(), c);
}

// One radio of a group on, the others off.
void choose_radio(int tree, std::initializer_list<int> group, int on) {
  for (int r : group) qe_set_switch(tree, r, r == on ? 1 : 0);
}

std::vector<uint8_t> data_of(int object, int kind) {
  qe__rs_change(editor().work);
  long size = 0;
  void* p = qe_get_data(editor().tree, object, kind, nullptr, &size);
  std::vector<uint8_t> out;
  if (p) out.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + size);
  qe_free(p);
  return out;
}

std::vector<int> view_of(int object) {
  qe__rs_change(editor().work);
  int t = 0, x = 0, y = 0, w = 0, h = 0, vx = 0, vy = 0, vw = 0, vh = 0;
  qe_get_g_view(editor().tree, object, &t, &x, &y, &w, &h, &vx, &vy, &vw, &vh);
  return {t, x, y, w, h};
}

// A child gets its arguments without the program name.
std::string last_arg(int argc, char** argv) { return argc > 0 ? argv[argc - 1] : "."; }

int new_box(int width, int height) {
  qe__rs_change(editor().work);
  {
    QuietErrors quiet;  // the first time there is none
    qe_obj_delete(editor().tree, kEdited);
  }
  if (insert(21, kEdited) != kEdited) return -1;
  Object o = get(kEdited);
  o.x = 10, o.y = 10, o.width = width, o.height = height, o.color = 5;
  put(kEdited, o);
  return kEdited;
}

// A box that shows a view of its own size already.
int box_with_view(int width, int height) {
  if (new_box(width, height) != kEdited) return -1;
  qe__rs_change(editor().work);
  qe_set_g_view(editor().tree, kEdited, 0, 0, 0, width, height, 0, 0, width, height);
  return kEdited;
}

// The vector editor stand-in: logs its arguments, keeps a copy of what it
// was given and, by the mode file, keeps, rewrites or spoils the file.
bool install_vector_editor(const std::string& dir) {
  const std::string script = "#!/bin/sh\nd='" + dir + "'\necho \"$@\" >> \"$d/vecedit.log\"\nf=\"${1#-temp=}\"\nf=\"${f#\\\"}\"\nf=\"${f%\\\"}\"\n"
                             "cp \"$f\" \"$d/given.qvo\"\ncase \"$(cat \"$d/mode\")\" in\n"
                             "  rewrite) cp \"$d/new.qvo\" \"$f\" ;;\n  cut) head -c 60 \"$d/new.qvo\" > \"$f\" ;;\n"
                             "  empty) : > \"$f\" ;;\n  alien) printf 'not a vector object, not at all.....................................' > \"$f\" ;;\n"
                             "esac\n";
  const std::string file = dir + "/bin/QeVecEdit";
  mkdir((dir + "/bin").c_str(), 0700);
  return qe::test::write_file(file, script) && chmod(file.c_str(), 0700) == 0;
}

std::string temp_file_left() {
  char user[1000] = {};
  qe_get_sarvint9_user_pathA(user);
  const std::string f = std::string(user) + "/temp" + std::to_string(getpid()) + ".qvo";
  return access(f.c_str(), F_OK) == 0 ? f : std::string();
}

// The vector editor round trip: a new box starts from its empty object, a
// saved object takes the view, damage and a failed start change nothing.
QE_CHILD(gbox_vector_driver) {
  const std::string dir = last_arg(argc, argv);
  if (!start_driver("gbox_vector_driver")) return 100;
  if (!open_editor("gbox")) return 101;
  CHECK_OR(qe_define_callback(1, 255, 255, QE_TIMER_MSG, run_step, 0, nullptr, 0) >= 0, 102);
  CHECK_OR(install_vector_editor(dir), 103);
  std::vector<uint8_t> saved = empty_vector_object(200, 100);
  add_colour_record(saved, 3);
  CHECK_OR(qe::test::write_file(dir + "/new.qvo", std::vector<unsigned char>(saved.begin(), saved.end())), 104);
  const std::string path = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (dir + "/bin:" + path).c_str(), 1);
  auto mode = [&](const char* m) { return qe::test::write_file(dir + "/mode", std::string(m)); };
  auto edit = [&](bool message) {
    return with_steps(gbox_properties_dialog, kEdited, {[message](int t) {
                        qe_set_pos(t, 826, 1);
                        send({826, 430});
                        if (message) send({QE_OK_BOX});
                        send({-3});
                      }});
  };

  // Untouched: the empty object of the box's size and its colour record are stored as written.
  CHECK_OR(new_box(120, 80) == kEdited && mode("keep"), 1);
  CHECK_OR(edit(false) == 1, 2);
  const std::vector<unsigned char> given = qe::test::read_file(dir + "/given.qvo");
  CHECK_OR(given.size() == 80, 3);
  const std::vector<int32_t> w = words_of(std::vector<uint8_t>(given.begin(), given.end()));
  CHECK_OR((std::vector<int32_t>(w.begin(), w.begin() + 14) ==
            std::vector<int32_t>{1, 52, 0, -79, 120, 80, 1, 0, 0, 0, 0, 0, 0, 5}), 4);
  // The server keeps the object in its own form: its box tells it.
  auto box_of = [](const std::vector<uint8_t>& d) {
    VectorBox b;
    return vector_box(d.data(), long(d.size()), &b) ? std::vector<int32_t>{b.x, b.y, b.width, b.height}
                                                    : std::vector<int32_t>{};
  };
  CHECK_OR(box_of(data_of(kEdited, 6)) == (std::vector<int32_t>{0, -79, 120, 80}), 5);
  CHECK_OR(temp_file_left().empty(), 6);
  const std::vector<std::string> log = qe::test::read_lines(dir + "/vecedit.log");
  CHECK_OR(!log.empty() && log[0].rfind("-temp=", 0) == 0 && log[0].find("/temp") != std::string::npos, 7);

  // Saved as a 200 x 100 object: the data and the view follow.
  CHECK_OR(new_box(120, 80) == kEdited && mode("rewrite"), 10);
  CHECK_OR(edit(false) == 1, 11);
  CHECK_OR(box_of(data_of(kEdited, 6)) == (std::vector<int32_t>{0, -99, 200, 100}), 12);
  const std::vector<int> v = view_of(kEdited);
  CHECK_OR(v[1] == 0 && v[2] == -99 && v[3] == 200 && v[4] == 100, 13);

  // A cut, an empty and an alien file leave the object and its view; so does a failed start.
  const std::vector<uint8_t> before = data_of(kEdited, 6);
  const std::vector<int> view_before = view_of(kEdited);
  int row = 20;
  for (const char* m : {"cut", "empty", "alien"}) {
    CHECK_OR(mode(m), row);
    CHECK_OR(edit(true) == 1, row + 1);
    CHECK_OR(data_of(kEdited, 6) == before && view_of(kEdited)[3] == view_before[3], row + 2);
    CHECK_OR(temp_file_left().empty(), row + 3);
    row += 10;
  }
  setenv("PATH", "/nonexistent", 1);
  CHECK_OR(edit(false) == 1, 60);
  setenv("PATH", path.c_str(), 1);
  CHECK_OR(data_of(kEdited, 6) == before && view_of(kEdited)[3] == view_before[3], 61);
  CHECK_OR(temp_file_left().empty(), 62);
  qe_deinit_appl();
  return 0;
}

constexpr std::initializer_list<int> kScaling = {717, 718, 719, 720};
constexpr std::initializer_list<int> kAlign = {707, 705, 730, 431, 406, 474, 733, 732, 734};

// The controls of the graphic-box dialog as the object takes them.
QE_CHILD(gbox_controls_driver) {
  if (!start_driver("gbox_controls_driver")) return 100;
  if (!open_editor("gbox")) return 101;
  CHECK_OR(qe_define_callback(1, 255, 255, QE_TIMER_MSG, run_step, 0, nullptr, 0) >= 0, 102);
  struct Case {
    int align;
    bool same_scale, centred, work_area;
    int event;
    uint32_t flags;
  } const cases[] = {
      {707, false, false, false, 707, 0x2202}, {705, false, false, false, 705, 0x102},
      {730, false, false, false, 730, 0x402},  {431, false, false, false, 431, 0x1002},
      {406, false, false, false, 406, 0x1102}, {474, false, false, false, 474, 0x1402},
      {733, false, false, false, 733, 0x4002}, {732, false, false, false, 732, 0x4102},
      {734, false, false, false, 734, 0x4402}, {707, true, true, false, 401, 0xAA01},
      {705, true, false, true, 736, 0x408900},
  };
  int row = 0;
  for (const Case& c : cases) {
    row += 10;
    CHECK_OR(box_with_view(120, 80) == kEdited, row);
    const int r = with_steps(gbox_properties_dialog, kEdited, {[&c](int t) {
                               choose_radio(t, kAlign, c.align);
                               qe_set_switch(t, 401, c.same_scale);
                               qe_set_switch(t, 787, c.centred);
                               qe_set_switch(t, 736, c.work_area);
                               send({c.event, -3});
                             }});
    CHECK_OR(r == 1, row + 1);
    CHECK_OR(uint32_t(view_of(kEdited)[0]) == c.flags, row + 2);
  }

  // Content kind 0 removes the vector object and the elements.
  CHECK_OR(new_box(120, 80) == kEdited, 200);
  {
    std::vector<uint8_t> obj = empty_vector_object(120, 80);
    qe__rs_change(editor().work);
    CHECK_OR(qe_set_data(editor().tree, kEdited, 6, obj.data(), long(obj.size())) >= 0, 201);
  }
  CHECK_OR(with_steps(gbox_properties_dialog, kEdited, {[](int t) {
                        qe_set_pos(t, 826, 0);
                        send({826, -3});
                      }}) == 1, 202);
  CHECK_OR(data_of(kEdited, 6).empty(), 203);

  // 552 with the pool choice cancelled: off again, no bitmap.
  CHECK_OR(new_box(120, 80) == kEdited, 210);
  bool still_on = true;
  CHECK_OR(with_steps(gbox_properties_dialog, kEdited,
                      {[](int t) {
                         qe_set_switch(t, 552, 1);
                         send({552, -2});
                       },
                       [&still_on](int t) {
                         still_on = qe_get_switch(t, 552) == 1;
                         send({-3});
                       }}) == 1, 211);
  CHECK_OR(!still_on && !(get(kEdited).attr & 0x102010), 212);

  // 432 gives the horizontal bar and takes the bars out of automatic.
  CHECK_OR(new_box(120, 80) == kEdited, 220);
  CHECK_OR(with_steps(gbox_properties_dialog, kEdited, {[](int t) {
                        qe_set_switch(t, 432, 1);
                        send({432, -3});
                      }}) == 1, 221);
  CHECK_OR((get(kEdited).elements & ~0x10) == 0xE00 && (get(kEdited).attr & 0x80), 222);

  // The caption radio survives OK.
  CHECK_OR(new_box(120, 80) == kEdited, 230);
  CHECK_OR(with_steps(gbox_properties_dialog, kEdited, {[](int t) {
                        choose_radio(t, {154, 185, 549}, 185);
                        send({185, -3});
                      }}) == 1, 231);
  CHECK_OR((get(kEdited).attr & 0x3) == 0x2, 232);

  // Radio button behaviour: stored and shown again.
  CHECK_OR(new_box(120, 80) == kEdited, 240);
  CHECK_OR(with_steps(gbox_properties_dialog, kEdited, {[](int t) {
                        choose_radio(t, {918, 946, 947, 950}, 950);
                        send({950, -3});
                      }}) == 1, 241);
  CHECK_OR((get(kEdited).handle & 0x1900) == 0x1800, 242);
  bool radio = false;
  CHECK_OR(with_steps(gbox_properties_dialog, kEdited, {[&radio](int t) {
                        radio = qe_get_switch(t, 950) == 1;
                        send({-2});
                      }}) == 0, 243);
  CHECK_OR(radio, 244);

  // Cancel after a change puts the object back.
  CHECK_OR(new_box(120, 80) == kEdited, 250);
  const Object before = get(kEdited);
  CHECK_OR(with_steps(gbox_properties_dialog, kEdited, {[](int t) {
                        qe_set_switch(t, 432, 1);
                        send({432, -2});
                      }}) == 0, 251);
  const Object after = get(kEdited);
  CHECK_OR(after.elements == before.elements && after.attr == before.attr, 252);
  qe_deinit_appl();
  return 0;
}

// A click on the element-link list as the list reports it: column, icon and line.
void click_link(int column, int icon, int line, bool twice) {
  Qe_event ev;
  std::memset(&ev, 0xff, sizeof ev);
  ev.object = 792, ev.flags = 0;
  ev.cursor_x1 = column, ev.cursor_x2 = icon, ev.cursor_y1 = line;
  ev.doubleclick = twice ? 1 : 0;
  ev.from = qe_getpid();
  qe_send_task_event_ext(qe_getpid(), &ev);
}

// Element links on a project: the delete icon unlinks an entry, Cancel puts
// the object's actions back, OK keeps the change.
QE_CHILD(gbox_links_driver) {
  if (!start_driver("gbox_links_driver")) return 100;
  if (!open_editor("Plant")) return 101;
  CHECK_OR(qe_define_callback(1, 255, 255, QE_TIMER_MSG, run_step, 0, nullptr, 0) >= 0, 102);
  const int tree = editor().tree;
  editor().opt.has_hmi = true;
  qe::hmied::HmiEditorState& s = qe::hmied::hmi_editor();
  s.forms = editor().designer_forms;
  s.resource = editor().work;
  const std::string path = qe::test::fixture("editors/shared/fixtures/Plant.xml");
  s.path.assign(path.begin(), path.end());
  qe::hmied::hmi_editor_replace_project(nullptr);
  hmi_project* p = qe::hmied::hmi_editor_project();
  CHECK_OR(p, 103);
  CHECK_OR(new_box(120, 80) == kEdited, 104);
  data_node* a = qe::hmied::hmi_bind_variable(p, s.resource, tree, kEdited, nullptr, "Plant.Pump", "VISIBILITY");
  CHECK_OR(a, 105);
  qe::hmied::hmi_set_object_action(a, 4, 0x10000, "VISIBILITY", nullptr, 0, 0, nullptr);
  auto linked = [&] {
    const data_node* v = XML_FindVariable(qe::hmied::hmi_editor_project(), s.resource, tree, kEdited, "VISIBILITY");
    return v && v->name && std::string(v->name) == "Plant.Pump";
  };
  CHECK_OR(linked(), 106);
  // The box has no named elements: VISIBILITY is line 0, DISABLED line 1.
  for (int end : {-2, -3}) {
    bool gone = false;
    const int r = with_steps(gbox_properties_dialog, kEdited,
                             {[](int t) {
                                qe_set_pos(t, 169, 4);
                                send({169});
                              },
                              [](int) { click_link(2, 1, 0, false); },
                              [&gone, &linked, end](int) {
                                gone = !linked();
                                send({end});
                              }});
    CHECK_OR(r == (end == -3 ? 1 : 0), end == -3 ? 10 : 1);
    CHECK_OR(gone, end == -3 ? 11 : 2);
    CHECK_OR(linked() == (end == -2), end == -3 ? 12 : 3);
  }
  qe_deinit_appl();
  return 0;
}

int new_bitmap(uint32_t attr, int8_t zx, int8_t zy, uint32_t handle) {
  qe__rs_change(editor().work);
  {
    QuietErrors quiet;  // the first time there is none
    qe_obj_delete(editor().tree, kEdited);
  }
  if (insert(33, kEdited) != kEdited) return -1;
  Object o = get(kEdited);
  o.x = 10, o.y = 10, o.width = 60, o.height = 40;
  o.attr = attr, o.handle = handle;
  reinterpret_cast<int8_t*>(&o.v_pos)[2] = zx;
  reinterpret_cast<int8_t*>(&o.v_pos)[3] = zy;
  put(kEdited, o);
  return kEdited;
}

int8_t zoom_x(const Object& o) { return reinterpret_cast<const int8_t*>(&o.v_pos)[2]; }
int8_t zoom_y(const Object& o) { return reinterpret_cast<const int8_t*>(&o.v_pos)[3]; }

std::string text_of(int tree, int object) {
  char b[256] = {};
  qe_get_textA(tree, object, b, -1);
  return b;
}

QE_CHILD(bitmap_driver) {
  const std::string dir = last_arg(argc, argv);
  if (!start_driver("bitmap_driver")) return 100;
  if (!open_editor("bitmaps")) return 101;
  CHECK_OR(qe_define_callback(1, 255, 255, QE_TIMER_MSG, run_step, 0, nullptr, 0) >= 0, 102);
  // A zoom slider: the label shows the factor, the byte keeps it signed.
  struct Case {
    int position;
    const char* label;
    int8_t stored;
  } const cases[] = {{-1, "1/2", -2}, {0, "1", 1}, {2, "3", 3}};
  int row = 0;
  for (const Case& c : cases) {
    row += 10;
    CHECK_OR(new_bitmap(0, 1, 1, 0) == kEdited, row);
    std::string label;
    CHECK_OR(with_steps(treeed_bitmap_dialog, kEdited,
                        {[&c](int t) {
                           choose_radio(t, kScaling, 720);
                           qe_set_pos(t, 721, c.position + 7);
                           send({720, 721});
                         },
                         [&label](int t) {
                           label = text_of(t, 88);
                           send({-3});
                         }}) == 1, row + 1);
    CHECK_OR(label == c.label, row + 2);
    CHECK_OR(zoom_x(get(kEdited)) == c.stored && (get(kEdited).design == 6), row + 3);
  }

  // Unscaled after factors 3 and 4 with the grid on: both 1, the grid off and not selectable.
  CHECK_OR(new_bitmap(0x400, 3, 4, 0) == kEdited, 100);
  bool grid_selectable = true, grid_on = true;
  CHECK_OR(with_steps(treeed_bitmap_dialog, kEdited,
                      {[](int t) {
                         choose_radio(t, kScaling, 717);
                         send({717});
                       },
                       [&](int t) {
                         grid_selectable = (qe_get_handling(t, 479) & 0x1) != 0;
                         grid_on = qe_get_switch(t, 479) == 1;
                         send({-3});
                       }}) == 1, 101);
  const Object unscaled = get(kEdited);
  CHECK_OR(!grid_selectable && !grid_on, 102);
  CHECK_OR(zoom_x(unscaled) == 1 && zoom_y(unscaled) == 1 && !(unscaled.attr & 0x400), 103);

  // Cancel right after opening leaves the undo history alone.
  CHECK_OR(new_bitmap(0, 2, 2, 0) == kEdited, 110);
  const int depth = undo_depth();
  const Object before = get(kEdited);
  CHECK_OR(with_steps(treeed_bitmap_dialog, kEdited, {[](int) { send({-2}); }}) == 0, 111);
  CHECK_OR(undo_depth() == depth, 112);
  const Object untouched = get(kEdited);
  CHECK_OR(std::memcmp(&before, &untouched, sizeof before) == 0, 113);

  // A handling switch turned off: OK clears the bit.
  CHECK_OR(new_bitmap(0, 1, 1, 0x1 | 0x8) == kEdited, 120);
  CHECK_OR(with_steps(treeed_bitmap_dialog, kEdited, {[](int t) {
                        qe_set_switch(t, 207, 0);
                        send({207, -3});
                      }}) == 1, 121);
  CHECK_OR((get(kEdited).handle & 0x9) == 0x8, 122);

  // The pool chosen, then cancelled: back to the file shown before. A picture
  // set from a file's bytes keeps no name in the server, so the file comes
  // from the selector, as a user picks it.
  const std::string logo = qe::test::fixture("tools/formc/fixtures/logo.bmp");
  qe::test::PathFront front(dir + "/bin");
  const std::string display = getenv("QEDISPLAY") ? getenv("QEDISPLAY") : "";
  CHECK_OR(qe::test::install_selector(dir + "/bin", display, dir, logo, "picture_selector"), 130);
  CHECK_OR(new_bitmap(0, 1, 1, 0) == kEdited, 131);
  int source = -1;
  std::string shown;
  auto file_shown = [] {
    const std::string name = text_of(dialog_controls().tree, 561);
    return name.size() >= 8 && name.compare(name.size() - 8, 8, "logo.bmp") == 0;
  };
  // The selector drops the events queued behind it: the pool follows once the file is shown.
  CHECK_OR(with_steps(treeed_bitmap_dialog, kEdited,
                      {[](int t) {
                         qe_set_pos(t, 486, 2);
                         send({486});
                       },
                       when(file_shown,
                            [](int t) {
                              qe_set_pos(t, 486, 1);
                              send({486, -2});
                            }),
                       [&](int t) {
                         source = qe_get_pos(t, 486);
                         shown = text_of(t, 561);
                         send({-2});
                       }}) == 0, 132);
  CHECK_OR(source == 2 && shown.size() >= 8 && shown.compare(shown.size() - 8, 8, "logo.bmp") == 0, 133);
  qe_deinit_appl();
  return 0;
}

int new_icon(int number, uint32_t attr, int16_t text) {
  qe__rs_change(editor().work);
  {
    QuietErrors quiet;  // the first time there is none
    qe_obj_delete(editor().tree, number);
  }
  if (insert(20, number) != number) return -1;
  Object o = get(number);
  o.x = 10, o.y = 10 + number, o.width = 40, o.height = 40;
  o.attr = attr, o.text = text;
  o.v_pos = 0;
  put(number, o);
  return number;
}

QE_CHILD(icon_driver) {
  const std::string dir = last_arg(argc, argv);
  if (!start_driver("icon_driver")) return 100;
  if (!open_editor("icons")) return 101;
  CHECK_OR(qe_define_callback(1, 255, 255, QE_TIMER_MSG, run_step, 0, nullptr, 0) >= 0, 102);
  // Factor bytes of 0 open as 1; a text colour above 149 is stored as -1.
  CHECK_OR(new_icon(kEdited, 0, -1) == kEdited, 1);
  int fx = -1, fy = -1;
  CHECK_OR(with_steps(treeed_icon_dialog, kEdited, {[&](int t) {
                        fx = qe_get_pos(t, 314);
                        fy = qe_get_pos(t, 323);
                        dialog_controls().colour[int(Swatch::kText)] = 200;
                        send({9000, -3});
                      }}) == 1, 2);
  CHECK_OR(fx == 0 && fy == 0, 3);
  const Object o = get(kEdited);
  CHECK_OR(o.font_fcolor == 255, 4);
  CHECK_OR(reinterpret_cast<const int8_t*>(&o.v_pos)[2] == 1 && reinterpret_cast<const int8_t*>(&o.v_pos)[3] == 1, 5);

  // With the text from the pool, OK rewrites the entry: a second object using it shows it.
  qe__rs_change(editor().work);
  const int entry = qe_pool_addA(QE_TEXT_POOL, "Old", 0);
  CHECK_OR(entry >= 0 && text_of(QE_TEXT_POOL, entry) == "Old", 10);
  CHECK_OR(new_icon(kEdited, 0, -1) == kEdited && new_icon(kEdited + 1, 0, -1) == kEdited + 1, 11);
  {
    qe__rs_change(editor().work);
    qe_set_text_from(editor().tree, kEdited, editor().work, QE_TEXT_POOL, entry);
    qe_set_text_from(editor().tree, kEdited + 1, editor().work, QE_TEXT_POOL, entry);
  }
  for (int n : {kEdited, kEdited + 1}) {
    Object t = get(n);
    t.attr |= 0x200000, t.text = int16_t(entry);
    put(n, t);
  }
  CHECK_OR(with_steps(treeed_icon_dialog, kEdited, {[](int t) {
                        qe_set_text_unformatedW(t, 467, u"New", -1);
                        send({-3});
                      }}) == 1, 13);
  qe__rs_change(editor().work);
  CHECK_OR(text_of(QE_TEXT_POOL, entry) == "New", 15);
  // The second object still takes its text from the entry.
  CHECK_OR((get(kEdited + 1).attr & 0x200000) && get(kEdited + 1).text == entry, 16);

  // A ".ico" and a ".qvo" file from the selector each become the icon.
  qe::test::PathFront front(dir + "/bin");
  const std::string display = getenv("QEDISPLAY") ? getenv("QEDISPLAY") : "";
  std::vector<uint8_t> qvo = empty_vector_object(32, 32);
  add_colour_record(qvo, 4);
  CHECK_OR(qe::test::write_file(dir + "/pic.qvo", std::vector<unsigned char>(qvo.begin(), qvo.end())), 20);
  int row = 20;
  for (const std::string& file : {qe::test::fixture("library/fixtures/tiny.ico"), dir + "/pic.qvo"}) {
    row += 10;
    CHECK_OR(qe::test::install_selector(dir + "/bin", display, dir, file, "picture_selector"), row);
    CHECK_OR(new_icon(kEdited, 0, -1) == kEdited, row + 1);
    // A new icon object shows the empty icon: the file's picture replaces it.
    auto picture = [] {
      const int copy = qe_rs_name();
      qe__rs_change(editor().work);
      long size = 0;
      void* got = qe_get_image(editor().tree, kEdited, &size);
      std::vector<uint8_t> bytes;
      if (got && size > 0) bytes.assign(static_cast<uint8_t*>(got), static_cast<uint8_t*>(got) + size);
      qe_free(got);
      qe__rs_change(copy);
      return bytes;
    };
    const std::vector<uint8_t> empty = picture();
    auto picture_set = [&picture, &empty] {
      const std::vector<uint8_t> now = picture();
      return !now.empty() && now != empty;
    };
    // The selector drops the events queued behind it: OK follows once the picture is there.
    CHECK_OR(with_steps(treeed_icon_dialog, kEdited,
                        {[](int) { send({217}); }, when(picture_set, [](int) { send({-3}); })}) == 1, row + 3);
    CHECK_OR(picture_set(), row + 4);
  }
  qe_deinit_appl();
  return 0;
}

// The file manager's selector: answers the path it was given.
QE_CHILD(picture_selector) {
  const int32_t slot = qe::test::selector_slot(argc, argv);
  if (!start_driver("VarnokMan")) return 40;
  qe::test::answer_selector(slot, std::getenv("QE_TEST_ANSWER"), -1);
  qe_deinit_appl();
  return 0;
}

class PictureDialogs : public ::testing::TestWithParam<const char*> {
 protected:
  qe::test::TempDir dir_;
};

TEST_P(PictureDialogs, DriverHolds) {
  // The exit code names the step that failed.
  EXPECT_EQ(run_on_memory_display(GetParam(), {dir_.path()}), 0) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureDialogs,
                         ::testing::Values("gbox_vector_driver", "gbox_controls_driver", "gbox_links_driver",
                                           "bitmap_driver", "icon_driver"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
