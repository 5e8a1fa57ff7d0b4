// The form compiler as a program: fixture descriptions compile, read back
// through the library's object queries with the described values in each of
// their languages, describe themselves (-d) into descriptions that compile to
// the same bytes, and compile twice to the same bytes; the header has the
// resource header's format; a faulty description writes nothing; and the
// demonstration panel made from its form looks as it did before.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/events/events.h"
#include "library/images/bitmap.h"
#include "library/vectors/graphic.h"
#include "library/objects/dialogs.h"
#include "library/objects/choices.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tools/formc/form_parse.h"
#include "tools/formc/utf.h"

namespace fs = std::filesystem;
using namespace qe::test;
using qe::formc::Form;

namespace {

constexpr int kCompileMs = 60000;

std::string formc() { return QE_BINARY_DIR "/bin/qe_formc"; }
std::string fixture_form(const std::string& name) { return fixture("tools/formc/fixtures/" + name + ".form"); }

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Captured compile(const std::string& form, const std::string& dir) {
  return run_capture({formc(), form, dir, "-h", dir + "/include"}, {}, kCompileMs);
}

// Every file below `dir` by its relative path, with its bytes.
using Files = std::map<std::string, std::string>;
Files tree_of(const std::string& dir) {
  Files out;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dir, ec))
    if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = read_all(e.path().string());
  return out;
}

// The files that are not in both or differ; empty when the trees are equal.
std::string differing(const Files& a, const Files& b) {
  std::string out;
  for (const auto& [name, bytes] : a)
    if (!b.count(name) || b.at(name) != bytes) out += name + " ";
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) out += name + " ";
  return out;
}

const char* const kFixtures[] = {"all_types", "pools", "names", "messages", "images", "register_pages"};

TEST(FormCompiler, TheSameDescriptionGivesTheSameBytes) {
  for (const char* name : kFixtures) {
    TempDir a, b;
    ASSERT_EQ(compile(fixture_form(name), a.path()).exit_code, 0) << name;
    ASSERT_EQ(compile(fixture_form(name), b.path()).exit_code, 0) << name;
    const auto first = tree_of(a.path()), second = tree_of(b.path());
    EXPECT_GE(first.size(), 5u) << name;  // .rsc, .txt, .def, .hin and the header
    EXPECT_EQ(differing(first, second), "") << name;
    // The boxes of the text files carry no time of the compile.
    std::u16string txt;
    const std::string bytes = first.at(std::string(name) + ".txt");
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) txt += char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
    EXPECT_NE(txt.find(u"Date:    1970/01/01  00:00"), std::u16string::npos) << name;
  }
}

TEST(FormCompiler, ADescriptionOfTheResourceCompilesToTheSameBytes) {
  for (const char* name : kFixtures) {
    TempDir first, described, second;
    ASSERT_EQ(compile(fixture_form(name), first.path()).exit_code, 0) << name;
    const Captured d = run_capture({formc(), "-d", first.file(std::string(name) + ".rsc"), "-f", described.path()}, {},
                                   kCompileMs);
    ASSERT_EQ(d.exit_code, 0) << d.output;
    const std::string form = described.file(std::string(name) + ".form");
    ASSERT_TRUE(write_file(form, d.output));
    const Captured again = compile(form, second.path());
    ASSERT_EQ(again.exit_code, 0) << again.output << "\n" << d.output;
    EXPECT_EQ(differing(tree_of(first.path()), tree_of(second.path())), "") << name << ":\n" << d.output;
  }
}

TEST(FormCompiler, PoolImagesAreStoredAndDescribedAsTheirFiles) {
  TempDir out, described;
  ASSERT_EQ(compile(fixture_form("images"), out.path()).exit_code, 0);
  const Captured d = run_capture({formc(), "-d", out.file("images.rsc"), "-f", described.path()}, {}, kCompileMs);
  ASSERT_EQ(d.exit_code, 0) << d.output;
  EXPECT_NE(d.output.find("pool icon 2 ICON_PUMP \"images.icon2.ico\""), std::string::npos) << d.output;
  EXPECT_EQ(read_all(described.file("images.icon2.ico")), read_all(fixture("tools/formc/fixtures/pump.ico")));
  EXPECT_EQ(read_all(described.file("images.bitmap1.bmp")), read_all(fixture("tools/formc/fixtures/logo.bmp")));
  // A blank icon has no file.
  EXPECT_FALSE(fs::exists(described.file("images.icon0.ico")));
}

