// The language popup on a real server (display in memory): the choice a
// queued event makes switches the server, the project's texts, the button and
// the remembered language; the popup's copies are gone afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/connection/error_report.h"
#include "library/core/heap.h"
#include "library/events/events.h"
#include "library/hmi/hmi.h"
#include "library/hmi/hmi_internal.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/languages.h"
#include "library/resources/resources.h"
#include "tests/library/hmi/languages_fixture.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"

namespace qe::test {
namespace {

// The server's refusals of the library's requests, in order.
std::vector<qe_error_record>& refusals() {
  static std::vector<qe_error_record> v;
  return v;
}
int note_refusal(qe_error_record* r) {
  refusals().push_back(*r);
  return 0;
}

class HmiLanguagePopup : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = unique_display("hmil");
    server_ = std::make_unique<ServerGuard>(display_, std::vector<std::string>{});
    ASSERT_TRUE(area_.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(connect_as("hmilanguages"), 1);
    qe_error_action(QE_ERROR_CALLBACK, note_refusal);
    refusals().clear();
    rsc_ = qe_rs_loadA(QE_BINARY_DIR "/RSC/tests/hmi_languages_client_test/HmiLanguages");
    ASSERT_GE(rsc_, 0);
    ASSERT_TRUE(write_language_plant(dir_, QE_BINARY_DIR "/RSC/tests/hmi_languages_client_test"));
    project_.reset(XML_ReadFileA(dir_.file("HmiLanguages.xml").c_str()));
    ASSERT_NE(project_, nullptr);
    ASSERT_EQ(hmi_init_gui_variables(), 0);
    HMI_InitLocalVariables(project_.get(), 1);
    hmi::runtime().current_project = project_.get();
    hmi_add_project_resource("HmiLanguages", rsc_);
    hmi_store_project_tables(rsc_);
    ASSERT_EQ(HMI_OpenWindow(kLanguageMain, 0), 1);
  }
  void TearDown() override {
    int32_t n = 0;
    while (hmi_window_stack(&n), n > 0) hmi_pop_window();
    hmi_free_project_resources();
    hmi::runtime().current_project = nullptr;
    hmi::language_tables().directory[0] = 0;
    if (project_) {
      char name[256];
      hmi_local_table_name(project_.get(), name, sizeof name);
      hmi::local_table().detach();
      project_.reset();
      qe_deinit_appl();
      qe_set_displayname("");
      qe_free_shared_memory(name);
    } else {
      qe_deinit_appl();
      qe_set_displayname("");
    }
    qe_free_shared_memory("GUI_Variables");
    server_.reset();
    unsetenv("QEDISPLAY");
  }
  // An event of this task's own, read after those before it.
  static int queue(int32_t tree, int32_t object) {
    Qe_event ev{};
    ev.tree = tree;
    ev.object = object;
    ev.from = getpid();
    return qe_send_task_event_ext(getpid(), &ev);
  }
  static std::string text(int32_t tree, int32_t object) {
    char t[2000] = {};
    qe_get_textA(tree, object, t, -1);
    return t;
  }
  static std::string remembered() {
    data_node r{};
    r.name = const_cast<char*>("System.Localized.Language");
    char t[1000] = {};
    hmi_system_value(&r, t, nullptr);
    return t;
  }
  // The objects of the runtime's popup window (its own resource current meanwhile).
  static std::vector<qe::Object> popup_objects() {
    const int own = hmi_project_resource_by_name("QeHMI");
    const int before = qe_rs_name();
    std::vector<qe::Object> out;
    if (own < 0 || qe__rs_change(own) < 0) return out;
    int count = 0;
    auto* objects = static_cast<qe::Object*>(qe_get_obj_desc_in(kPopup, &count));
    for (int i = 0; objects && i < count; ++i) out.push_back(objects[i]);
    if (objects) qe_free(objects);
    qe__rs_change(before);
    return out;
  }
  // The language as the enumeration knows it.
  hmi_language language(const char* code) {
    int32_t n = 0;
    hmi_language* found = HMI_EnumLanguages(project_->file_name, &n, qe_get_lang_id(code));
    hmi_language copy{};
    if (found && n == 1) copy = found[0];
    copy.flag_icon = nullptr;
    hmi::free_languages(found, n);
    return copy;
  }

