// A left press on a title of a form window's bar in an event mode other than
// 0: a click hands the title to the task, a drag carries it somewhere else
// (in event mode 3 the whole bar). The platform's own bar tracking is off for
// such windows.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/display.h"

namespace qe {

// Key of the events a title click or drop posts.
inline constexpr int32_t kTitleEventKey = 0x8000FE;

// Runs the click or drag of the title under the press; 1 when the press was
// taken, 0 when it lies on no title, the window's event mode is 0, or a
// title drag runs already. `activate` (the press's activation; false: the
// press is eaten) runs once what came before the press has been read.
int32_t menu_title_drag(const platform::Event& press, const std::function<bool()>& activate = {});

}  // namespace qe
