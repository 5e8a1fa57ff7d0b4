#include "editors/treeed/dialogs/list_column_editor.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/dialogs/help_lines.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_wait.h"
#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/objects/choices.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"

namespace qe::treeed {
namespace {

constexpr int kT = kColumnEditorTree;
enum : int {
  kTitle = 651, kWidth = 630, kAlignNone = 631, kAlignCentre = 632, kAlignRight = 633, kStyle = 634,
  kEditable = 639, kEditableLabel = 521, kTemplate = 645, kTemplateField = 620, kValidField = 637,
  kTemplatePos = 635, kValidPos = 638, kTemplateLabel = 646, kFieldLabel = 593, kValidLabel = 636,
  kColourAnchor = 558,
};
constexpr int kColumnText = 104;
constexpr size_t kFieldRoom = 255;
constexpr int32_t kTemplateCells = 0x1000001;

std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void set_template_field(int field, const std::u16string& value, char16_t cls) {
  const std::u16string templ(kFieldRoom, u'_'), classes(kFieldRoom, cls);
  const std::u16string v = value.substr(0, kFieldRoom);
  qe_set_etextW(kT, field, v.c_str(), templ.c_str(), classes.c_str());
}

// The template controls for the editable and template switches.
void show_template_controls(int event_mode, bool fill) {
  const bool table = event_mode == 3;
  enable_control(kT, kEditable, table);
  grey_control(kT, kEditableLabel, !table);
  if (!table) set_switch_on(kT, kEditable, false);
  const bool can_template = table && switch_on(kT, kEditable);
  enable_control(kT, kTemplate, can_template);
  if (!can_template) set_switch_on(kT, kTemplate, false);
  const bool with = switch_on(kT, kTemplate);
  for (int label : {kTemplateLabel, kFieldLabel, kValidLabel}) grey_control(kT, label, !with);
  enable_control(kT, kTemplateField, with);
  enable_control(kT, kValidField, with);
  if (!with) {
    set_template_field(kTemplateField, u"", '0');
    set_template_field(kValidField, u"", 'v');
  } else if (fill) {
    set_template_field(kTemplateField, std::u16string(32, u'_'), '0');
    set_template_field(kValidField, std::u16string(32, u'x'), 'v');
  }
}

std::u16string etext_value(int field) {
  std::u16string value(kFieldRoom * 4 + 16, u'\0'), templ(kFieldRoom * 4 + 16, u'\0'),
      classes(kFieldRoom * 4 + 16, u'\0');
  qe_get_etextW(kT, field, value.data(), templ.data(), classes.data());
  value.resize(std::char_traits<char16_t>::length(value.c_str()));
  return value.substr(0, kFieldRoom);
}

void show_cursor(int position_field) {
  int32_t key = 0, pos = 0, flag = 0;
  qe_get_etext_event(&key, &pos, &flag);
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(pos & 0x7FFF));
  qe_set_text_unformatedA(kT, position_field, text, -1);
}

void fill_editor(const list_column_model& m, int i, int event_mode) {
  const auto k = static_cast<size_t>(i);
  char16_t head[256] = {};
  {
    CurrentResource forms(editor().editor_forms);
    qe_get_textW(QE_TEXT_POOL, kColumnText, head, -1);
    head[255] = 0;
  }
  {
    const std::u16string caption = std::u16string(head) + u" " + wide(std::to_string(i));
    UnformattedTexts plain;
    qe_set_captionW(kT, -1, u"%s", caption.c_str());
  }
  set_field_text(kT, kTitle, m.titles[k]);
  set_field_text(kT, kWidth, wide(std::to_string(column_width(m, i) + 1)));
  const int32_t kind = m.kinds[k];
  set_switch_on(kT, (kind & 0x2) ? kAlignCentre : (kind & 0x1) ? kAlignRight : kAlignNone, true);
  const int32_t style = m.styles[k];
  qe_set_pos(kT, kStyle, style == -1 ? 0 : style == 0 ? 1 : style == 2 ? 2 : 3);
  // The template class lives in this copy only: the work resource's classes are the user's.
  qe_set_etext_validW('0', template_class_table().c_str());
  set_switch_on(kT, kEditable, (m.cells[k] & 0x1) != 0);
  set_switch_on(kT, kTemplate, has_template(m, i));
  set_template_field(kTemplateField, tab_field(m.templates, i), '0');
  set_template_field(kValidField, tab_field(m.valid, i), 'v');
  show_template_controls(event_mode, false);
  Object a{};
  qe_get_obj_desc(kT, kColourAnchor, &a);
  add_colour_swatch(Swatch::kText, kT, -1, -1, a.x + a.width + 8, a.y, m.colours[k],
                    "qe_set_tab_ext(...,QE_TAB_COLOR,...), %s");
}

void take_editor(list_column_model& m, int i) {
  const auto k = static_cast<size_t>(i);
  m.titles[k] = field_text(kT, kTitle, 1000);
  const int32_t w = width_from_field(field_text(kT, kWidth, 32), m.widths[k] + 1);
  m.widths[k] = w < -1 ? -1 : w;
  const int32_t align = switch_on(kT, kAlignRight) ? 0x1 : switch_on(kT, kAlignCentre) ? 0x2 : 0;
  m.kinds[k] = (m.kinds[k] == -1 ? 0 : m.kinds[k] & ~0x3) | align;
  const int style = qe_get_pos(kT, kStyle);
  m.styles[k] = style == 0 ? -1 : style == 1 ? 0 : style;
  const int32_t c = dialog_controls().colour[static_cast<int>(Swatch::kText)];
  m.colours[k] = c > 149 ? -1 : c;
  const bool editable = switch_on(kT, kEditable), with = editable && switch_on(kT, kTemplate);
  m.cells[k] = with ? kTemplateCells : editable ? 0x1 : 0;
  m.templates = replace_tab_field(m.templates, i, with ? etext_value(kTemplateField) : std::u16string());
  m.valid = replace_tab_field(m.valid, i, with ? etext_value(kValidField) : std::u16string());
}

}  // namespace