TEST(FormCompiler, TheHeaderHasTheResourceHeadersFormat) {
  TempDir dir;
  ASSERT_EQ(compile(fixture_form("names"), dir.path()).exit_code, 0);
  EXPECT_EQ(read_all(dir.file("include/names.h")), read_all(fixture("tools/formc/expected/names.h")));
}

// ---- Reading a compiled fixture back through the library ----

struct ReadBack {
  const char* fixture;
  const char* language;
  size_t index;  // of the language in the form
};

class FormReadBack : public ::testing::TestWithParam<ReadBack> {};

std::u16string text_of(int tree, int object, int type) {
  std::vector<qe_wchar> b(size_t(qe_sizeof_data() > 0 ? qe_sizeof_data() : 4096), 0);
  const bool caption = type == 13 || type == 6 || type == 21 || type == 32;
  if ((caption ? qe_get_captionW(tree, type == 13 ? -1 : object, b.data()) : qe_get_textW(tree, object, b.data(), -1)) < 0)
    return u"<none>";
  return b.data();
}

std::u16string help_of(int tree, int object) {
  std::vector<qe_wchar> b(size_t(qe_sizeof_data() > 0 ? qe_sizeof_data() : 4096), 0);
  if (qe_get_obj_helpW(tree, object, b.data()) < 0) return u"<none>";
  return b.data();
}

// The described fields, as bytes of the description the server gives back.
void expect_fields(const qe::Object& d, const std::vector<qe::formc::Field>& fields, const std::string& what) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&d);
  for (const auto& f : fields) {
    if (f.offset >= 48 && f.offset < 64) continue;  // value bytes: their meaning is the type's
    for (int i = 0; i < std::min(f.size, 4); ++i)
      EXPECT_EQ(bytes[f.offset + i], uint8_t(uint64_t(f.values[0]) >> (8 * i))) << what << " byte " << f.offset + i;
  }
}

