// The editor's working design: defaults, reading, writing and conf.path.
#include "tools/QeDesign/design_model.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "library/resources/builtin_faces.h"
#include "library/core/heap.h"
#include "library/resources/design_edit.h"

namespace qe::qedesign {
namespace {

constexpr int32_t kUnset = -1;
constexpr long kMaxConfPath = 4096;
constexpr int kFileSymbolsOld = 20, kFileSymbolsKept = 29;

// Script groups: the first rows of the shared face table.
static_assert(QE_DESIGN_FONT_GROUPS <= qe::kBuiltinFaceRows && QE_DESIGN_FONT_NAMES == qe::kBuiltinFaceFields);
constexpr const auto& kFontRows = qe::kBuiltinFaces;

int32_t font_word(int type, int height) { return (type & 0xFF) | (height & 0xFF) << 8; }

void apply_editor_defaults(design_header& h) {
  h.active_caption_color = 14;
  h.inactive_caption_color = 8;
  h.image_select_color = 14;
  h.colour_29 = 7;
  h.menu_color = 7;
  h.menu_select_back_color = 7;
  h.face_color = 8;
  h.window_color = 8;
  h.select_color = 4;
  h.select_text_color = 15;
  h.button_color = 15;
  h.dialog_color_1 = 14;
  h.edit_frame_color = 7;
  h.box_frame_color = kUnset;
  h.symbol_color = kUnset;
  h.scroll_colors = kUnset;
  h.flags_a &= ~QE_DESIGN_A_SCROLL_COLORS;
  h.font_height = 12;
  h.font_type = 2;
  h.input_font_height = h.list_font_height = 16;
  h.input_font_type = h.list_font_type = 56;
  h.menu_font_height = 12;
  h.menu_font_type = 58;
  h.spare_font_height = 12;
  h.spare_font_type = 56;
  h.caption_font_height = 12;
  h.caption_font_type = 58;
  h.dialog_font_height = 16;
  h.dialog_font_type = 58;
  h.group_font = int32_t((uint32_t(h.group_font) & 0x00FF0000u) | uint32_t(font_word(56, 12)));
  h.caption_height = 24;
  h.menu_height = 24;
  h.timer_1 = 300000;
  h.focus_style = 1;
  const uint8_t bytes[8] = {100, 32, 1, 2, 0, 1, 0, 2};
  std::memcpy(h.byte_settings, bytes, sizeof bytes);
  h.icon_label = int32_t(100u | 60u << 8 | 56u << 16 | (12u | 0x80u) << 24);
}

bool is_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Image copy_symbol(const qe_design_symbol& s) {
  return s.data && s.size > 0 ? Image(s.data, s.data + s.size) : Image{};
}

// Symbols of a file: from version 13 all of them; older files only over the first
// 29 (20 up to version 9) of the default symbols.
void take_symbols(Working& w, const qe_design& d, const std::string& install) {
  if (d.header.version >= 13) {
    for (int i = 0; i < kSymbols; ++i) w.symbols[size_t(i)] = i < d.symbol_count ? copy_symbol(d.symbols[i]) : Image{};
    return;
  }
  w.symbols = default_symbols(install);
  const int kept = d.header.version <= 9 ? kFileSymbolsOld : kFileSymbolsKept;
  for (int i = 0; i < kept && i < d.symbol_count; ++i) w.symbols[size_t(i)] = copy_symbol(d.symbols[i]);
}

}  // namespace

const qe_design& builtin_design() {
  static const qe_design* design = qe_design_create_default();
  return *design;
}

const font_map_table& builtin_font_table() {
  static const font_map_table table = [] {
    font_map_table t{};
    for (int g = 0; g < QE_DESIGN_FONT_GROUPS; ++g)
      for (int n = 0; n < QE_DESIGN_FONT_NAMES; ++n)
        std::strncpy(t.face[g][n], kFontRows[g][n], QE_DESIGN_FONT_NAME_SIZE - 1);
    return t;
  }();
  return table;
}

Working editor_defaults() {
  Working w;
  const qe_design& b = builtin_design();
  w.header = b.header;
  apply_editor_defaults(w.header);
  for (int i = 0; i < kSymbols && i < b.symbol_count; ++i) w.symbols[size_t(i)] = copy_symbol(b.symbols[i]);
  return w;
}

std::string default_design_file(const std::string& install) { return install + "/CONFIG/qe.conf"; }
std::string default_symbol_file(const std::string& install) {
  return install + "/CONFIG/VarnokDefaultSymbols.sym";
}

SymbolTable default_symbols(const std::string& install) {
  SymbolTable table;
  const qe_design& b = builtin_design();
  for (int i = 0; i < kSymbols && i < b.symbol_count; ++i) table[size_t(i)] = copy_symbol(b.symbols[i]);
  std::vector<uint8_t> bytes;
  if (!read_file_bytes(default_symbol_file(install), kMaxDefaultSymbolBytes, &bytes)) return table;
  const std::vector<Image> read = read_symbols(bytes.data(), bytes.size());
  for (size_t i = 0; i < read.size(); ++i) table[i] = read[i];
  return table;
}

bool load_design(Working& w, const std::string& path, const std::string& install, std::string* why) {
  qe_design_status status{};
  qe_design* d = qe_design_read_file(path.c_str(), QE_DESIGN_READ_EDITOR, &status);
  if (!d) {
    if (why) *why = status.message;
    return false;
  }
  Working next = w;
  next.header = d->header;
  take_symbols(next, *d, install);
  next.mouse_forms.reset();
  if (d->header.version >= 12 && d->has_mouse_forms) {
    MouseForms forms;
    std::memcpy(forms.data(), d->mouse_forms, sizeof forms);
    keep_mouse_forms(next, forms);
  }
  next.font_table.reset();
  // A table without names stands for the built-in one, as the server takes it.
  if (d->has_font_table && d->header.font_group_count >= 9 && d->font_table.face[0][0][0])
    keep_font_table(next, d->font_table);
  qe_design_destroy(d);
  qe_design_convert_old_styles(&next.header);
  const design_style& five = next.header.design_styles[5];
  next.options = five.word[0] == 2 && five.word[1] == 2 ? QE_DESIGN_PARAMETER_FRAME : 0;
  next.path = path;
  next.modified = false;
  w = std::move(next);
  return true;
}

std::vector<uint8_t> design_file_image(const Working& w, std::string* why) {
  auto* d = new qe_design{};
  d->header = w.header;
  qe_design_complete_for_writing(&d->header, w.options);
  qe_design_symbol symbols[kSymbols] = {};
  for (int i = 0; i < kSymbols; ++i) {
    const Image& s = w.symbols[size_t(i)];
    symbols[i].data = s.empty() ? nullptr : const_cast<uint8_t*>(s.data());
    symbols[i].size = int32_t(s.size());
  }
  int leading = 0;
  int version = qe_design_editor_version(symbols, kSymbols, &leading);
  // Version 12 places its icons by position: without all 37 only 13 reads back.
  if (leading < kSymbols) version = 13;
  d->symbol_count = leading;
  for (int i = 0; i < leading; ++i) d->symbols[i] = symbols[i];
  std::memcpy(d->mouse_forms, mouse_forms_of(w).data(), sizeof d->mouse_forms);
  d->font_table = font_table_of(w);
  long size = 0;
  qe_design_status status{};
  void* bytes = qe_design_write(d, version, &size, &status);
  delete d;
  if (!bytes) {
    if (why) *why = status.message;
    return {};
  }
  std::vector<uint8_t> out(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + size);
  qe_free(bytes);
  return out;
}

bool save_design(const Working& w, const std::string& path, std::string* why) {
  const std::vector<uint8_t> bytes = design_file_image(w, why);
  if (bytes.empty()) return false;
  if (write_file_bytes(path, bytes)) return true;
  if (why) *why = "cannot create " + path;
  return false;
}

std::string conf_path_file(const std::string& user_dir) {
  std::string path(user_dir.size() + sizeof "/" QE_CONF_PATH_NAME, '\0');
  const int n = qe_design_conf_path(user_dir.c_str(), path.data(), int(path.size()));
  path.resize(n < 0 ? 0 : size_t(n));
  return path;
}

std::string read_conf_path(const std::string& user_dir) {
  std::vector<uint8_t> bytes;
  if (!read_file_bytes(conf_path_file(user_dir), kMaxConfPath + 1, &bytes) || long(bytes.size()) > kMaxConfPath)
    return {};
  std::string path(bytes.begin(), bytes.end());
  path.resize(std::strlen(path.c_str()));  // the whole content is the path
  return path;
}

bool write_conf_path(const std::string& user_dir, const std::string& design) {
  return write_file_bytes(conf_path_file(user_dir), std::vector<uint8_t>(design.begin(), design.end()));
}

bool delete_conf_path(const std::string& user_dir) {
  const std::string file = conf_path_file(user_dir);
  return ::unlink(file.c_str()) == 0 || errno == ENOENT;
}

void load_start_design(Working& w, const std::string& argument, const std::string& user_dir,
                       const std::string& install) {
  const std::string chosen = !argument.empty() ? argument : read_conf_path(user_dir);
  if (!chosen.empty() && load_design(w, chosen, install, nullptr)) return;
  if (load_design(w, default_design_file(install), install, nullptr)) return;
  w.path.clear();
}

std::string with_conf_suffix(const std::string& name) {
  const bool ends = name.size() >= 5 && name.compare(name.size() - 5, 5, ".conf") == 0;
  return name.size() < 6 || !ends ? name + ".conf" : name;
}

std::string design_argument(int argc, char** argv) {
  for (int i = 1; i < argc && argv[i]; ++i)
    if (std::strstr(argv[i], ".conf") || std::strstr(argv[i], ".CONF")) return argv[i];
  return {};
}

ActiveChoice active_choice(const std::string& field) {
  if (field.empty() || field.find("qe.conf") != std::string::npos) return ActiveChoice::default_design;
  return is_file(field) ? ActiveChoice::file : ActiveChoice::missing;
}

void keep_mouse_forms(Working& w, const MouseForms& forms) {
  if (std::memcmp(forms.data(), builtin_design().mouse_forms, sizeof forms) == 0)
    w.mouse_forms.reset();
  else
    w.mouse_forms = forms;
}

void keep_font_table(Working& w, const font_map_table& table) {
  if (std::memcmp(&table, &builtin_font_table(), sizeof table) == 0)
    w.font_table.reset();
  else
    w.font_table = table;
}

const MouseForms& mouse_forms_of(const Working& w) {
  return w.mouse_forms ? *w.mouse_forms : *reinterpret_cast<const MouseForms*>(builtin_design().mouse_forms);
}

const font_map_table& font_table_of(const Working& w) { return w.font_table ? *w.font_table : builtin_font_table(); }

}  // namespace qe::qedesign
