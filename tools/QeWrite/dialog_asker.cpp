#include "tools/QeWrite/dialog_asker.h"

#include "library/core/heap.h"
#include "library/objects/dialogs.h"
#include "library/text/text.h"
#include "library/text/text_internal.h"
#include "tools/QeWrite/line_table.h"

namespace qe::write {
namespace {

int ask_dialog(void* context, int dialog, std::string_view argument) {
  const int rsc = context ? *static_cast<const int*>(context) : -1;
  // Paths are file names: the library's conversion of file names.
  qe_wchar* wide = qe_alloc_wcs_filename_from_mb(std::string(argument).c_str());
  // The dialogue texts name the argument with %s: formatting is on for them.
  const int flags = qe_set_text_formating(-1);
  qe_set_text_formating(1);
  const int answer = qe_dialogW(rsc, dialog, wide ? wide : u"");
  if (!(flags & 1)) qe_set_text_formating(0);
  qe_free(wide);
  return answer;
}

}  // namespace

Asker resource_asker(const int* rsc) { return Asker{ask_dialog, const_cast<int*>(rsc)}; }

}  // namespace qe::write
