#include "editors/treeed/dialogs/shared_ops.h"

#include <string>
#include <vector>

#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_state.h"
#include "library/core/heap.h"
#include "library/objects/choices.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/languages.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

namespace qe::treeed {
namespace {

struct RememberedRegister {
  int tree = -1, object = -1;
};
RememberedRegister& remembered() {
  static RememberedRegister r;
  return r;
}

constexpr int kApiPageText = 85;
constexpr int kMaxPoolText = 1000;

// Lists the library hands out, freed with it.
struct PageLists {
  qe_wchar** texts = nullptr;
  int32_t* values = nullptr;
  int32_t* kinds = nullptr;
  qe_wchar* chars = nullptr;
  int count = 0, pos = 0;
  ~PageLists() {
    if (texts) qe_free_list(texts, count);
    qe_free(values);
    qe_free(kinds);
    qe_free(chars);
  }
};

}  // namespace

void add_api_page(int tree, int object, int mode) {
  RememberedRegister& r = remembered();
  if (tree == 0 && object == 0 && mode == 0) {
    r = {};
    return;
  }
  if (mode == 1) r = {tree, object};
  if (r.tree == -1 || r.object == -1) return;
  Editor& ed = editor();
  const int copy = dialog_controls().resource;
  if (copy == -1) return;
  const int before = qe_rs_name();
  QuietErrors quiet;
  // The pages as designed (in the current language), the values and kinds
  // as the dialog has them now.
  PageLists designed, shown;
  qe__rs_change(ed.editor_forms);
  qe_get_registerW(r.tree, r.object, &designed.texts, &designed.values, nullptr, nullptr, &designed.count,
                   &designed.pos);
  char16_t api_text[256] = {};
  qe_get_textW(QE_TEXT_POOL, kApiPageText, api_text, -1);
  api_text[255] = 0;
  qe__rs_change(copy);
  qe_get_registerW(r.tree, r.object, nullptr, &shown.values, &shown.kinds, nullptr, &shown.count, &shown.pos);
  const int n = designed.count;
  std::vector<const qe_wchar*> texts;
  std::vector<int32_t> values, kinds;
  for (int i = 0; i < n; ++i) {
    texts.push_back(designed.texts && designed.texts[i] ? designed.texts[i] : u"");
    values.push_back(i < shown.count && shown.values ? shown.values[i] : designed.values ? designed.values[i] : 0);
    kinds.push_back(i < shown.count && shown.kinds ? shown.kinds[i] : 0);
  }
  texts.push_back(api_text);
  values.push_back(kApiPage);
  kinds.push_back(0);
  const int current = mode == 0 ? qe_get_pos(r.tree, r.object) : 0;
  qe_set_registerW(r.tree, r.object, texts.data(), values.data(), kinds.data(), nullptr, n + 1,
                   current < 0 ? 0 : current);
  qe__rs_change(before);
}

int treeed_language_refresh(Qe_event* event, intptr_t, void*, int32_t) {
  const int current = qe_rs_name();
  qe_default_language_proc(event);
  // The reload leaves the server's current resource and the library's note
  // of it apart: the note is dropped so that the change reaches the server.
  _qe_set_rs_st_ptr(-1);
  if (current != -1) qe__rs_change(current);
  fill_design_lists(-1, -1, -1, -1, -1, -1);
  add_api_page(-1, -1, 0);
  repeat_dialog_caption();
  return -79;
}

void show_pool_text(int dialog_tree, int field, int tree, int object, int entry) {
  // The library copies a text whole: room for the longest the server sends.
  std::vector<char16_t> text(1 << 17, 0);
  {
    CurrentResource work(editor().work);
    qe_get_textW(QE_TEXT_POOL, entry, text.data(), -1);
  }
  text.back() = 0;
  if (std::char_traits<char16_t>::length(text.data()) > kMaxPoolText) text[kMaxPoolText] = 0;
  if (tree != -1) set_object_text(tree, object, text.data());
  qe_set_text_unformatedW(dialog_tree, field, text.data(), -1);
  // A long text travels in several requests: all of it before anything reads it.
  qe_flush();
}

}  // namespace qe::treeed
