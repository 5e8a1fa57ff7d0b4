// The designer's languages on a real server on the memory display: the list
// file where the designer looks for it, labels from the designer's form, the
// language lines, the language dialog and the language-change callback.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editors/resed/languages.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/window_list.h"
#include "library/Sarvint9.h"
#include "library/objects/choices.h"
#include "library/resources/languages.h"
#include "tests/editors/resed/designer_client.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

namespace {

namespace fs = std::filesystem;
using qe::resed::designer;
using qe::resed::language_table;

// The text controls of a language line, written out as documented.
const std::u16string kTagStart{0xFFFF, u'2', u'?', u'w'};
const std::u16string kTagEnd{0xFFFF, u'h', u'/', u'/'};

std::string utf16le(const std::u16string& text) {
  std::string out = "\xFF\xFE";
  for (char16_t c : text) out += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return out;
}

class DesignerLanguages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    client().start("langs");
    if (::testing::Test::HasFatalFailure()) return;
    designer().form_rsc = qe_rs_loadA(QE_BINARY_DIR "/RSC/QeResEd");
    ASSERT_GE(designer().form_rsc, 0);
    qe__rs_change(designer().form_rsc);
  }
  static void TearDownTestSuite() { client().stop(); }

  void SetUp() override {
    designer().install_dir = client().dir().file("install");
    fs::remove_all(rsc_dir());
    fs::create_directories(rsc_dir());
  }

  static std::string rsc_dir() { return client().dir().file("install") + "/RSC"; }
  static void put(const std::string& relative, const std::string& bytes) {
    const fs::path path = rsc_dir() + "/" + relative;
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(qe::test::write_file(path.string(), bytes)) << relative;
  }
  // The directory of the task's language, where the list is looked for first.
  static std::string language_dir() {
    const char* dir = qe_get_lang_dir(qe_get_language(-1));
    return dir ? dir : "";
  }
  static std::vector<std::string> codes() {
    std::vector<std::string> out;
    for (const qe::resed::LanguageEntry& e : language_table()) out.push_back(e.code);
    return out;
  }

  static qe::test::DesignerClient& client() {
    static qe::test::DesignerClient c;
    return c;
  }
};

TEST_F(DesignerLanguages, ListComesFromTheFileFound) {
  ASSERT_FALSE(language_dir().empty());
  const std::string own = language_dir() + "/lang_dir.txt";
  // Without a file: one entry per language directory, named by it.
  const std::vector<std::string> directories = [] {
    std::vector<std::string> out;
    for (int id = 0; id <= 65534; ++id)
      if (const char* d = qe_get_lang_dir(id)) out.push_back(d);
    return out;
  }();
  const struct {
    const char* what;
    std::function<void()> files;
    std::vector<std::string> expected;
  } cases[] = {
      {"the installation's list", [] { put("lang_dir.txt", "de Deutsch\nen English"); }, {"de", "en"}},
      {"the language's own list first",
       [&] {
         put("lang_dir.txt", "de Deutsch");
         put(own, utf16le(u"fr Fran\u00E7ais"));
       },
       {"fr"}},
      {"a language directory without a list",
       [&] {
         fs::create_directories(rsc_dir() + "/" + language_dir());
         put("lang_dir.txt", "it Italiano");
       },
       {"it"}},
      {"no list at all", [] {}, directories},
      {"a directory named like the list", [] { fs::create_directories(rsc_dir() + "/lang_dir.txt"); }, directories},
      {"a list of only a mark", [] { put("lang_dir.txt", "\xFF\xFE"); }, {}},
      {"a list of odd length", [] { put("lang_dir.txt", utf16le(u"de Deutsch\r\n") + "x"); }, {"de"}},
      {"a list of unknown codes", [] { put("lang_dir.txt", "xx y\nq z\n\n"); }, {}},
  };
  for (const auto& c : cases) {
    SetUp();
    c.files();
    EXPECT_EQ(qe::resed::language_list_load(), int(c.expected.size())) << c.what;
    EXPECT_EQ(codes(), c.expected) << c.what;
    // Whatever the list, the labels are the form's.
    EXPECT_EQ(qe::resed::labels_load(), 0) << c.what;
    EXPECT_EQ(qe::resed::label_text(10), u"Windows") << c.what;
  }
  // Without a file a language is named by its directory.
  SetUp();
  ASSERT_GT(qe::resed::language_list_load(), 0);
  EXPECT_EQ(language_table().front().readable, u"de");
  EXPECT_EQ(language_table().front().id, 0);
}

