#include "server/core/dialog_box.h"

#include <memory>
#include <new>
#include <string>

#include "library/core/heap.h"
#include "server/core/dialog_text.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/rsc_format.h"

namespace qe {
namespace {

constexpr int32_t kServerTask = 0;

struct HeapText {
  void operator()(char16_t* p) const { qe_free(p); }
};
using OwnedText = std::unique_ptr<char16_t, HeapText>;

// The resource's ".hin" text read for one request, without its byte-order mark.
OwnedText read_hin_file() {
  const rsc_rec* r = current_rsc_rec();
  if (!r || !r->name) return nullptr;
  const int32_t in = open_rsc_file(r->name, kLoadDialogue, ".hin", 0, 0, 0);
  if (in == -1) return nullptr;
  int32_t units = 0;
  OwnedText text(static_cast<char16_t*>(read_text_file(in, 2, &units)));
  if (text && units > 0 && text.get()[0] == 0xFEFF) std::char_traits<char16_t>::move(text.get(), text.get() + 1, size_t(units));
  return text;
}

}  // namespace

int32_t read_dialog_text(int32_t rsc_index, int32_t number, char16_t* buffer, int32_t size, int32_t task,
                         int32_t start) {
  RscScope keep;
  if (rsc_index != -1 && rs_change(rsc_index) == -1) return -1;
  OwnedText loaded;
  const char16_t* text = rsc().dialog_text;
  if (!text || !*text) {
    loaded = read_hin_file();
    text = loaded.get();
  }
  if (!text) {
    error_word = kErrNoDialogText;
    return -1;
  }
  const int32_t r = copy_dialog_section(text, number, buffer, size, start);
  if (r == -1 && task == kServerTask) error_word = kErrNoDialogSection;
  return r;
}

int32_t set_dialog_text(int32_t rsc_index, int32_t number, const char16_t* text) {
  RscScope keep;
  if (rsc_index != -1 && rs_change(rsc_index) == -1) return -1;
  RscGlobals& g = rsc();
  char16_t* copy = nullptr;
  try {
    const std::u16string old = g.dialog_text ? std::u16string(g.dialog_text) : std::u16string();
    const std::u16string next = with_dialog_section(old, number, text ? text : u"");
    copy = mem_alloc_wchars(long(next.size()) + 1);
    if (copy) std::char_traits<char16_t>::copy(copy, next.data(), next.size());
  } catch (const std::bad_alloc&) {
    copy = nullptr;
  }
  if (!copy) return 1;
  checked_free(g.dialog_text);
  g.dialog_text = copy;
  save_rsc_globals();
  return 0;
}

}  // namespace qe

namespace qe {

int32_t get_dialog_info(int32_t rsc_index, int32_t tree, char16_t* buffer, int32_t size, DialogInfo* info,
                        int32_t task) {
  RscScope keep;
  if (rsc_index != -1 && rs_change(rsc_index) == -1) return -1;
  obj_rec* head = find_obj(tree, -1);
  if (!head) return -1;
  DialogInfo found;
  found.position = head->position;
  found.color = head->color;
  int n = 0;
  for (obj_rec* o = head + 1; o->typ != QE_END_OF_TREE && n < 3; ++o)
    if (o->typ == kButtonCancel || o->typ == kButtonOk || o->typ == kButtonContinue || o->typ == kButtonYes ||
        o->typ == kButtonNo)
      found.buttons[n++] = o->typ;
  if (info) *info = found;
  return read_dialog_text(-1, head->name, buffer, size, task, 0);
}

}  // namespace qe
