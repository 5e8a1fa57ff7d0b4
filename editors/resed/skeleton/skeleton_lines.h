// Inside the skeleton text: what the reading of a window gives the writers of
// its main function and its object functions.
#pragma once
#include <string>
#include <vector>

#include "editors/resed/skeleton/skeleton_templates.h"
#include "editors/resed/skeleton/skeleton_text.h"
#include "library/objects/object_desc.h"

namespace qe::resed::skeleton {

constexpr int kInputType = 3, kListType = 6, kGraphicType = 21, kIconListType = 32, kComboType = 34;

struct WindowObject {
  Object desc{};
  std::string name;
};

struct Handler {
  int kind = kNoHandler;
  std::string name;
  Object desc{};
};

struct WindowReading {
  long tree = -1;
  std::string window_name;
  Object window{};
  std::vector<WindowObject> objects;  // in the window's order
  std::vector<WindowObject> fillers;  // objects with a set_ function
  std::vector<Handler> handlers;
  int keys = 0, focus = 0, captions = 0;
  WindowCounts catching;
};

// Steps 1 to 17: everything before the object functions.
void write_main_text(std::string& text, const WindowReading& r, const SkeletonChoices& c,
                     const std::string& rsc_path, bool includes);

// A path as a C string literal's content: backslashes as "/", quotes escaped.
std::string literal_path(const std::string& path);

}  // namespace qe::resed::skeleton