TEST_P(FormReadBack, ObjectsShowWhatTheDescriptionSays) {
  const ReadBack p = GetParam();
  const auto parsed = qe::formc::parse_form_file(fixture_form(p.fixture));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  const Form& form = parsed.form;
  TempDir dir;
  ASSERT_EQ(compile(fixture_form(p.fixture), dir.path()).exit_code, 0);

  unsetenv("DISPLAY");
  ServerGuard server(unique_display("formc"), {std::string("-l=") + p.language});
  AreaView view;
  ASSERT_TRUE(view.open(server.display()));
  setenv("QEDISPLAY", server.display().c_str(), 1);
  ASSERT_GE(connect_as("formc_readback"), 1);
  ASSERT_GE(qe_rs_loadA(dir.file(form.resource + ".rsc").c_str()), 0);
  auto text = [&](const qe::formc::Texts& t) { return qe::formc::utf16(t.by_language.at(p.index)); };

  for (const auto& w : form.windows) {
    qe::Object d{};
    ASSERT_GE(qe_get_obj_desc(w.number, -1, &d), 0) << "window " << w.number;
    EXPECT_EQ(d.structur == -1 ? 0 : d.structur, w.kind);
    if (w.box) {
      EXPECT_EQ((std::vector<int>{d.x, d.y, d.width, d.height}),
                (std::vector<int>{w.box->x, w.box->top, w.box->width, w.box->height}));
    }
    expect_fields(d, w.fields, "window " + std::to_string(w.number));
    if (w.text.set) {
      EXPECT_EQ(text_of(w.number, -1, 13), text(w.text)) << "window " << w.number;
    }
    if (w.help.set) {
      EXPECT_EQ(help_of(w.number, -1), text(w.help)) << "window " << w.number;
    }
    if (w.dialogue.set) {
      // The message box's text, symbol, colour and buttons as a client reads them.
      int symbol = 0, b[3] = {0, 0, 0}, color = 0;
      qe_wchar* shown = qe_get_dialog_info(-1, w.number, &symbol, &b[0], &b[1], &b[2], &color);
      ASSERT_NE(shown, nullptr) << "window " << w.number;
      EXPECT_EQ(std::u16string(shown), text(w.dialogue)) << "window " << w.number;
      qe_free(shown);
      EXPECT_EQ(int8_t(symbol), d.position);
      EXPECT_EQ(uint8_t(color), d.color);
      for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(b[i], i < w.objects.size() ? w.objects[i].type : -1) << "window " << w.number << " button " << i;
    }
    for (const auto& o : w.objects) {
      const std::string what = "object " + std::to_string(o.number);
      ASSERT_GE(qe_get_obj_desc(w.number, o.number, &d), 0) << what;
      EXPECT_EQ(d.typ, o.type) << what;
      if (o.box && o.type != 15 && o.type != 16) {
        EXPECT_EQ((std::vector<int>{d.x, -d.y - d.height, d.width, d.height}),
                  (std::vector<int>{o.box->x, o.box->top, o.box->width, o.box->height})) << what;
      }
      expect_fields(d, o.fields, what);
      if (o.parent >= 0) {
        EXPECT_EQ((std::vector<int>{d.refer_to_obj, d.refer_to_nr}), (std::vector<int>{o.parent, o.page})) << what;
      }
      if (o.text.set) {
        EXPECT_EQ(text_of(w.number, o.number, o.type), text(o.text)) << what;
      }
      if (o.help.set) {
        EXPECT_EQ(help_of(w.number, o.number), text(o.help)) << what;
      }
      if (o.value.set) {
        std::vector<qe_wchar> v(4096, 0), t(4096, 0), c(4096, 0);
        ASSERT_GE(qe_get_etextW(w.number, o.number, v.data(), t.data(), c.data()), 0) << what;
        EXPECT_EQ(std::u16string(v.data()), text(o.value)) << what;
        if (o.templ) {
          EXPECT_EQ(std::u16string(t.data()), qe::formc::utf16(*o.templ)) << what;
        }
        if (o.classes) {
          EXPECT_EQ(std::u16string(c.data()), qe::formc::utf16(*o.classes)) << what;
        }
      }
    }
  }
  // Pool texts and font names, in the order of their ids.
  for (int pool : {qe::formc::kTextPool, qe::formc::kFontPool}) {
    int count = 0;
    qe_wchar** list = qe_get_textlistW(pool == qe::formc::kTextPool ? -1023 : -975, -1, &count);
    std::vector<std::u16string> got;
    for (int i = 0; i < count; ++i) got.emplace_back(list[i]);
    qe_free_list(list, count);
    std::vector<std::u16string> want;
    for (const auto& e : form.pools)
      if (e.pool == pool) want.push_back(text(e.text));
    EXPECT_EQ(got, want) << "pool " << pool;
  }
  // Icon pool images come back as the files' bytes (bitmaps only from the
  // file: see the description test).
  for (const auto& e : form.pools) {
    if (e.file.empty() || e.pool != qe::formc::kIconPool) continue;
    const std::string want = read_all(e.file);
    std::string got(want.size(), '\0');
    EXPECT_EQ(qe_get_icon(e.pool, e.id, got.data()), 0) << e.file;
    EXPECT_EQ(got, want) << e.file;
  }
  qe_deinit_appl();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FormReadBack,
                         ::testing::Values(ReadBack{"all_types", "en", 0}, ReadBack{"all_types", "de", 1},
                                           ReadBack{"pools", "en", 0}, ReadBack{"pools", "fr", 1},
                                           ReadBack{"messages", "en", 0}, ReadBack{"messages", "de", 1},
                                           ReadBack{"images", "en", 0}, ReadBack{"register_pages", "en", 0}),
                         [](const auto& info) { return std::string(info.param.fixture) + "_" + info.param.language; });

