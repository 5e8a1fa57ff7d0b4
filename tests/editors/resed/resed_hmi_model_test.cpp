// The designer's HMI model without a server: the project path of a resource,
// the working copy in the user directory, loading, creating and dropping the
// model over small project files written by the test.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "editors/resed/hmi_model.h"
#include "editors/resed/resed_state.h"
#include "editors/shared/hmi/hmi_editor.h"
#include "library/Sarvint9.h"
#include "library/files/dirs.h"
#include "tests/support/fixtures.h"

namespace {

using namespace qe::resed;
using qe::test::read_file;
using qe::test::TempDir;
using qe::test::write_file;

constexpr const char* kProject = R"(<?xml version="1.0" encoding="UTF-8"?>
<Sarvint9:HMI xmlns:Sarvint9="urn:sarvint9:hmi" version="1.000" edition="0">
	<model name="Variables" class="Local">
		<data>
			<memory name="Plant">
				<variable name="Level" type="double" value="1.5" min="0" max="10"/>
				<variable name="Pump" type="uint8" value="0" min="0" max="1"/>
			</memory>
		</data>
	</model>
</Sarvint9:HMI>
)";

constexpr const char* kWithoutModels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Sarvint9:HMI xmlns:Sarvint9="urn:sarvint9:hmi" name="Bare" version="1.000" edition="0">
</Sarvint9:HMI>
)";

bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += static_cast<char>(c);
  return out;
}

class HmiModel : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(dir_.file("user").c_str(), 0700);
    mkdir(dir_.file("install").c_str(), 0700);
    mkdir(dir_.file("res").c_str(), 0700);
    setenv("USER_PATH", dir_.file("user").c_str(), 1);
    char user[QE_USER_PATH_BUFFER + 1] = {};
    ASSERT_GT(qe_get_sarvint9_user_pathA(user), 0);
    user_ = user;
    designer().install_dir = dir_.file("install");
  }
  void TearDown() override {
    hmi_mode_set(0);
    designer().install_dir.clear();
    designer().edited_rsc_name.clear();
    unsetenv("USER_PATH");
  }
  std::string work_copy(const std::string& base) const {
    return user_ + "/TMP/" + std::to_string(getpid()) + "_" + base;
  }

  TempDir dir_;
  std::string user_;
};

TEST_F(HmiModel, ProjectFileOfAResource) {
  const std::string install = dir_.file("install");
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"/p/de/app", "/p/app.xml"},  // language variants share the file
      {"/p/app", "/p/app.xml"},
      {"/p/tools/app", "/p/tools/app.xml"},
      {"C:/p/de/app", "C:/p/app.xml"},
      {"C:/p/tools/app", "C:/p/tools/app.xml"},
      {"demo/app", install + "/RSC/demo/app.xml"},
      {"app", install + "/RSC/app.xml"},
      {"de/app", install + "/RSC/app.xml"},
      {"/de", "/de.xml"},
  };
  for (const Case& c : cases) EXPECT_EQ(hmi_xml_path_of(c.name), c.path) << c.name;
  // A path past the 1,000-byte buffer is none rather than cut short.
  EXPECT_EQ(hmi_xml_path_of("/" + std::string(996, 'a')), "");
  EXPECT_EQ(hmi_xml_path_of("/" + std::string(994, 'a')).size(), 999u);
}

TEST_F(HmiModel, WorkingCopyIsPerProcessInTheUserTmp) {
  EXPECT_FALSE(exists(user_ + "/TMP"));
  EXPECT_EQ(narrow(hmi_work_path("/p/app.xml", 4711)), user_ + "/TMP/4711_app.xml");
  EXPECT_TRUE(exists(user_ + "/TMP"));
  EXPECT_EQ(narrow(hmi_work_path("C:\\p\\app.xml", 4711)), user_ + "/TMP/4711_app.xml");
  EXPECT_EQ(narrow(hmi_work_path("/p/app.xml")), work_copy("app.xml"));
}

TEST_F(HmiModel, UnreachableTmpGivesNoWorkingCopy) {
  // A file where the directory should be: it can be neither made nor entered.
  ASSERT_TRUE(write_file(user_ + "/TMP", std::string("not a directory")));
  EXPECT_EQ(hmi_work_path("/p/app.xml", 4711), u"");

  ASSERT_TRUE(write_file(dir_.file("res/app.xml"), std::string(kProject)));
  EXPECT_EQ(hmi_model_load(dir_.file("res/app")), "");
  // The model stays; only its copy is missing, and no new project replaces it.
  ASSERT_NE(designer().hmi_model, nullptr);
  EXPECT_TRUE(designer().hmi_work_xml.empty());
  designer().edited_rsc_name = dir_.file("res/app");
  EXPECT_EQ(hmi_mode_set(1), 1);
  EXPECT_EQ(designer().hmi_model->model_count, 1);
  EXPECT_EQ(read_file(dir_.file("res/app.xml")).size(), std::string(kProject).size());
}

