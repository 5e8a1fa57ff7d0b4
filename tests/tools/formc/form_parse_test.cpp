// Reading form descriptions: every fault is reported at its line and column
// with what was expected, and the texts of a form land in its languages.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/fixtures.h"
#include "editors/shared/resource_header.h"
#include "tools/formc/form_parse.h"

namespace {

using qe::formc::parse_form;

// The fixtures folder, so that relative file names resolve as in a real form.
std::string fixture_form() { return qe::test::fixture("tools/formc/fixtures/case.form"); }

const char* const kHead = "resource pools\nlanguages en de\n";

struct BadCase {
  const char* what;
  std::string text;
  std::string message;  // after "<file>:"
};

std::vector<BadCase> bad_cases() {
  const std::string h = kHead;  // two lines
  return {
      {"duplicate object number",
       h + "window 0 {\n  object 7 text\n  object 8 text\n  object 7 button\n}\n",
       "6:10: object 7 defined twice (first at 4:3)"},
      {"duplicate window number", h + "window 2 {\n}\nwindow 2 {\n}\n", "5:8: window 2 defined twice (first at 3:1)"},
      {"duplicate pool id", h + "pool text 4 \"a\"\npool text 4 \"b\"\n",
       "4:11: pool text entry 4 defined twice (first at 3:1)"},
      {"duplicate name", h + "window 0 MAIN {\n  object 1 MAIN text\n}\n", "4:12: name MAIN used twice (first at 3:10)"},
      {"child of a missing register",
       h + "window 0 {\n  object 1 text {\n    parent 9 page 1\n  }\n}\n",
       "5:12: object 1 lies on register 9, which window 0 does not have"},
      {"parent that is no register",
       h + "window 0 {\n  object 9 text\n  object 1 text {\n    parent 9 page 1\n  }\n}\n",
       "6:12: object 9 is no register"},
      {"unknown type", h + "window 0 {\n  object 1 NAME knob\n}\n", "4:17: unknown object type 'knob'"},
      {"unknown key in an object", h + "window 0 {\n  object 1 text {\n    colour 3\n  }\n}\n",
       "5:5: unknown key 'colour' in an object"},
      {"unknown key at the top", h + "form 0 {\n}\n", "3:1: unknown key 'form' (resource, edition, languages, pool, window or message)"},
      {"unknown language of a text", h + "window 0 {\n  text en \"a\" fr \"b\"\n}\n",
       "4:15: 'fr' is not a language of the form"},
      {"value longer than its template",
       h + "window 0 {\n  object 1 edit {\n    template \"___\"\n    value de \"12,5\"\n  }\n}\n",
       "4:3: the value of object 1 (de, 4 characters) does not fit its field of 3 places"},
      {"value longer than the default template",
       h + "window 0 {\n  object 1 edit {\n    value \"0123456789abcdef\"\n  }\n}\n",
       "4:3: the value of object 1 (en, 16 characters) does not fit its field of 15 places"},
      {"pool name longer than its field", h + "pool text 0 TXT_A_NAME_OF_24_LETTERS_ \"x\"\n",
       "3:13: the name TXT_A_NAME_OF_24_LETTERS_ does not fit its field (23 characters)"},
      {"icon file missing", h + "pool icon 0 ICON_A \"missing.ico\"\n", "3:20: icon file 'missing.ico' cannot be read"},
      {"icon file not an icon", h + "window 0 {\n  object 1 icon {\n    icon \"not_an_icon.ico\"\n  }\n}\n",
       "5:10: icon file 'not_an_icon.ico' is not an icon"},
      {"bitmap that is an icon", h + "pool bitmap 0 \"pump.ico\"\n", "3:15: bitmap file 'pump.ico' is not a BMP image"},
      {"drawing that is a bitmap", h + "pool vector 0 \"logo.bmp\"\n", "3:15: vector file 'logo.bmp' is not a vector object"},
      {"drawing on an object that shows none", h + "window 0 {\n  object 1 text {\n    vector \"logo.bmp\"\n  }\n}\n",
       "5:5: only a graphic object shows a vector object"},
      {"drawing file missing", h + "window 0 {\n  object 1 graphic {\n    vector \"face.qvo\"\n  }\n}\n",
       "5:12: vector file 'face.qvo' cannot be read"},
      {"file ends inside a block", h + "window 0 {\n  object 1 text {\n    text \"a\"\n  }\n",
       "7:1: the file ends inside the block opened at 3:10 (a '}' is missing)"},
      {"file ends inside a string", h + "window 0 {\n  text \"unfinished", "4:8: the string is not closed on its line"},
      {"invalid UTF-8", h + "window 0 {\n  text \"caf\xC3\x28\"\n}\n", "4:12: invalid UTF-8"},
      {"overlong UTF-8", h + "pool text 1 \"\xC0\xAF\"\n", "3:14: invalid UTF-8"},
      {"standard button with another number", h + "window 0 {\n  object 5 ok\n}\n",
       "4:10: a ok button's number is -3"},
      {"help on a window", h + "window 0 {\n  help \"a\"\n}\n", "4:3: a window takes no help text; give it to an object"},
      {"stray closing brace", h + "}\n", "3:1: '}' closes no block"},
      {"no resource", "languages en\n", "1:1: the description names no resource (resource <name>)"},
      {"message on a window's number", h + "window 4 {\n}\nmessage 4 {\n  buttons ok\n  text \"a\"\n}\n",
       "5:9: window 4 defined twice (first at 3:1)"},
      {"unknown button word", h + "message 1 {\n  buttons ok later\n  text \"a\"\n}\n",
       "4:14: unknown button 'later' (ok, cancel, continue, yes or no)"},
      {"four buttons", h + "message 1 {\n  buttons yes no ok cancel\n  text \"a\"\n}\n",
       "4:21: a message has one to three buttons"},
      {"a button twice", h + "message 1 {\n  buttons ok ok\n  text \"a\"\n}\n", "4:14: button ok given twice"},
      {"message without buttons", h + "message 1 {\n  text \"a\"\n}\n",
       "3:1: a message names its buttons (buttons ok cancel ...)"},
      {"message without text", h + "message 1 {\n  buttons ok\n}\n", "3:1: a message needs its text"},
      {"text that starts another section", h + "message 1 {\n  buttons ok\n  text en \"a\" de \"see #2\"\n}\n",
       "5:18: a dialogue text cannot hold '#' before a digit (it would start a section)"},
      {"symbol out of range", h + "message 1 {\n  buttons ok\n  text \"a\"\n  symbol 40\n}\n",
       "6:10: a symbol is a number from -1 to 39"},
      {"standard button twice in one window", h + "window 0 {\n  object -3 ok\n  object -3 ok\n}\n",
       "5:10: object -3 defined twice (first at 4:3)"},
  };
}

TEST(FormParse, EachFaultIsReportedAtItsPlace) {
  for (const BadCase& c : bad_cases()) {
    const auto r = parse_form(fixture_form(), c.text);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.error, fixture_form() + ":" + c.message) << c.what;
  }
}