// ---- A message dialogue shown by a client ----

// Shows message argv[1] of the resource argv[0]; ends with -answer.
QE_CHILD(message_client) {
  unsetenv("DISPLAY");
  if (connect_as("formc_message") < 1) return 40;
  if (qe_rs_loadA(argv[0]) < 0) return 41;
  const int answer = qe_dialogW(-1, std::atoi(argv[1]), u"plan.txt");
  qe_deinit_appl();
  return -answer;
}

// The number of windows on the screen.
int windows_shown() {
  std::vector<uint8_t> records(100 * 44);
  return qe_get_window_stack(records.data(), 100, 0);
}

TEST(FormCompiler, AClientShowsACompiledMessageAndAKeyAnswersIt) {
  TempDir dir;
  ASSERT_EQ(compile(fixture_form("messages"), dir.path()).exit_code, 0);
  unsetenv("DISPLAY");
  ServerGuard server(unique_display("formc_msg"));
  AreaView view;
  ASSERT_TRUE(view.open(server.display()));
  setenv("QEDISPLAY", server.display().c_str(), 1);
  ASSERT_GE(connect_as("formc_user"), 1);
  struct Case {
    const char* what;
    int tree;
    int key;
    int exit;  // -answer
  } cases[] = {
      {"n is No", 3, 'n', 6},
      {"Escape cancels where there is Cancel", 3, 27, 2},
      {"j is Yes", 3, 'j', 5},
      {"Escape is OK where OK stands alone", 7, 27, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = windows_shown();
    const pid_t client = spawn_child("message_client", {dir.file("messages.rsc"), std::to_string(c.tree)});
    ASSERT_GT(client, 0);
    // The key goes in once the box stands (seconds at most: a safety net).
    int now = before;
    for (int k = 0; k < 600 && (now = windows_shown()) <= before; ++k) usleep(50000);
    ASSERT_GT(now, before);
    Qe_event e;
    std::memset(&e, 0xff, sizeof e);
    e.object = QE_KEY;
    e.button = c.key;
    e.flags = 0;
    e.from = qe_getpid();
    EXPECT_GE(qe_send_task_event_ext(client, &e), 0);
    EXPECT_EQ(exit_code(wait_child(client, 30000)), c.exit);
  }
  qe_deinit_appl();
}

// ---- Faulty descriptions ----

struct Fault {
  const char* what;
  std::string text;
  std::string message;  // after "<file>:"
};

TEST(FormCompiler, AFaultyDescriptionWritesNothing) {
  const std::string head = "resource pools\nlanguages en fr\n";
  const Fault faults[] = {
      {"duplicate number", head + "window 0 {\n  object 1 text\n  object 1 text\n}\n",
       "5:10: object 1 defined twice (first at 4:3)"},
      {"child of a missing parent", head + "window 0 {\n  object 1 text {\n    parent 4 page 1\n  }\n}\n",
       "5:12: object 1 lies on register 4, which window 0 does not have"},
      {"unknown type", head + "window 0 {\n  object 1 dial\n}\n", "4:12: unknown object type 'dial'"},
      {"unknown key", head + "window 0 {\n  size 3 4\n}\n", "4:3: unknown key 'size' in a window"},
      {"text too long for its field",
       head + "window 0 {\n  object 1 edit {\n    template \"__\"\n    value \"abc\"\n  }\n}\n",
       "4:3: the value of object 1 (en, 3 characters) does not fit its field of 2 places"},
      {"icon file missing", head + "pool icon 1 \"nowhere.ico\"\n", "3:13: icon file 'nowhere.ico' cannot be read"},
      {"icon file not an image", head + "pool icon 1 \"../not_an_icon.ico\"\n",
       "3:13: icon file '../not_an_icon.ico' is not an icon"},
      {"drawing that is an icon", head + "pool vector 1 \"../not_an_icon.ico\"\n",
       "3:15: vector file '../not_an_icon.ico' is not a vector object"},
      {"truncated file", head + "window 0 {\n  object 1 text {\n", "5:1: the file ends inside the block opened at 4:17 (a '}' is missing)"},
      {"invalid UTF-8", head + "pool text 1 \"\xFF\"\n", "3:14: invalid UTF-8"},
      {"what the server cannot store yet",
       head + "pool text 1 \"a\"\nwindow 0 {\n  object 1 text {\n    text-pool 1\n  }\n}\n",
       "5:3: the server cannot yet give an object a text or image from a pool"},
  };
  TempDir dir;
  const std::string out = dir.file("rsc");
  ASSERT_EQ(compile(fixture_form("pools"), out).exit_code, 0);
  const auto before = tree_of(out);
  for (const Fault& f : faults) {
    TempDir scratch;
    const std::string form = scratch.file("faulty.form");
    ASSERT_TRUE(write_file(form, f.text));
    // The form names files relative to its own folder: the fixtures' one.
    const std::string placed = scratch.path() + "/fixtures/faulty.form";
    fs::create_directories(scratch.path() + "/fixtures");
    fs::copy_file(fixture("tools/formc/fixtures/not_an_icon.ico"), scratch.path() + "/not_an_icon.ico");
    fs::rename(form, placed);
    const Captured c = compile(placed, out);
    EXPECT_EQ(c.exit_code, 1) << f.what;
    EXPECT_EQ(c.output, placed + ":" + f.message + "\n") << f.what;
    EXPECT_EQ(differing(tree_of(out), before), "") << f.what;
  }
}

// ---- Drawings ----

// A small drawing: a filled rectangle in a 40 x 20 box.
std::string small_drawing() {
  vector_element elements[2] = {{QE_GPOS, 0, 0, 0, 2, 2}, {QE_GFRECT, 9, 2, 0, 30, 10}};
  element_list list{};
  list.count = 2;
  list.elements = elements;
  vector_object o{};
  o.version = 2;
  o.header_size = QE_VO_HEADER_SIZE;
  o.box_width = 40;
  o.box_height = 20;
  o.list_count = 1;
  o.lists = &list;
  std::string bytes(size_t(qe_vector_object_saveW(nullptr, &o, 0)), '\0');
  qe_vector_object_saveW(bytes.data(), &o, QE_VO_SAVE_MEMORY);
  return bytes;
}

// A drawing the build writes elsewhere is found through -I and goes into the
// graphic object, which shows its box whole, and into the vector pool entry;
// -d writes both back.
TEST(FormCompiler, DrawingsFromASearchFolderGoIntoTheirObjectAndPool) {
  TempDir dir;
  fs::create_directories(dir.file("form"));
  fs::create_directories(dir.file("drawings"));
  const std::string drawing = small_drawing();
  ASSERT_TRUE(write_file(dir.file("drawings/dial.qvo"), drawing));
  const std::string form = dir.file("form/drawings.form");
  ASSERT_TRUE(write_file(form, "resource drawings\npool vector 3 VEC_DIAL \"dial.qvo\"\n"
                               "window 0 {\n  box 0 0 200 100\n  object 1 DIAL graphic {\n    box 10 10 80 40\n"
                               "    vector \"dial.qvo\"\n  }\n}\n"));
  const Captured missing = compile(form, dir.file("rsc"));
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.output, form + ":2:24: vector file 'dial.qvo' cannot be read\n");
  const Captured c = run_capture({formc(), form, dir.file("rsc"), "-I", dir.file("nowhere"), "-I", dir.file("drawings")},
                                 {}, kCompileMs);
  ASSERT_EQ(c.exit_code, 0) << c.output;

  // Described, the drawings come back as files the description names, and
  // the description compiles to the same resource.
  const Captured described = run_capture({formc(), "-d", dir.file("rsc/drawings.rsc"), "-f", dir.file("described")},
                                         {}, kCompileMs);
  const std::string& text = described.output;
  ASSERT_EQ(described.exit_code, 0) << text;
  EXPECT_NE(text.find("pool vector 3 VEC_DIAL \"drawings.vector3.qvo\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    vector \"drawings.object0_1.qvo\"\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("attr"), std::string::npos) << text;
  for (const char* f : {"drawings.vector3.qvo", "drawings.object0_1.qvo"})
    EXPECT_TRUE(fs::exists(dir.file(std::string("described/") + f))) << f;
  ASSERT_TRUE(write_file(dir.file("described/drawings.form"), text));
  ASSERT_EQ(compile(dir.file("described/drawings.form"), dir.file("again")).exit_code, 0);
  EXPECT_EQ(read_all(dir.file("again/drawings.rsc")), read_all(dir.file("rsc/drawings.rsc")));

  unsetenv("DISPLAY");
  ServerGuard server(unique_display("formc"));
  AreaView view;
  ASSERT_TRUE(view.open(server.display()));
  setenv("QEDISPLAY", server.display().c_str(), 1);
  ASSERT_GE(connect_as("formc_drawings"), 1);
  ASSERT_GE(qe_rs_loadA(dir.file("rsc/drawings.rsc").c_str()), 0);
  int type = 0, whole[4] = {}, shown[4] = {};
  ASSERT_GE(qe_get_g_view(0, 1, &type, &whole[0], &whole[1], &whole[2], &whole[3], &shown[0], &shown[1], &shown[2],
                          &shown[3]),
            0);
  EXPECT_EQ(type & 0xffff, 0x8801);
  EXPECT_EQ((std::vector<int>(whole, whole + 4)), (std::vector<int>{0, 0, 40, 20}));
  qe::Object d{};
  ASSERT_GE(qe_get_obj_desc(0, 1, &d), 0);
  EXPECT_TRUE(d.attr & 0x800);
  for (const auto& [tree, object] : {std::pair{0, 1}, std::pair{-7, 3}}) {
    long size = 0;
    void* image = tree < 0 ? qe_get_image(tree, object, &size) : qe_get_data(tree, object, 6, nullptr, &size);
    ASSERT_NE(image, nullptr) << tree;
    vector_object* got = qe_vector_object_structur_get(image, size);
    ASSERT_NE(got, nullptr) << tree;
    EXPECT_EQ(got->box_width, 40) << tree;
    ASSERT_EQ(got->list_count, 1) << tree;
    ASSERT_EQ(got->lists[0].count, 2) << tree;
    EXPECT_EQ(got->lists[0].elements[1].code, QE_GFRECT) << tree;
    EXPECT_EQ(got->lists[0].elements[1].p1, 9) << tree;
    qe_vector_object_free(got);
    qe_free(image);
  }
  qe_deinit_appl();
  // Programs the next tests start find no display of this one.
  unsetenv("QEDISPLAY");
}

// ---- The demonstration panel ----

struct Image {
  image_buffer image{};
  bool ok = false;
  explicit Image(const std::string& path) {
    const std::string bytes = read_all(path);
    ok = !bytes.empty() && qe_read_png(bytes.data(), long(bytes.size()), &image) == 1 && image.bit_count >= 24;
  }
  ~Image() { qe_read_png(nullptr, 0, &image); }
};

TEST(FormCompiler, TheDemoPanelFromItsFormLooksAsBefore) {
  TempDir dir;
  const std::string picture = dir.file("panel.png");
  const Captured run = run_capture({QE_BINARY_DIR "/bin/qe_demo", "-once", "-picture=" + picture}, {}, kCompileMs);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  Image got(picture), want(fixture("tools/formc/expected/demo_panel.png"));
  ASSERT_TRUE(got.ok && want.ok);
  ASSERT_EQ(got.image.width, want.image.width);
  ASSERT_EQ(got.image.height, want.image.height);
  int differing = 0;
  const size_t bytes = size_t(got.image.width) * size_t(got.image.bit_count / 8);
  for (int y = 0; y < got.image.height; ++y)
    if (std::memcmp(got.image.rows[y], want.image.rows[y], bytes) != 0) ++differing;
  EXPECT_EQ(differing, 0) << "rows that differ from the picture made by the panel's former writer";
}

}  // namespace