TEST_F(DesignerLanguages, LabelsAreTheFormsTexts) {
  ASSERT_EQ(qe::resed::labels_load(), 0);
  const struct {
    int label;
    const char16_t* text;
  } cases[] = {
      {0, u"Information"}, {1, u"Format"},        {2, u"Language"},       {3, u"Objects"},
      {4, u"Pools"},       {5, u"Texts"},         {6, u"Icons"},          {7, u"Bitmaps"},
      {8, u"Fonts"},       {9, u"Vector objects"}, {10, u"Windows"},      {11, u"Dialogs"},
      {12, u"(none)"},     {13, u""},             {29, u""},              {30, u"Page"},
      {31, u"Edition"},    {32, u"Copy"},         {33, u"Cut"},           {34, u"Paste"},
      {35, u"New variable..."}, {36, u"Delete"},  {37, u"Edit..."},       {38, u""},
      {-1, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(qe::resed::label_text(c.label), c.text) << c.label;
}

TEST_F(DesignerLanguages, LinesShowTagAndNameOfListedLanguages) {
  put("lang_dir.txt", utf16le(u"de Deutsch\r\ncht Chinesisch (traditionell)\r\nCZ Tschechisch\r\n"));
  ASSERT_EQ(qe::resed::language_list_load(), 3);
  const struct {
    int id;
    const char* directory;  // null: no line
    std::u16string line;
  } cases[] = {
      {0, "de", kTagStart + u"DE" + kTagEnd + u" Deutsch"},
      {6, "cht", kTagStart + u"ZH" + kTagEnd + u" Chinesisch (traditionell)"},
      {1, nullptr, u""},     // en is not listed
      {12, nullptr, u""},    // its directory is cs, listed as CZ
      {9999, nullptr, u""},  // no such language
  };
  for (const auto& c : cases) {
    std::u16string line = u"old";
    const char* directory = qe::resed::language_label(c.id, &line);
    EXPECT_STREQ(directory, c.directory) << c.id;
    EXPECT_EQ(line, c.line) << c.id;
  }

  const struct {
    std::u16string text;
    const char* code;  // null: none
  } back[] = {
      {kTagStart + u"ZH" + kTagEnd + u" Chinesisch (traditionell)", "cht"},
      {u"  Tschechisch", "CZ"},
      {kTagStart + u"DE" + kTagEnd + u" Dutch", nullptr},
      {u"", nullptr},
  };
  for (const auto& b : back) {
    std::string code = "old";
    EXPECT_EQ(qe::resed::language_code_of(b.text, &code), b.code ? 1 : 0) << b.code;
    if (b.code) EXPECT_EQ(code, b.code);
  }

  std::u16string name;
  EXPECT_EQ(qe::resed::language_find("DE", &name), 0);
  EXPECT_EQ(name, u"Deutsch");
  EXPECT_EQ(qe::resed::language_find("cz", nullptr), 12);
  EXPECT_EQ(qe::resed::language_find("fr", &name), -1);
  EXPECT_EQ(qe::resed::language_find(nullptr, &name), -1);
}

TEST_F(DesignerLanguages, DialogSwitchesTheEditedResource) {
  put("lang_dir.txt", "de Deutsch\nen English\ncht Chinesisch\n");
  ASSERT_EQ(qe::resed::language_list_load(), 3);
  qe::resed::Designer& d = designer();
  const int edited = qe_rs_creatA("langs_edited");
  ASSERT_GE(edited, 0);
  ASSERT_GE(qe_obj_insert(-1, 13, 0, -1, 0, -1, -1), 0);
  qe__rs_change(edited);
  qe_change_language(1);
  qe__rs_change(d.form_rsc);
  d.edited_rsc = edited;
  const struct {
    const char* what;
    int preselected;  // the designer's language of the resource
    int answer;
    int result;
    int language;  // of the resource afterwards
  } cases[] = {
      {"OK takes the entry shown", 0, -3, 1, 0},
      {"CANCEL keeps the language", 6, -2, 0, 0},
      {"closing keeps the language", 6, -8, 0, 0},
      {"OK on another entry", 6, -3, 1, 6},
  };
  for (const auto& c : cases) {
    d.rsc_language = c.preselected;
    d.rsc_modified = false;
    qe_send_task_event(qe_getpid(), c.answer);
    EXPECT_EQ(qe::resed::language_choose(), c.result) << c.what;
    EXPECT_EQ(qe_get_language(edited), c.language) << c.what;
    EXPECT_EQ(d.rsc_modified, c.result == 1) << c.what;
    EXPECT_EQ(d.rsc_language, c.result == 1 ? c.language : c.preselected) << c.what;
    EXPECT_EQ(qe_rs_name(), d.form_rsc) << c.what;

    // The selector holds the languages by name with their ids.
    qe::resed::CurrentRsc form(d.form_rsc);
    qe_wchar** lines = nullptr;
    int32_t* values = nullptr;
    int count = 0, position = -1;
    ASSERT_GE(qe_get_para_objW(qe::resed::kLanguageTree, qe::resed::kLanguageSelector, &lines, &values, &count,
                               &position), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(position, c.preselected == 0 ? 1 : 0) << c.what;
    EXPECT_EQ(std::u16string(lines[0]), kTagStart + u"ZH" + kTagEnd + u" Chinesisch");
    EXPECT_EQ((std::vector<int32_t>(values, values + 3)), (std::vector<int32_t>{6, 0, 1}));
    qe_free_list(lines, count);
    qe_free(values);
  }
  d.edited_rsc = -1;
  qe_rs_free(edited);
}

TEST_F(DesignerLanguages, InformationShowsTheResourcesLanguage) {
  qe::resed::Designer& d = designer();
  qe_change_typ(qe::resed::kMainTree, 57, 6);
  const int edited = qe_rs_creatA("langs_info");
  ASSERT_GE(edited, 0);
  ASSERT_GE(qe_obj_insert(-1, 13, 0, -1, 0, -1, -1), 0);
  qe__rs_change(edited);
  qe_change_language(6);
  qe__rs_change(d.form_rsc);
  d.edited_rsc = edited;
  d.edited_rsc_name = "langs_info";
  d.show_info = true;
  const auto language_line = [] {
    for (const std::u16string& l : qe::resed::tree_list_lines())
      if (const size_t at = l.find(u"Language: "); at != std::u16string::npos) return l.substr(at + 10);
    return std::u16string(u"no line");
  };
  const struct {
    const char* list;
    std::u16string shown;
  } cases[] = {
      {"cht Chinesisch (Taiwan)\n", kTagStart + u"ZH" + kTagEnd + u" Chinesisch (Taiwan)"},
      {"de Deutsch\n", u"(none)"},
  };
  for (const auto& c : cases) {
    put("lang_dir.txt", c.list);
    ASSERT_EQ(qe::resed::labels_load(), 0);
    ASSERT_EQ(qe::resed::tree_list_build(1, 0), 0);
    EXPECT_EQ(language_line(), c.shown) << c.list;
  }
  d.edited_rsc = -1;
  d.edited_rsc_name.clear();
  qe_rs_free(edited);
}

TEST_F(DesignerLanguages, LanguageChangeReloadsLabelsAndList) {
  const int before = qe_get_language(-1);
  ASSERT_EQ(before, 1) << "the tests' server speaks English";
  put("lang_dir.txt", "en English\nde German");
  put("de/lang_dir.txt", "en Englisch\nde Deutsch\nfr Franz\xF6sisch");
  ASSERT_EQ(qe::resed::labels_load(), 0);
  ASSERT_EQ(language_table().size(), 2u);
  // The task is told only of a language other than its own, recorded here.
  qe_set_language(-1, before, 5);
  // As the designer starts: the display's language change reaches the callback.
  qe::resed::language_change_follow();
  const auto switch_to = [](int language, const char16_t* label) {
    qe_set_language(-1, language, 2);
    return qe::test::poll_for([&] {
      qe_check_event();
      return qe::resed::label_text(2) == label;
    });
  };
  ASSERT_TRUE(switch_to(0, u"Sprache"));
  EXPECT_EQ(qe::resed::label_text(8), u"Schriften");
  EXPECT_EQ(codes(), (std::vector<std::string>{"en", "de", "fr"}));
  ASSERT_TRUE(switch_to(before, u"Language"));
  EXPECT_EQ(codes(), (std::vector<std::string>{"en", "de"}));
}

TEST_F(DesignerLanguages, LanguageResourceIsLoadedOnce) {
  designer().install_dir = QE_BINARY_DIR;
  const int current = qe_rs_name();
  const int rsc = qe::resed::language_form_load();
  ASSERT_GE(rsc, 0);
  EXPECT_EQ(qe_rs_name(), current);
  EXPECT_EQ(qe::resed::language_form_load(), rsc);
  EXPECT_EQ(qe::resed::language_rsc(), rsc);
  qe::resed::CurrentRsc language(rsc);
  qe_wchar text[64] = {};
  qe_get_textW(QE_TEXT_POOL, 57, text, -1);
  EXPECT_EQ(std::u16string(text), u"Unicode");
}

}  // namespace