TEST(FormParse, ALanguageLeftOutShowsTheMainLanguagesText) {
  const auto r = parse_form(fixture_form(), std::string(kHead) +
                                                "pool text 0 \"both\"\n"
                                                "window 3 W {\n  text de \"nur deutsch\" en \"english\"\n"
                                                "  object 1 text {\n    text en \"only english\"\n  }\n}\n");
  ASSERT_TRUE(r.ok) << r.error;
  const auto& pool = r.form.pools.at(0).text.by_language;
  EXPECT_EQ(pool, (std::vector<std::string>{"both", "both"}));
  EXPECT_EQ(r.form.windows.at(0).text.by_language, (std::vector<std::string>{"english", "nur deutsch"}));
  EXPECT_EQ(r.form.windows.at(0).objects.at(0).text.by_language,
            (std::vector<std::string>{"only english", "only english"}));
}

TEST(FormParse, FieldsTakeWordsAndNumbers) {
  const auto r = parse_form(fixture_form(), std::string(kHead) +
                                                "window 0 {\n  object 1 button {\n    handle selectable exit 0x100\n"
                                                "    font 14 arial bold\n    box 1 2 3 4\n  }\n}\n");
  ASSERT_TRUE(r.ok) << r.error;
  const auto& o = r.form.windows.at(0).objects.at(0);
  ASSERT_EQ(o.fields.size(), 3u);
  EXPECT_EQ(o.fields[0].offset, 4);
  EXPECT_EQ(o.fields[0].values.at(0), 0x109);
  EXPECT_EQ(o.fields[1].values.at(0), 14);  // the font's height
  EXPECT_EQ(o.fields[2].values.at(0), 18);  // Arial (16) in bold (2)
  ASSERT_TRUE(o.box.has_value());
  EXPECT_EQ(o.box->top, 2);
}

// A file not beside the form is looked for in the search folders in their
// order; one beside the form is taken from there.
TEST(FormParse, FilesTheFormDoesNotHoldComeFromTheSearchFolders) {
  qe::test::TempDir first, second;
  std::string header(52, '\0');
  header[0] = 2, header[4] = 52;
  ASSERT_TRUE(qe::test::write_file(second.file("face.qvo"), header));
  ASSERT_TRUE(qe::test::write_file(first.file("pump.ico"), header));
  const std::string text = std::string(kHead) + "pool icon 0 \"pump.ico\"\nwindow 0 {\n  object 1 graphic {\n"
                                                "    vector \"face.qvo\"\n  }\n}\n";
  const auto r = parse_form(fixture_form(), text, {first.path(), second.path()});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.form.windows.at(0).objects.at(0).vector_file, second.file("face.qvo"));
  EXPECT_EQ(r.form.pools.at(0).file, qe::test::fixture("tools/formc/fixtures/pump.ico"));
}

// The names the server makes for entries and objects without one get no define.
TEST(FormHeader, DefaultNamesAreLeftOut) {
  const struct {
    const char* name;
    bool is_default;
  } cases[] = {{"NAME_12", true},      {"TXT_ID_1", true},   {"ICON_ID_7", true}, {"BITMAP_ID_0", true},
               {"FONT_ID_2", true},    {"TXT_ID_12a", false}, {"TXT_OK", false},  {"VECTOR_ID_3", false},
               {"NAME_3 x", true},     {"NAME_", true},       {"name_3", false}};
  for (const auto& c : cases) EXPECT_EQ(qe::rscheader::is_default_define_name(c.name), c.is_default) << c.name;
}

}  // namespace
