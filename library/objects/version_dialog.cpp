// The version window: the installation's version form filled with the
// program's texts and shown until OK or close.
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/text/text.h"
#include "library/transport/api_area.h"

namespace qe::objects {
namespace {

constexpr int kVersionTree = 14;
constexpr int kTitle = 109, kVersionText = 111, kBuildText = 1;
constexpr int kWindowClose = -8;
constexpr int kNarrowScreen = 600, kScreenMargin = 16;

std::u16string widen(const char* text) {
  if (!text) return {};
  std::vector<qe_wchar> wide(std::char_traits<char>::length(text) + 1, 0);
  ansi_to_unicode(text, wide.data());
  return std::u16string(wide.data());
}

// The text of (tree, object) in the current resource; empty when it has none.
std::u16string text_of(int tree, int object) {
  std::vector<qe_wchar> buffer(size_t(qe_sizeof_data() > 0 ? qe_sizeof_data() : 0) + 1, 0);
  if (qe_get_textW(tree, object, buffer.data(), -1) == -1) return {};
  return std::u16string(buffer.data());
}

// The title: the caller's text, else (when the icon object names one in its
// upper half) the text of that object of the icon's tree, in the icon's
// resource or, without one, the caller's.
std::u16string title_text(const char* text, int resource, int icon_tree, int icon_obj) {
  std::u16string title = widen(text);
  if (!title.empty() || icon_obj < 0x10000 || resource == -1) return title;
  const int version = qe_rs_name();
  qe__rs_change(resource);
  title = text_of(icon_tree, icon_obj >> 16);
  qe__rs_change(version);
  return title;
}

// On a narrow screen the window keeps inside it, its proportions kept.
void fit_to_screen() {
  int width = 0, height = 0;
  if (qe_get_screen_size(&width, &height) < 0 || width <= 0 || width >= kNarrowScreen) return;
  Object w{};
  if (qe_get_obj_desc(kVersionTree, -1, &w) < 0 || w.width <= width - kScreenMargin || w.width <= 0) return;
  const int narrow = width - kScreenMargin;
  w.height = int32_t(int64_t{w.height} * narrow / w.width);
  w.width = narrow;
  qe_set_obj_desc(kVersionTree, -1, &w);
}

void fill_texts(const char* text, const qe_wchar* text16, const char* text8, int resource, int icon_tree,
                int icon_obj) {
  const std::u16string title = title_text(text, resource, icon_tree, icon_obj);
  qe_set_text_unformatedW(kVersionTree, kTitle, title.c_str(), -1);
  qe_set_text_unformatedW(kVersionTree, kVersionText, text16 ? text16 : u"", -1);
  const std::u16string build = text_of(kVersionTree, kBuildText) + u"\n" + widen(text8);
  qe_set_text_unformatedW(kVersionTree, kBuildText, build.c_str(), -1);
}

// Events until OK or close, each waited for with the caller's resource current.
void wait_for_ok(int caller) {
  for (;;) {
    const int version = qe_rs_name();
    if (caller != -1) qe__rs_change(caller);
    const int code = qe_event();
    if (version != -1) qe__rs_change(version);
    if (code == QE_OK_BOX || code == kWindowClose) return;
  }
}

}  // namespace
}  // namespace qe::objects

using namespace qe::objects;

extern "C" {

QE_API int qe_version_dialog(const char* text, const qe_wchar* text16, const char* text8, int icon_rsc,
                             int icon_tree, int icon_obj) {
  char dir[2000];
  if (qe_get_rscpath(dir) < 0) return -1;
  const std::string path = std::string(dir) + "/RSC/version";
  const int caller = qe_rs_name();
  const int expert = qe_set_expert_mode(0);
  const int version = qe_rs_loadA(path.c_str());
  qe_set_expert_mode(expert);
  if (version < 0) {
    if (caller != -1) qe__rs_change(caller);
    return -1;
  }
  // Showing the icon in object 3 waits for the server's icon-from-resource
  // command; the form keeps its own icon meanwhile.
  fill_texts(text, text16, text8, icon_rsc != -1 ? icon_rsc : caller, icon_tree, icon_obj);
  fit_to_screen();
  const int window = qe_form_draw(kVersionTree);
  if (window > 0) {
    wait_for_ok(caller);
    qe_form_redraw(window);
  }
  qe_rs_free(version);
  if (caller != -1) qe__rs_change(caller);
  return 0;
}

}  // extern "C"