TEST_F(HmiModel, LoadWritesTheWorkingCopyAndDropRemovesIt) {
  ASSERT_TRUE(write_file(dir_.file("res/app.xml"), std::string(kProject)));
  const auto before = read_file(dir_.file("res/app.xml"));
  const std::string copy = hmi_model_load(dir_.file("res/app"));
  EXPECT_EQ(copy, work_copy("app.xml"));
  hmi_project* p = designer().hmi_model;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->model_count, 1);
  EXPECT_STREQ(p->project_name, "app");  // the file has no name
  EXPECT_STREQ(p->file_name, copy.c_str());
  EXPECT_EQ(narrow(designer().hmi_work_xml), copy);
  EXPECT_EQ(read_file(dir_.file("res/app.xml")), before);
  // The working-copy update of the project services writes this model there.
  EXPECT_EQ(qe::hmied::hmi_editor().project, p);
  EXPECT_EQ(narrow(qe::hmied::hmi_editor().path), copy);

  hmi_project* again = XML_ReadFileA(copy.c_str());
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->model_count, 1);
  EXPECT_EQ(again->models[0].node_count, p->models[0].node_count);
  EXPECT_STREQ(again->project_name, "app");
  XML_FreeStruct(again);

  EXPECT_EQ(hmi_mode_set(0), 0);
  EXPECT_EQ(designer().hmi_model, nullptr);
  EXPECT_TRUE(designer().hmi_work_xml.empty());
  EXPECT_TRUE(designer().hmi_xml_path.empty());
  EXPECT_FALSE(exists(copy));
  EXPECT_EQ(read_file(dir_.file("res/app.xml")), before);
  EXPECT_EQ(qe::hmied::hmi_editor().project, nullptr);
  EXPECT_TRUE(qe::hmied::hmi_editor().path.empty());
}

TEST_F(HmiModel, LongResourceNameGivesAShortProjectName) {
  const std::string base(150, 'n');
  ASSERT_TRUE(write_file(dir_.file("res/" + base + ".xml"), std::string(kProject)));
  ASSERT_NE(hmi_model_load(dir_.file("res/" + base)), "");
  EXPECT_EQ(std::string(designer().hmi_model->project_name), base.substr(0, 99));
}

TEST_F(HmiModel, LoadGivesNoneAndKeepsTheFile) {
  const std::string full(kProject);
  struct Case {
    const char* what;
    std::string name;
    std::string text;  // written to <name>.xml when not empty
  } cases[] = {
      {"no name", "", ""},
      {"a new resource", "new", ""},
      {"no project file", dir_.file("res/none"), ""},
      {"truncated", dir_.file("res/cut"), full.substr(0, full.size() / 2)},
      {"not XML", dir_.file("res/junk"), std::string("\x01\xff<<<\"\0", 7)},
      {"no models", dir_.file("res/bare"), kWithoutModels},
  };
  for (const Case& c : cases) {
    // A model loaded before goes, with its copy.
    ASSERT_TRUE(write_file(dir_.file("res/app.xml"), full));
    const std::string before = hmi_model_load(dir_.file("res/app"));
    ASSERT_NE(before, "");
    if (!c.text.empty()) {
      ASSERT_TRUE(write_file(c.name + ".xml", c.text));
    }
    EXPECT_EQ(hmi_model_load(c.name), "") << c.what;
    EXPECT_EQ(designer().hmi_model, nullptr) << c.what;
    EXPECT_FALSE(exists(before)) << c.what;
    if (!c.text.empty()) {
      const auto kept = read_file(c.name + ".xml");
      EXPECT_EQ(std::string(kept.begin(), kept.end()), c.text) << c.what;
    }
  }
}

TEST_F(HmiModel, CreateWritesTheProjectOfASavedResourceOnly) {
  hmi_project* p = hmi_model_create(dir_.file("res/app"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(designer().hmi_model, p);
  EXPECT_EQ(std::vector<int>({p->cycle, p->delay, p->delay_interval}), std::vector<int>({50, 300, 30}));
  EXPECT_STREQ(p->file_name, dir_.file("res/app.xml").c_str());
  EXPECT_EQ(narrow(designer().hmi_work_xml), work_copy("app.xml"));
  hmi_project* written = XML_ReadFileA(dir_.file("res/app.xml").c_str());
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->model_count, 0);
  XML_FreeStruct(written);

  // Never saved: the path lies in the installation and the first save writes it.
  ASSERT_NE(hmi_model_create("new1"), nullptr);
  EXPECT_STREQ(designer().hmi_model->file_name, dir_.file("install/RSC/new1.xml").c_str());
  EXPECT_FALSE(exists(dir_.file("install/RSC/new1.xml")));

  // Without a resource there is no project to make.
  EXPECT_EQ(hmi_model_create(""), nullptr);
  EXPECT_EQ(designer().hmi_model, nullptr);

  // A file that is there but unreadable is not written over.
  const std::string junk = "<Sarvint9:HMI <<< broken";
  ASSERT_TRUE(write_file(dir_.file("res/junk.xml"), junk));
  ASSERT_NE(hmi_model_create(dir_.file("res/junk")), nullptr);
  const auto kept = read_file(dir_.file("res/junk.xml"));
  EXPECT_EQ(std::string(kept.begin(), kept.end()), junk);
}

TEST_F(HmiModel, ModeOnLoadsOrCreates) {
  Designer& d = designer();
  ASSERT_TRUE(write_file(dir_.file("res/app.xml"), std::string(kProject)));
  d.edited_rsc_name = dir_.file("res/app");
  EXPECT_EQ(hmi_mode_set(-1), 0);
  EXPECT_EQ(d.hmi_model, nullptr);  // off stays off
  EXPECT_EQ(hmi_mode_set(1), 1);
  ASSERT_NE(d.hmi_model, nullptr);
  EXPECT_EQ(d.hmi_xml_path, work_copy("app.xml"));
  hmi_project* loaded = d.hmi_model;
  EXPECT_EQ(hmi_mode_set(-1), 1);
  EXPECT_EQ(d.hmi_model, loaded);

  hmi_mode_set(0);
  d.edited_rsc_name = dir_.file("res/other");
  EXPECT_EQ(hmi_mode_set(1), 1);
  ASSERT_NE(d.hmi_model, nullptr);
  EXPECT_EQ(d.hmi_model->cycle, 50);
  EXPECT_TRUE(exists(dir_.file("res/other.xml")));
  EXPECT_EQ(d.hmi_xml_path, dir_.file("res/other.xml"));
}

}  // namespace