  TempDir dir_;
  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  AreaView area_;
  int rsc_ = -1;
  Project project_;
};

TEST_F(HmiLanguagePopup, ChoosingALanguageSwitchesEverything) {
  const int german = qe_get_lang_id("de"), english = qe_get_lang_id("en");
  const hmi_language de = language("de");
  ASSERT_STREQ(de.name, "German");
  hmi_apply_language(&de);
  ASSERT_EQ(qe_get_language(-1), german);
  ASSERT_EQ(text(kLanguageMain, kTankText), "Beh\xC3\xA4lter");
  EXPECT_STREQ(hmi_month_names()[2], "M\xC3\xA4rz");
  // The window's date in the new language's names and format.
  EXPECT_EQ(text(kLanguageMain, kDateText), "Montag, M\xC3\xA4rz 3, 2025");

  // English sorts first: the template button is English's.
  ASSERT_GE(queue(kPopup, kPopupTemplate), 0);
  EXPECT_EQ(HMI_SelectLanguage(rsc_, kLanguageMain, kLanguageButton), german);
  EXPECT_EQ(qe_get_language(-1), english);
  EXPECT_EQ(qe_get_language(rsc_), english);
  EXPECT_EQ(text(kLanguageMain, kTankText), "Tank");
  EXPECT_EQ(text(kLanguageMain, kLanguageButton), "English");
  EXPECT_STREQ(hmi_month_names()[2], "March");
  EXPECT_EQ(text(kLanguageMain, kDateText), "Monday, March 3, 2025");
  EXPECT_EQ(remembered(), "en");

  // The popup had a row per language right below the button; its copies are gone.
  std::vector<qe::Object> popup = popup_objects();
  ASSERT_EQ(popup.size(), 2u);
  EXPECT_EQ(popup[1].name, kPopupTemplate);
  EXPECT_EQ(popup[0].height, 2 * popup[1].height);
  qe::Object main{}, button{};
  qe_get_obj_desc(kLanguageMain, -1, &main);
  qe_get_obj_desc(kLanguageMain, kLanguageButton, &button);
  EXPECT_EQ(popup[0].x, main.x + button.x);
  EXPECT_EQ(popup[0].y + popup[0].height, main.y + main.height + button.y);  // y counts from the bottom
  // Every request the popup made was one the server takes.
  for (const qe_error_record& r : refusals()) ADD_FAILURE() << "request " << r.command << " refused: " << r.error;

  // The current language again, with the window at the screen's right edge:
  // nothing is applied, and the popup moved left to stay on the screen.
  int sw = 0, sh = 0;
  qe_get_screen_size(&sw, &sh);
  qe_change_obj_size(kLanguageMain, -1, sw - 100, main.y, -1, -1, 0);
  hmi::language_tables().directory[0] = 0;
  ASSERT_GE(queue(kPopup, kPopupTemplate), 0);
  EXPECT_EQ(HMI_SelectLanguage(rsc_, kLanguageMain, kLanguageButton), english);
  EXPECT_EQ(remembered(), "");
  popup = popup_objects();
  ASSERT_EQ(popup.size(), 2u);
  qe_get_obj_desc(kLanguageMain, -1, &main);
  EXPECT_LT(popup[0].x, main.x + button.x);
  EXPECT_GE(popup[0].x, 0);
  EXPECT_LE(popup[0].x + popup[0].width, sw);
  EXPECT_GE(popup[0].y, 0);
  EXPECT_LE(popup[0].y + popup[0].height, sh);
  EXPECT_TRUE(refusals().empty());
}

}  // namespace
}  // namespace qe::test
