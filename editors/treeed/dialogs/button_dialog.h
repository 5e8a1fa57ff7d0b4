// Text buttons, switches, icon buttons and the standard dialog buttons.
#pragma once

namespace qe::treeed {

inline constexpr int kButtonDialogTree = 1;

// 1 when the dialog ended with OK; the standard buttons come with their
// exit code as object number.
int button_properties_dialog(int tree, int object);

}  // namespace qe::treeed
