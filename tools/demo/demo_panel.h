// The demonstration panel: one window of the resource "demo_panel" that the
// build compiles from forms/qe_demo/demo_panel.form and qe_demo shows. Its
// object numbers and places are shared by the program and its tests; the
// program checks the numbers against the form's header.
#pragma once
#include <cstdint>

namespace qe::demo {

// The resource beside the programs: <build>/RSC/qe_demo/demo_panel.rsc.
inline constexpr const char* kPanelDir = "RSC/qe_demo";
inline constexpr const char* kPanelName = "demo_panel";

inline constexpr int kPanelTree = 0;
inline constexpr const char* kCaption = "Sarvint9 demonstration panel";
// The caption band inside the window shows it too: the display in memory has
// no window manager to draw a caption bar.
inline constexpr const char* kBandText = "  Sarvint9 demonstration panel";

// Object numbers in the panel's tree.
enum PanelObject : int {
  kTitle = 0,     // the caption band: the window's caption, Arial bold
  kHint = 1,      // one line of instructions, the interface font
  kButton = 2,    // text button "Start pump"
  kSwitch = 3,    // switch "Valve open"
  kFieldLabel = 4,
  kFieldWell = 5,  // the sunken box the edit field sits in
  kField = 6,      // edit field with the set point
  kStatus = 7,     // what happened last, in a sunken box
  kFooter = 8,     // the server's own bitmap face
};

// A place in the window's client area, from its top left corner, in pixels.
struct PanelBox {
  int x, top, width, height;
};

inline constexpr int kPanelWidth = 400;
inline constexpr int kPanelHeight = 250;

inline constexpr PanelBox kTitleBox{0, 0, 400, 30};
inline constexpr PanelBox kHintBox{16, 40, 368, 20};
inline constexpr PanelBox kButtonBox{16, 72, 130, 32};
inline constexpr PanelBox kSwitchBox{170, 76, 130, 24};
inline constexpr PanelBox kFieldLabelBox{16, 122, 90, 24};
inline constexpr PanelBox kFieldBox{110, 122, 120, 24};
inline constexpr PanelBox kStatusBox{16, 170, 368, 28};
inline constexpr PanelBox kFooterBox{16, 214, 368, 20};

inline constexpr const char* kInitialValue = "12.5";
inline constexpr int kFieldChars = 16;  // the template's length
inline constexpr const char* kReadyText = "Ready.";

}  // namespace qe::demo
