// What the display keeps of pointer shapes, and the dotted borders of screen
// outlines, shared by the backends.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/display.h"
#include "platform/display/backend.h"

namespace qe::platform {

// The shapes by id with the backend's handle of each, and the one set.
struct Display::Cursors {
  struct Entry {
    PointerShape shape;
    uint64_t handle = 0;
  };
  explicit Cursors(DisplayBackend& b) : backend(b) {}
  ~Cursors() {
    for (const auto& [id, e] : table) backend.free_cursor(e.handle);
  }
  // Made by the backend and kept under a new id; kNoCursor when it cannot be made.
  CursorId add(PointerShape shape);
  DisplayBackend& backend;
  std::map<CursorId, Entry> table;
  std::array<CursorId, size_t(StandardCursor::Icon) + 1> standard{};
  CursorId next = 1;
  CursorId current = kNoCursor;
};

// A ring's one-pixel border as strips that do not overlap (an XOR drawn over
// a corner twice would take it back).
std::vector<Rect> ring_strips(const Rect& ring);

// Whether a border pixel is one of the dotted ones.
inline bool outline_dot(int32_t x, int32_t y) { return ((x + y) & 1) == 0; }

}  // namespace qe::platform
