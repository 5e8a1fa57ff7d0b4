// One conversion: a family rendered at one height and style through the
// platform's fonts, cut into glyphs and made into a .qef image.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/ttf2qef/charset_filter.h"

namespace qe::ttf2qef {

struct ConvertRequest {
  std::string family;
  int height = 16;       // h: the pixel height asked for
  int extra = 0;         // d: added for the font that is rendered
  bool bold = false;
  bool grey = false;
  bool cut_top = false;
  bool cut_bottom = false;
  bool proportional = false;
  int taller_fonts = 0;  // 0..4 taller fonts tried for CJK
  std::string face;      // the file's face name (blanks removed)
  std::string directory;
};

struct ConvertReport {
  bool rendered = false;     // false: no font or canvas could be made
  std::string path;          // the file of this height and style
  std::vector<uint8_t> image;
  int glyphs = 0;
  int cell_height = 0;       // tmHeight before the cuts
  int touch_top = 0, touch_bottom = 0;
  int coverage = -1;         // per cent of the code table's codes; -1 without a table
};

// Called with 0..100 as the codes go by.
using Progress = std::function<void(int percent)>;

// The heights of "all standard heights".
inline constexpr int kStandardHeights[] = {8, 10, 12, 14, 16, 18, 20, 24, 32};

// "<directory>/<face>[B]<height - cuts as %02d>.qef".
[[nodiscard]] std::string output_path(const ConvertRequest& r);
// Renders and cuts every admitted code (and the shaped forms of positions 10
// and 11) into `report->image`; writes no file.
[[nodiscard]] ConvertReport convert_height(const ConvertRequest& r, int charset_position,
                                           const CharsetFilter& filter, const Progress& progress);
// What a run of several heights tells its caller: the request before each
// conversion, and after it the report and whether the file was written (with
// errno when not). A report that was not rendered writes nothing.
struct RunObserver {
  std::function<void(const ConvertRequest& request)> starting;
  Progress progress;
  std::function<void(const ConvertReport& report, bool written, int error)> finished;
};
// Converts each height, regular and (with `bold_too`) bold, and writes each
// file; a file that cannot be written is reported and the next one goes on.
// The number of files written.
int convert_heights(const ConvertRequest& base, const std::vector<int>& heights, bool bold_too, int charset_position,
                    const RunObserver& observer);

// The rights notice in the family's font file; empty when it has none.
[[nodiscard]] std::string family_rights_notice(const std::string& family);

}  // namespace qe::ttf2qef
