// Stand-ins for the library's message box: draw a box through the server and
// wait for its answer. They carry no text formatting yet; the format is shown
// as it is.
#pragma once
#include <cstdarg>

#include "qe_export.h"
#include "qe_types.h"

// Object types of the standard buttons a box can carry (-1: none).
inline constexpr int kBoxCancel = 9, kBoxOk = 14, kBoxContinue = 17, kBoxYes = 18, kBoxNo = 19;

extern "C" {
// The box's window id (remembered as the last box), or the failure result.
QE_API int __qe_draw_dialogbox(const qe_wchar* text, int mode, int symbol, int b1, int b2, int b3, va_list args);
// Draws the box and waits for its answer: -2..-6; the failure result when the
// box could not be drawn.
QE_API int __qe_dialogbox(const qe_wchar* text, int mode, int symbol, int b1, int b2, int b3, va_list args);
}
