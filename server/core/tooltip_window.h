// The pop-up window that shows a tooltip: a resource of its own with one
// text per line of the help text, drawn near the pointer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qe {

struct TooltipRecord;

inline constexpr int kFlagTooltipShown = 40;
inline constexpr int kFlagTooltipModal = 8;
inline constexpr int kFlagTooltipOpen = 34;
inline constexpr const char* kTooltipResource = "QeHelpRsc";

// The tooltip's font and colours (palette bytes of its objects, 0xff the default).
struct TooltipLook {
  int32_t font_type = 0;
  int32_t font_height = 0;
  uint8_t text = 0xff;
  uint8_t back = 0xff;
};
TooltipLook tooltip_look();

// The lines of a help text: they end at a newline or at a backslash and n.
std::vector<std::u16string> tooltip_lines(const std::u16string& text);
// Opens the window for the record's text at its pointer position; the
// window's handle (also kept in the record), 0 when it could not be opened.
int32_t open_tooltip_window(TooltipRecord& record);
// Closes the record's window and frees its resource; nothing without one.
void close_tooltip_window(TooltipRecord& record);
// The handle of the shown tooltip's window; 0 none.
int32_t tooltip_window();

}  // namespace qe
