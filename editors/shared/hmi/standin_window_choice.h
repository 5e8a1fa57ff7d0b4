// Until the resource pool dialog is built: the window selector of the
// action dialog.
#pragma once

namespace qe::hmied {

// Fills a parameter selection with the named windows of `resource`, sorted by
// name, values the window numbers: kind 7 only `window`, otherwise every one
// but `window` without a structure; `selected` is preselected. The count.
int fill_window_choice(int tree, int object, int resource, int window, int selected, int kind);

}  // namespace qe::hmied
