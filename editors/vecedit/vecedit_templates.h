// The elements a drawing tool appends when a new figure is started.
#pragma once
#include "editors/vecedit/vecedit_model.h"

namespace qe::vecedit {

// Tool numbers are those of the main window's tool objects.
constexpr int kToolLine = 13, kToolRect = 14, kToolArc = 15, kToolPolyline = 18, kToolCurve = 19,
              kToolTextBox = 20, kToolSelect = 21, kToolPicture = 272, kToolRotationFrame = 1000,
              kToolRotationBox = 1001;

// Drops a figure still under construction, appends the tool's template
// (points from the drag rectangle; `image` an image-table index for the
// picture tool) and sets the count. The element array; null when out of memory.
vector_element* append_tool_template(vecedit_state& state, int tool, bool continuing, int image);

// Width and height of an image: BMP, vector object (100 for 0), PNG and JPEG
// as their BMP, icon 32 x 32, anything else 100 x 100.
void image_dimensions(const void* data, long size, int& width, int& height);

}  // namespace qe::vecedit
