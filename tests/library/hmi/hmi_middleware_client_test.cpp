// A Gamma read the runtime of our own refuses, shown in the error window of a
// real server (display in memory): the runtime's own number without the
// offset and its own text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/core/modules.h"
#include "library/hmi/hmi.h"
#include "library/hmi/hmi_internal.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "tests/library/hmi/hmi_fixture.h"
#include "tests/library/hmi/stub_runtimes.h"
#include "tests/server/server_support.h"

namespace qe::test {
namespace {

constexpr int32_t kErrorWindow = 2, kErrorNumber = 39;

QE_CHILD(gamma_read_shown) {
  Checks c;
  c.expect(connect_as("gamma_window") >= 1, "connected");
  c.expect(hmi_init_gui_variables() == 0, "GUI variables");
  // A project of the session, loaded first as QeVisu loads it.
  Project project = read_project_text(project_xml(""), "GammaPlant.xml");
  hmi::runtime().current_project = project.get();
  hmi_add_project_resource("GammaPlant", -1);
  c.expect(HMI_AttachGamma(nullptr, 0, 0) == 0, "attach");
  data_node broken = record("Broken", HMI_CLASS_GAMMA);
  c.expect(HMI_VariableOpen(&broken) == 0, "open");
  c.expect(queue_error_window_ok(), "OK queued");
  hmi_value v{};
  c.expect(hmi_variable_get_value(&broken, &v) == HMI_GAMMA_ERROR_BASE + 5, "refused read");
  c.expect(error_window_report() == "HMI_Error: Broken, stub error 5\n", "shown: " + error_window_report());
  const int own = hmi_project_resource_by_name("QeHMI");
  const int before = qe_rs_name();
  char number[64] = {};
  if (own >= 0 && qe__rs_change(own) >= 0) qe_get_textA(kErrorWindow, kErrorNumber, number, -1);
  qe__rs_change(before);
  c.expect(std::string(number) == "5", std::string("number ") + number);
  hmi_free_project_resources();
  hmi::runtime().current_project = nullptr;
  qe_deinit_appl();
  qe_set_displayname("");
  qe_free_shared_memory("GUI_Variables");
  return c.failures;
}

TEST(HmiMiddlewareShown, RefusedReadInTheErrorWindow) {
  const std::string display = unique_display("hmim");
  ServerGuard server(display, std::vector<std::string>{});
  AreaView area;
  ASSERT_TRUE(area.open(display));
  setenv("QEDISPLAY", display.c_str(), 1);
  std::string calls;
  EXPECT_EQ(run_with_runtime("gamma_read_shown", QE_STUB_DIR "/gamma", {}, &calls), 0) << calls;
  unsetenv("QEDISPLAY");
}

}  // namespace
}  // namespace qe::test
