// The line editor: a small form built on the fly in a resource of its own,
// with one edit field, Cancel and OK, polled until one of the two answers.
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "library/core/signals.h"
#include "library/events/events.h"
#include "library/objects/choices.h"
#include "library/objects/dialogs.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/text/text.h"
#include "library/text/text_internal.h"

namespace qe {
namespace {

constexpr int kWindowTree = 13, kEditField = 3;
constexpr size_t kTextRoom = 256;
// A 64 ms sleep that a message to the process cuts short.
constexpr uint32_t kPollSleep = 0x80000010;

// Caption, template and classes: three 8-bit texts at offsets 0, 256 and 512.
using EditorTexts = std::array<char, 3 * kTextRoom>;
std::unique_ptr<EditorTexts>& texts() {
  static std::unique_ptr<EditorTexts> block;
  return block;
}

const char* text_at(int k) { return texts() ? texts()->data() + k * kTextRoom : ""; }

struct Place {
  int x, y, width, height;
};

// Reads an object's description, lets `change` edit it and writes it back.
template <typename Change>
void change_desc(int tree, int object, Change change) {
  Object d{};
  if (qe_get_obj_desc(tree, object, &d) < 0) return;
  change(d);
  (void)qe_set_obj_desc(tree, object, &d);
}

void place(Object& d, const Place& p) {
  d.x = p.x, d.y = p.y, d.width = p.width, d.height = p.height;
}

void add_button(int tree, int type, uint32_t handle, const Place& at) {
  const int button = qe_obj_insert(tree, type, 0, -1, 0, -1, -1);
  change_desc(tree, button, [&](Object& d) {
    d.attr &= ~0x100u;
    d.handle = handle;
    place(d, at);
  });
}

// A field's template bounds its value: without one of the caller's, every
// position of the line is editable and takes any character.
void set_field_texts(int tree, int field, const char* line) {
  const std::string any_template(kTextRoom - 1, '_'), any_class(kTextRoom - 1, 'x');
  const char* templ = *text_at(1) ? text_at(1) : any_template.c_str();
  const char* classes = *text_at(2) ? text_at(2) : any_class.c_str();
  qe_set_etextA(tree, field, line, templ, classes);
}

// The caption is shown as given: no format expansion without arguments.
void set_caption(int tree, const char* caption) {
  const bool formatting = (qe_set_text_formating(-1) & 1) != 0;
  if (formatting) qe_set_text_formating(0);
  qe_set_captionA(tree, -1, caption);
  if (formatting) qe_set_text_formating(1);
}

// The form's window tree and its edit field.
void build_form(int* tree, int* field, const char* line) {
  *tree = qe_obj_insert(-1, kWindowTree, 0, -1, 0, -1, -1);
  change_desc(*tree, -1, [](Object& d) {
    d.attr |= 0x22;
    d.handle |= 0x200;
    d.width = 390, d.height = 100;
    d.color = 255;
  });
  *field = qe_obj_insert(*tree, kEditField, 0, -1, 0, -1, -1);
  change_desc(*tree, *field, [](Object& d) {
    d.attr &= ~0x103u;
    d.handle |= 0x20001;
    place(d, {20, -44, 350, 24});
    d.design = 12;
  });
  add_button(*tree, QE_BOX_CANCEL, 9, {182, -84, 88, 24});
  add_button(*tree, QE_BOX_OK, 13, {282, -84, 88, 24});
  set_field_texts(*tree, *field, line);
  set_caption(*tree, text_at(0));
}

int wait_for_answer() {
  for (;;) {
    const int code = qe_check_event();
    if (code == QE_OK || code == QE_CANCEL) return code;
    if (code == -1) tsleep(kPollSleep);
  }
}

}  // namespace
}  // namespace qe

using namespace qe;

extern "C" {

QE_API int qe_set_line_editorA(const char* caption, const char* templ, const char* classes) {
  auto& block = texts();
  if (!block) block = std::make_unique<EditorTexts>();
  const char* given[3] = {caption, templ, classes};
  for (int k = 0; k < 3; ++k) {
    char* to = block->data() + k * kTextRoom;
    std::memset(to, 0, kTextRoom);
    if (given[k]) std::strncpy(to, given[k], kTextRoom - 1);
  }
  return 0;
}

QE_API int qe_line_editorA(char* buffer) {
  const int r0 = qe_rs_name();
  const int rsc = qe_rs_creatA("line_editor");
  // Without a resource of its own the form would land in the caller's.
  if (rsc < 0) return QE_CANCEL;
  qe__rs_change(rsc);
  int tree = -1, field = -1;
  build_form(&tree, &field, buffer ? buffer : "");
  qe_form_draw(tree);
  const int answer = wait_for_answer();
  qe_form_redraw(-1);
  if (answer == QE_OK && buffer) qe_get_textA(tree, field, buffer, -1);
  qe_rs_free(rsc);
  if (r0 != -1) qe__rs_change(r0);
  return answer;
}

}  // extern "C"