int32_t width_from_field(const std::u16string& field, int32_t before) {
  const std::string digits(field.begin(), field.end());
  char* end = nullptr;
  const long v = std::strtol(digits.c_str(), &end, 10);
  if (!end || end == digits.c_str() || v < 0 || v > 0x10000) return before - 1;
  return static_cast<int32_t>(v) - 1;
}

std::u16string template_class_table() {
  std::u16string table(256, u'_');
  for (char16_t c : {u'+', u',', u'-', u'.'}) table[c] = c;
  return table;
}

int run_column_editor(list_column_model& model, int i, int event_mode) {
  if (i < 0 || i >= model.count) return 0;
  const DialogControls saved = dialog_controls();
  const int before = qe_rs_name();
  const int copy = copy_dialog_form(kT);
  if (copy < 0) return 0;
  qe__rs_change(copy);
  fill_editor(model, i, event_mode);
  const int form = qe_form_draw(kT);
  int end = 0;
  for (;;) {
    const int code = treeed_wait_event();
    if (code == -3 || code == -2 || code == 30001 || code == 30002) {
      end = code;
      break;
    }
    CurrentResource in_copy(copy);
    if (code == kEditable) show_template_controls(event_mode, false);
    if (code == kTemplate) show_template_controls(event_mode, switch_on(kT, kTemplate));
    if (code == kTemplateField) show_cursor(kTemplatePos);
    if (code == kValidField) show_cursor(kValidPos);
  }
  qe__rs_change(copy);
  if (end == -3) take_editor(model, i);
  if (form > 0) qe_form_redraw(form);
  qe_rs_free(copy);
  dialog_controls() = saved;
  qe__rs_change(before);
  // The designer's close reaches the list dialog's loop too.
  if (end == 30001 || end == 30002) qe_send_task_event(qe_getpid(), end);
  return end == -3 ? 1 : 0;
}

}  // namespace qe::treeed
