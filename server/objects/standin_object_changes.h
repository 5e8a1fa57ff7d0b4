// Stand-ins of what changing objects calls into and later work brings: the
// Windows menus of menu objects, tree-view expansion and the web display's
// refresh messages. While a test turns recording on, each call is noted in
// object_change_calls() so that it can see what a change drew.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "server/forms/pressed_objects.h"
#include "server/objects/lookup.h"
#include "server/render/object_changes_redraw.h"
#include "server/render/object_geometry.h"
#include "server/render/object_redraw.h"
#include "server/win32/menu_objects.h"

namespace qe {

struct ObjectChangeCall {
  std::string name;
  int32_t object = -1;  // the object's number, -1 none
  std::vector<int64_t> args;
};
std::vector<ObjectChangeCall>& object_change_calls();
// Notes a call while a test records (standin_recording).
void note_object_change(const char* name, const obj_rec* obj, std::vector<int64_t> args = {});
// The numbers of the objects that calls of that name were about.
std::vector<int32_t> objects_called(const std::string& name);

}  // namespace qe

namespace qe {
// Tells the web display that regions of an object changed (message 37, or 38
// first), several as the tiles of one picture: noted with the rectangles.
void web_refresh_message(int32_t message, const obj_rec* obj, const QeRect* rects, int32_t count);
}  // namespace qe
