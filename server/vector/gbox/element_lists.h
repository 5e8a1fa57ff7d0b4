// How the server reads a graphic box's element array: kinds and their classes,
// figures and groups, and the small walks the drawing and name code share.
#pragma once
#include <cstdint>

#include "library/vectors/vector.h"

namespace qe {

enum VectorKind : int {
  kVPos = 0, kVLine = 1, kVRect = 2, kVFrect = 3, kVCircle = 4, kVFcircle = 5, kVText = 6, kVFont = 7,
  kVLineAttr = 8, kVWriteMode = 9, kVBitmap = 10, kVBitmapFrom = 11, kVArrow = 12, kVArrow2 = 13,
  kVEllipse = 14, kVFellipse = 15, kVRotate = 16, kVRotatePos = 17, kVCircleArc = 18, kVEllipseArc = 19,
  kVCirclePie = 20, kVEllipsePie = 21, kVAngle = 22, kVCross = 23, kVCircle2 = 24, kVBitmapMem = 25,
  kVPosPolyline = 26, kVTextBox = 27, kVPosPolygon = 28, kVTextW = 29, kVFillAttr = 30,
  kVTransparencyObject = 31, kVTransparencyVector = 32, kVTextWriteMode = 33, kVBitmapBox = 34,
  kVGroupStart = 35, kVGroupEnd = 36, kVName = 37, kVAnimationReference = 38, kVAnimate = 39,
  kVClipping = 40, kVSurroundingBox = 41, kVVariableVectorMode = 42, kVShadow = 43, kVFaceEffect = 44,
  kVAnimateMode = 45, kVFillColor = 46, kVLineColor = 47, kVTextColor = 48, kVScale = 49, kVScaleMark = 50,
};

// Kind classes; the kinds not listed here carry their own number, unknown kinds 255.
inline constexpr uint8_t kClassFigureStart = 0, kClassFigure = 2, kClassText = 6, kClassAttribute = 9,
                         kClassBitmap = 10, kClassNone = 255;
extern const uint8_t kind_class_table[64];
// 1 for the kinds that end a figure: the three figure starts and both group brackets.
extern const uint8_t figure_boundary_table[64];

// Byte-2 flags of an element.
inline constexpr uint8_t kElemOutlineColour = 0x01, kElemPath = 0x04, kElemRelative = 0x08,
                         kElemClosed = 0x10, kElemCurvePoint = 0x20, kElemAnimatedStart = 0x80;

inline int kind_of(const vector_element& e) { return e.code & 0x3f; }
inline uint8_t class_of(const vector_element& e) { return kind_class_table[kind_of(e)]; }
inline bool is_figure_start_kind(int k) { return k == kVPos || k == kVPosPolyline || k == kVPosPolygon; }
inline bool is_drawn_class(uint8_t c) { return c == kClassFigure || c == kClassText || c == kClassBitmap; }
// Two signed 16-bit halves of a value, high half first.
inline int32_t high_half(int32_t v) { return static_cast<int16_t>(static_cast<uint32_t>(v) >> 16); }
inline int32_t low_half(int32_t v) { return static_cast<int16_t>(v & 0xffff); }

int32_t g_group_end(const vector_element* elements, int32_t count);
int32_t g_element_span(const vector_element* element, int32_t count);
int32_t g_group_start(const vector_element* elements, int32_t index);
const vector_element* next_drawn_element(const vector_element* element, int32_t count);
int32_t count_polyline_lines(const vector_element* elements, int32_t count);
// Turns each POS followed by a run of two or more LINEs of one colour into a
// POS_POLYLINE of that colour; the number of figures joined.
int32_t join_line_runs(vector_element* elements, int32_t count);
bool has_animation_elements(const vector_element* elements, int32_t count);
// `reference` must have two elements after it.
bool has_animate_mode(const vector_element* reference);
// The index of the nearest figure start or group start at or before `index`
// (whatever `fit` accepts); -1 when none.
int32_t figure_start_before(const vector_element* elements, int32_t index, bool with_groups);

}  // namespace qe
