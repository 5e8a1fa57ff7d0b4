// Loading the design: the built-in design first, then the chosen design file laid over
// it, into the design record and the 40 image slots.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/resources/design_file.h"

namespace qe {

struct gbox_rec;

// The design as loaded, before it is applied; the header in host byte order.
struct DesignRecord {
  design_header header;
  int32_t cleared;                               // the word behind the header
  mouse_form mouse_forms[QE_DESIGN_MOUSE_FORMS];  // the style block
  font_map_table font_table;                     // the extension block
  uint8_t spare[1000];
};
static_assert(sizeof(DesignRecord) == 24044);
static_assert(offsetof(DesignRecord, cleared) == 3680);
static_assert(offsetof(DesignRecord, mouse_forms) == 3684);
static_assert(offsetof(DesignRecord, font_table) == 19044);

// Allocated at start-up (load_design_file makes one when there is none) and released
// once the design has been applied.
DesignRecord* design_record();
DesignRecord* create_design_record();
void release_design_record();

// An image slot: the design's image i goes to slot i.
struct ImageSlot {
  int32_t width;
  int32_t height;
  int32_t size;
  uint8_t* buffer;  // a block of the checked heap
};
inline constexpr int kImageSlots = QE_DESIGN_MAX_SYMBOLS;
// The 40 slots; on first use each is {32, 32, 768, a zeroed 768-byte block}.
ImageSlot* image_slots();
// The image buffer of slot n; null outside the table.
uint8_t* icon_slot_image(int32_t n);

// A vector object the server draws switch and check boxes with, as inflated.
struct VectorShape {
  uint8_t* data = nullptr;  // checked heap
  int32_t size = 0;
  // The graphic-box record holding it, with the renderer's caches; null when the data
  // holds no vector object.
  gbox_rec* box = nullptr;
};
const VectorShape& switch_box_shape();
const VectorShape& check_box_shape();

// The design file to load: the first "-design=" before "-e", else the content of
// "conf.path" (user directory, or the installation with "-nouser"), else empty.
std::string find_design_file(int argc, char** argv);
// The "conf.path" file that find_design_file reads.
std::string conf_path_file(bool nouser);

// Loads the built-in design, then the named file (when not empty): the name, else
// <installation>/CONFIG/<name>, then the same with ".conf". 1 when a named file of
// version 2 or higher was read, else 0. A file that is too small or damaged ends the
// server with a message.
int load_design_file(const char* name);
// The same for a design switch while the server runs: the file is read and
// checked before anything of the current design is replaced. -1 when it is
// missing, too small or damaged (reported; the design in force stays), else
// as load_design_file.
int load_design_file_checked(const char* name);
// Whether the named design file can be accessed where load_design_file looks.
bool design_file_exists(const char* name);

// Fills the design record and the image slots from a design file image. The version,
// or -1 (with the reason in *status when given) when the data are no design.
int read_design_record(const void* data, long size, qe_design_status* status = nullptr);

}  // namespace qe
