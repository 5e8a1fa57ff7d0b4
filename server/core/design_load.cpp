#include "design_load.h"

#include <cstdlib>
#include <cstring>

#include "api_area_server.h"
#include "builtin_files.h"
#include "library/trace/debug_channel.h"
#include "design_colors.h"
#include "library/files/files.h"
#include "library/core/heap.h"
#include "memory.h"
#include "library/core/modules.h"
#include "library/resources/design_edit.h"
#include "options.h"
#include "standin_server.h"
#include "server/objects/text_queries.h"
#include "server/render/icon_records.h"
#include "server/vector/gbox/object_boxes.h"

namespace qe {
namespace {

constexpr int32_t kSlotSize = 768;
constexpr long kMaxConfPath = 4095;  // longer "conf.path" contents name no design

DesignRecord* g_record = nullptr;

VectorShape& switch_box() {
  static VectorShape s;
  return s;
}
VectorShape& check_box() {
  static VectorShape s;
  return s;
}

// A damaged design must not pass for a successful start: the server ends with a failure
// status (and takes its area with it, no client has joined yet).
[[noreturn]] void end_for_damaged_design(const std::string& path, const char* reason) {
  qe_dll_printf(QE_DESIGN_TOO_SMALL_TEXT, path.c_str());
  if (reason && *reason) qe_dll_printf("Sarvint9: %s\n", reason);
  ServerArea& area = server_area();
  if (area.attached()) {
    area.detach();
    qe_free_shared_memory("qeapi");
  }
  std::exit(1);
}

// Files go through the library's file functions (and its protocol).
int open_read(const std::string& path) { return qe_openA(path.c_str(), QE_FILE_READ); }

bool read_all(int id, uint8_t* out, long size) {
  long done = 0;
  while (done < size) {
    int n = qe_read(id, out + done, int(size - done));
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// Replaces a shape with the inflated built-in vector object of that name.
void load_shape(VectorShape& shape, const char* name) {
  int32_t size = 0;
  auto* data = static_cast<uint8_t*>(get_builtin_file(name, 1, &size, 0, nullptr));
  if (!data) return;
  if (shape.box) object_box_free(shape.box);
  mem_free(shape.box);
  mem_free(shape.data);
  shape.data = data;
  shape.size = size;
  shape.box = static_cast<gbox_rec*>(mem_alloc(long(sizeof(gbox_rec))));
  if (shape.box && !object_box_load(shape.box, data, size)) {
    mem_free(shape.box);
    shape.box = nullptr;
  }
}

// A named design file read whole: where it was found and what is wrong
// with it, if anything.
struct NamedFile {
  std::string tried;
  uint8_t* data = nullptr;  // checked heap
  long size = 0;
  bool found = false;
  bool no_memory = false;
  const char* problem = nullptr;  // null: readable and of a fitting size
  NamedFile() = default;
  NamedFile(const NamedFile&) = delete;
  NamedFile& operator=(const NamedFile&) = delete;
  ~NamedFile() { mem_free(data); }
};

void read_named_file(const char* name, NamedFile& f) {
  f.tried = name;
  int id = open_read(f.tried);
  if (id < 0 && name[0] != '/') {
    f.tried = get_rscpath() + "/CONFIG/" + name;
    id = open_read(f.tried);
    if (id < 0) {
      f.tried += ".conf";
      id = open_read(f.tried);
    }
  }
  if (id < 0) return;
  f.found = true;
  f.size = qe_get_size(id);
  if (f.size < QE_DESIGN_SERVER_MIN_SIZE) f.problem = "";
  else if (f.size > 0x7FFFFFFFL) f.problem = "design file too large";
  else if (!(f.data = static_cast<uint8_t*>(mem_alloc_raw(f.size)))) f.no_memory = true;
  else if (!read_all(id, f.data, f.size)) f.problem = "design file cannot be read";
  qe_close(id);
}

void load_builtin_design() {
  int32_t size = 0;
  void* builtin = get_builtin_file("qe.conf", 1, &size, 0, nullptr);
  if (!builtin) return;
  qe_design_status status{};
  int version = read_design_record(builtin, size, &status);
  mem_free(builtin);
  if (version < 0) {
    qe_dll_printf("Sarvint9: built-in design: %s\n", status.message);
    return;
  }
  seed_design_state(design_record()->header);
}

void load_shapes() {
  load_shape(switch_box(), "SwitchBox.qvo");
  load_shape(check_box(), "CheckBox.qvo");
}

}  // namespace

DesignRecord* design_record() { return g_record; }

DesignRecord* create_design_record() {
  if (!g_record) g_record = static_cast<DesignRecord*>(mem_alloc(long(sizeof(DesignRecord))));
  return g_record;
}

void release_design_record() {
  mem_free(g_record);
  g_record = nullptr;
}

ImageSlot* image_slots() {
  static ImageSlot slots[kImageSlots];
  static bool made = false;
  if (!made) {
    made = true;
    for (ImageSlot& s : slots) s = {32, 32, kSlotSize, static_cast<uint8_t*>(mem_alloc(kSlotSize))};
    uint8_t* const tree_list[3] = {slots[37].buffer, slots[38].buffer, slots[39].buffer};
    load_tree_list_icons(get_rscpath() + "/ICON", tree_list);
  }
  return slots;
}

uint8_t* icon_slot_image(int32_t n) { return n >= 0 && n < kImageSlots ? image_slots()[n].buffer : nullptr; }

const VectorShape& switch_box_shape() { return switch_box(); }
const VectorShape& check_box_shape() { return check_box(); }

std::string conf_path_file(bool nouser) {
  const std::string dir = nouser ? get_rscpath() : user_directory();
  std::string path(dir.size() + sizeof "/" QE_CONF_PATH_NAME, '\0');
  const int n = qe_design_conf_path(dir.c_str(), path.data(), int(path.size()));
  path.resize(n < 0 ? 0 : size_t(n));
  return path;
}

std::string find_design_file(int argc, char** argv) {
  for (int i = 1; i < argc && argv[i] && std::strcmp(argv[i], "-e") != 0; ++i)
    if (std::strncmp(argv[i], "-design=", 8) == 0) return argv[i] + 8;
  int id = open_read(conf_path_file(has_option(argc, argv, "nouser") != 0));
  if (id < 0) return {};
  long size = qe_get_size(id);
  std::string content;
  if (size > kMaxConfPath) {
    qe_dll_printf("Sarvint9: conf.path longer than %ld bytes ignored\n", kMaxConfPath);
  } else if (size > 0) {
    content.resize(size_t(size));
    if (!read_all(id, reinterpret_cast<uint8_t*>(content.data()), size)) content.clear();
  }
  qe_close(id);
  // The whole content is the path; a terminator inside ends it.
  content.resize(std::strlen(content.c_str()));
  return content;
}

int read_design_record(const void* data, long size, qe_design_status* status) {
  qe_design_status own{};
  qe_design_status* st = status ? status : &own;
  qe_design* design = qe_design_read(data, size, QE_DESIGN_READ_PLAIN, st);
  if (!design) return -1;
  DesignRecord* rec = create_design_record();
  if (!rec) {
    qe_design_destroy(design);
    return -1;
  }
  rec->header = design->header;
  rec->cleared = 0;
  ImageSlot* slots = image_slots();
  for (int i = 0; i < design->symbol_count && i < kImageSlots; ++i) {
    const qe_design_symbol& s = design->symbols[i];
    ImageSlot& slot = slots[i];
    // A small icon does not push a larger built-in image out of its slot.
    if (s.size == QE_DESIGN_ICON_SIZE && slot.buffer && slot.size != QE_DESIGN_ICON_SIZE) continue;
    auto* copy = static_cast<uint8_t*>(mem_alloc_raw(s.size));
    if (!copy) continue;
    std::memcpy(copy, s.data, size_t(s.size));
    mem_free(slot.buffer);
    slot.buffer = copy;
    slot.size = s.size;
  }
  if (design->has_mouse_forms) std::memcpy(rec->mouse_forms, design->mouse_forms, sizeof rec->mouse_forms);
  if (design->has_font_table) rec->font_table = design->font_table;
  int version = design->header.version;
  qe_design_destroy(design);
  return version;
}

int load_design_file(const char* name) {
  NamedFile f;
  if (name && *name) read_named_file(name, f);
  if (f.no_memory) f.found = false;  // the built-in design stays
  if (f.found && f.problem) end_for_damaged_design(f.tried, f.problem);
  load_builtin_design();
  int result = 0;
  if (f.found) {
    qe_design_status status{};
    const int version = read_design_record(f.data, f.size, &status);
    if (version < 0) end_for_damaged_design(f.tried, status.message);
    result = version > 1 ? 1 : 0;
  }
  load_shapes();
  return result;
}

int load_design_file_checked(const char* name) {
  NamedFile f;
  read_named_file(name ? name : "", f);
  if (!f.found || f.no_memory) return -1;
  qe_design_status status{};
  if (!f.problem) {
    // A trial read: nothing of the current design is touched unless it passes.
    if (qe_design* trial = qe_design_read(f.data, f.size, QE_DESIGN_READ_PLAIN, &status)) qe_design_destroy(trial);
    else f.problem = status.message[0] ? status.message : "damaged design file";
  }
  if (f.problem) {
    if (!*f.problem) qe_dll_printf(QE_DESIGN_TOO_SMALL_TEXT, f.tried.c_str());
    else qe_dll_printf("Sarvint9: %s: %s\n", f.tried.c_str(), f.problem);
    return -1;
  }
  load_builtin_design();
  const int version = read_design_record(f.data, f.size, &status);
  load_shapes();
  return version > 1 ? 1 : 0;
}

bool design_file_exists(const char* name) {
  if (!name || !*name) return false;
  std::string tried = name;
  if (qe_accessA(tried.c_str(), 0) == 0) return true;
  if (name[0] == '/') return false;
  tried = get_rscpath() + "/CONFIG/" + name;
  return qe_accessA(tried.c_str(), 0) == 0 || qe_accessA((tried + ".conf").c_str(), 0) == 0;
}

}  // namespace qe
