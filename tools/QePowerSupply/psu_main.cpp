// QePowerSupply: a laboratory power supply drawn by vector objects that follow
// the form's sliders and switches.
#include <cstdio>
#include <cstring>
#include <string>

#include "library/Sarvint9.h"
#include "library/core/entry/entry.h"
#include "library/objects/object_desc.h"
#include "tools/QeClock/position_file.h"
#include "tools/QePowerSupply/psu_model.h"
#include "form_headers/PowerSupply.h"

using namespace qe::psu;

namespace {

// The form must carry the numbers used here.
static_assert(VOLTAGE_DISPLAY == kVoltageDisplay && CURRENT_DISPLAY == kCurrentDisplay && POWER_LAMP == kPowerLamp &&
              OUTPUT_LAMP == kOutputLamp && TASK_ICON == 2);
static_assert(VOLTAGE_SLIDER == kVoltageSlider && CURRENT_SLIDER == kCurrentSlider && POWER_SWITCH == kPowerSwitch &&
              SHOW_CURRENT == kShowCurrent && CLOSE_BUTTON == kCloseButton);

constexpr int kClose = -8;
constexpr int kStepEvents = 0x40000, kHidden = 0x100, kMaximised = 0x40;

std::string psu_cfg_path() {
  char user[4096] = {};
  if (qe_get_sarvint9_user_pathA(user) == -1 || !user[0]) return {};
  return std::string(user) + "/QePowerSupply.cfg";
}

void psu_restore_position() {
  const std::string path = psu_cfg_path();
  std::string text;
  if (path.empty() || !qe::clock::read_settings_text(path, &text)) return;
  qe::Object d{};
  if (qe_get_obj_desc(0, -1, &d) < 0) return;
  d.attr &= ~2u;
  d.x = int32_t(cfg_get_number(text.c_str(), "Left"));
  d.y = int32_t(cfg_get_number(text.c_str(), "Bottom"));
  qe_set_obj_desc(0, -1, &d);
}

void psu_save_position() {
  const std::string path = psu_cfg_path();
  qe::Object d{};
  if (path.empty() || qe_get_obj_desc(0, -1, &d) < 0) return;
  char text[64];
  std::snprintf(text, sizeof text, "Left:%ld\nBottom:%ld\n", long(d.x), long(d.y));
  qe::clock::write_settings_text(path, text);  // a file that cannot be made is not reported
}

}  // namespace

int program_main(int argc, char** argv) {
  if (qe_init_appl(argc, argv) < 0) return 1;
  bool maximised = false;
  for (int i = 1; i < argc; ++i) maximised = maximised || std::strcmp(argv[i], "-f") == 0;
  char install[4096] = {};
  // Both failures end with 1, so that a caller sees them.
  if (qe_get_sarvint9_pathA(install) == -1 || !install[0]) {
    qe_dialogboxA("Can't find installation directory", 0x800b, 9, -1, -1);
    qe_deinit_appl();
    return 1;
  }
  const std::string path = std::string(install) + "/RSC/PowerSupply";
  const int resource = qe_rs_loadA(path.c_str());
  if (resource == -1) {
    const std::string text = "Can't open " + path;
    // The format is expanded only while the library's formatting is on.
    if (qe_text_formatingA("%s")) qe_dialogboxA("%s", 0x800b, 9, -1, -1, text.c_str());
    else qe_dialogboxA(text.c_str(), 0x800b, 9, -1, -1);
    qe_deinit_appl();
    return 1;
  }
  qe_set_task_icon(2, -1, -7, 2);
  for (int o : {kPowerSwitch, kVoltageSlider, kShowCurrent, kCurrentSlider}) qe_set_handling(0, o, kStepEvents, 1);
  const bool embedded = qe_get_embed_info() != nullptr;
  if (!embedded) {
    psu_restore_position();
    if (maximised) qe_change_obj_size(0, -1, -1, -1, -1, -1, kMaximised);
  } else {
    qe_set_attr(0, kCloseButton, kHidden, 1);
  }
  const int window = qe_form_draw(0);
  PsuState state;
  const SendProperty send = [](int object, const char* name, int value) {
    qe_vector_property_animate(0, object, name, value);
  };
  const Pause pause = [](int ms) { qe_tsleep(ms); };
  for (;;) {
    const int code = qe_event();
    Qe_event e{};
    qe_get_event_info(&e);
    if (code == kCloseButton || code == kClose) break;
    if (code == kPowerSwitch || code == kShowCurrent || code == kVoltageSlider || code == kCurrentSlider)
      psu_on_event(state, code, e.source_pos, send, pause);
  }
  if (!embedded) psu_save_position();
  // An embedded form has no window handle of its own: it and its resource go
  // with the connection.
  if (window > 0) {
    qe_form_redraw(window);
    qe_rs_free(resource);
  }
  qe_deinit_appl();
  return 0;
}
