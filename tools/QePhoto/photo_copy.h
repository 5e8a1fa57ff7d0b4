// Copies of the screen, a rectangle or a window into an image file.
#pragma once
#include <string>

#include "tools/QePhoto/photo_options.h"

namespace qe {

// True when a file was written; the name gets the format's extension when
// it has no known one.
bool copy_screen_area(std::string name, PhotoRect r, int depth, int quality);
// 1 written, 0 no image or no file, -1 no such window.
int copy_window(const std::string& name, int window, int quality);
void move_window_by(int resource, int tree, int dx, int dy);

// The copy without the form; the exit status: 0 when a file was written.
int direct_copy(const PhotoOptions& o);

}  // namespace qe
