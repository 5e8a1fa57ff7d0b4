// Value texts: the placeholders of a format text, its macros and unit
// conversion, and reading input text back into a variable's value.
#include <vector>
#include <utility>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "library/core/heap.h"
#include "library/files/dirs.h"
#include "library/hmi/hmi_internal.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/languages.h"
#include "library/resources/resources.h"

namespace qe::hmi {

namespace {

constexpr size_t kTextRoom = 1000;  // a display text with its end

struct Placeholder {
  const char* text;
  const char* format;
  int date_code;
};

constexpr Placeholder kPlaceholders[] = {
    {"$(s)", "%s", 0},
    {"$(x)", "%d", 0},
    {"$(xx)", "%02d", 0},
    {"$(xxx)", "%03d", 0},
    {"$(xxxx)", "%04d", 0},
    {"$(xxxxx)", "%05d", 0},
    {"$(xxxxxx)", "%06d", 0},
    {"$(xxxxxxx)", "%07d", 0},
    {"$(xxxxxxxx)", "%08d", 0},
    {"$(f)", "%f", 0},
    {"$(f.x)", "%.01f", 0},
    {"$(f.xx)", "%.02f", 0},
    {"$(f.xxx)", "%.03f", 0},
    {"$(f.xxxx)", "%.04f", 0},
    {"$(f.xxxxx)", "%.05f", 0},
    {"$(f.xxxxxx)", "%.06f", 0},
    {"$(f.xxxxxxx)", "%.07f", 0},
    {"$(f.xxxxxxxx)", "%.08f", 0},
    {"$(f E)", "%G", 0},
    {"$(f.x E)", "%.01G", 0},
    {"$(f.xx E)", "%.02G", 0},
    {"$(f.xxx E)", "%.03G", 0},
    {"$(f.xxxx E)", "%.04G", 0},
    {"$(f.xxxxx E)", "%.05G", 0},
    {"$(f.xxxxxx E)", "%.06G", 0},
    {"$(f.xxxxxxx E)", "%.07G", 0},
    {"$(f.xxxxxxxx E)", "%.08G", 0},
    {"$(#x)", "0x%x", 0},
    {"$(#xx)", "0x%02x", 0},
    {"$(#xxx)", "0x%03x", 0},
    {"$(#xxxx)", "0x%04x", 0},
    {"$(#xxxxx)", "0x%05x", 0},
    {"$(#xxxxxx)", "0x%06x", 0},
    {"$(#xxxxxxx)", "0x%07x", 0},
    {"$(#xxxxxxxx)", "0x%08x", 0},
    {"$(yyyy-mm-dd)", "%s", 1},
    {"$(yyyy mm dd)", "%s", 2},
    {"$(yyyy Mon dd)", "%s", 3},
    {"$(yyyy Month dd)", "%s", 4},
    {"$(yyyy Month dd, Day)", "%s", 5},
};
static_assert(sizeof kPlaceholders / sizeof kPlaceholders[0] == 40);

bool starts(const char* at, const char* piece) { return std::strncmp(at, piece, std::strlen(piece)) == 0; }

// The double-quoted value after `key` in an attribute text.
bool key_value(const char* attributes, const char* key, char* out, int size) {
  const char* at = attributes ? std::strstr(attributes, key) : nullptr;
  if (!at) return false;
  return XML_ReadTagEntry(at + std::strlen(key), out, size) > 0;
}

const std::string& visu_path() {
  // Kept for the life of the process, as it was first asked.
  static const std::string path = [] {
    hmi_project* p = runtime().current_project;
    if (p && p->file_name) {
      std::string f = p->file_name;
      size_t cut = f.find_last_of("/\\");
      if (cut != std::string::npos) return f.substr(0, cut);
    }
    char base[1024] = {};
    qe_get_sarvint9_pathA(base);
    return std::string(base) + "/RSC";
  }();
  return path;
}

std::string language_dir() {
  int lang = qe_get_language(qe_rs_name());
  const char* dir = qe_get_lang_dir(lang == -1 ? 1 : lang);
  return dir ? dir : "";
}

// printf of one number by the format's conversion letter.
std::string print_value(const char* format, int32_t type, const hmi_value& v) {
  char b[512];
  char conv = format[std::strlen(format) - 1];
  if (conv == 'f') std::snprintf(b, sizeof b, format, static_cast<double>(static_cast<float>(value_to_double(type, v))));
  else if (conv == 'G') std::snprintf(b, sizeof b, format, value_to_double(type, v));
  else std::snprintf(b, sizeof b, format, value_to_int32(type, v));
  return b;
}

// The text an element of the array the record's from text names, when the
// value is a valid index of it.
bool array_element_text(const data_node* r, const hmi_value& v, std::string* out) {
  if (!r->from) return false;
  hmi_project* p = runtime().current_project;
  data_node* head = HMI_FindVariableInModelDescription(p, r->from);
  if (!head || head->type != HMI_KIND_ARRAY || head->dimension < 1) return false;
  int32_t index = value_to_int32(r->type, v);
  if (index < 0 || index >= head->dimension) return false;
  std::string name = std::string(r->from) + "[" + std::to_string(index) + "]";
  data_node* element = HMI_FindVariableInModelDescription(p, name.c_str());
  if (!element) return false;
  data_node temp = *element;
  temp.handle = 0;
  char text[kTextRoom] = {};
  int32_t n = 0;
  if (HMI_VariableGetBinaryValue(&temp, text, sizeof text, &n) != 0) return false;
  *out = text;
  return true;
}

// Puts `arg` at the first "%s" or "%S" and turns "%%" into "%"; any other
// percent sign stays as written (a project's text is no printf format).
std::string put_text(const std::string& t, const std::string& arg) {
  std::string out;
  bool put = false;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '%' && i + 1 < t.size()) {
      char c = t[i + 1];
      if (c == '%') {
        out += '%';
        ++i;
        continue;
      }
      if ((c == 's' || c == 'S') && !put) {
        out += arg;
        put = true;
        ++i;
        continue;
      }
    }
    out += t[i];
  }
  return out;
}

// Integer value of a hex text of up to `digits` digits; false when too long or bad.
bool parse_hex(const char* text, int digits, uint64_t* out) {
  if (!text) return false;
  const char* p = text;
  if (p[0] && (p[1] == 'x' || p[1] == 'X')) p += 2;
  size_t n = std::strlen(p);
  if (n > static_cast<size_t>(digits)) return false;
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(p[i])));
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return false;
    v = v << 4 | static_cast<uint64_t>(d);
  }
  *out = v;
  return true;
}

bool is_unsigned(int32_t type) {
  return type == HMI_UINT8 || type == HMI_UINT16 || type == HMI_UINT32 || type == HMI_UINT64;
}

}  // namespace

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API int32_t hmi_placeholder_count(void) { return static_cast<int32_t>(sizeof kPlaceholders / sizeof kPlaceholders[0]); }

QE_API const char* hmi_placeholder(int32_t index, const char** printf_format) {
  if (index < 0 || index >= hmi_placeholder_count()) return nullptr;
  if (printf_format) *printf_format = kPlaceholders[index].format;
  return kPlaceholders[index].text;
}

QE_API int hmi_unit_scaling(const char* format, hmi_unit_scale* s) {
  if (!s) return 0;
  s->offset_before = 0;
  s->factor = 1;
  s->offset_after = 0;
  s->unit[0] = 0;
  s->start = s->end = -1;
  const char* at = format ? std::strstr(format, "$(System") : nullptr;
  if (!at) return 0;
  const char* close = std::strchr(at, ')');
  if (!close) return 0;
  std::string name(at + 2, close);
  data_node* unit = HMI_FindVariableInModelDescription(runtime().current_project, name.c_str());
  if (!unit || (unit->flags & HMI_CLASS_MASK) != HMI_CLASS_UNIT) return 0;
  s->start = static_cast<int32_t>(at - format);
  s->end = static_cast<int32_t>(close + 1 - format);
  hmi_table_entry* e = hmi_local_find(unit->name);
  int selector = e ? e->value[0] : unit->value.bytes[0];
  char v[64];
  if (selector == 0) return key_value(unit->attributes, "unit1=", s->unit, sizeof s->unit);
  if (selector != 1) return 0;
  if (key_value(unit->attributes, "offset_before=", v, sizeof v)) s->offset_before = std::atof(v);
  if (key_value(unit->attributes, "factor=", v, sizeof v)) s->factor = std::atof(v);
  if (key_value(unit->attributes, "offset_after=", v, sizeof v)) s->offset_after = std::atof(v);
  return key_value(unit->attributes, "unit2=", s->unit, sizeof s->unit);
}

QE_API char* hmi_format_date(int32_t value, int32_t code) {
  char text[1000] = {};
  hmi_date_text(text, date_format(code), value);
  return text[0] ? dup_text(text) : nullptr;
}

QE_API void hmi_format_value(data_node* r, const void* value8, char* out) {
  format_value_text(r, value8, out, kTextRoom);
}

}  // extern "C"

namespace qe::hmi {

void format_value_text(data_node* r, const void* value8, char* out, size_t room) {
  if (!out || room == 0) return;
  out[0] = 0;
  const size_t keep = room - 1;
  if (!r || !r->attributes) return;
  const char* format = r->attributes;
  hmi_value v{};
  if (value8) std::memcpy(&v, value8, 8);
  hmi_unit_scale scale;
  int have_unit = hmi_unit_scaling(format, &scale);
  if (value8 && have_unit && r->type >= HMI_SINT8 && r->type <= HMI_DOUBLE)
    v = value_from_double(r->type, (value_to_double(r->type, v) + scale.offset_before) * scale.factor + scale.offset_after);

  std::string text;
  char* date = nullptr;
  const size_t n = std::strlen(format);
  for (size_t i = 0; i < n && text.size() < 4 * keep;) {
    const char* at = format + i;
    if (static_cast<int32_t>(i) == scale.start) {
      i = static_cast<size_t>(scale.end);
      continue;
    }
    if (*at != '$' && *at != '%') {
      text += *at;
      ++i;
      continue;
    }
    std::string piece;
    size_t used = 0;
    char buffer[1024] = {};
    if (starts(at, "$(UNIT)")) {
      piece = scale.unit, used = 7;
    } else if (starts(at, "$(LANGUAGE)")) {
      piece = language_dir(), used = 11;
    } else if (starts(at, "$(SARVINT9)")) {
      qe_get_sarvint9_pathA(buffer);
      piece = buffer, used = 11;
    } else if (starts(at, "$(USER_PATH)")) {
      qe_get_sarvint9_user_pathA(buffer);
      piece = buffer, used = 12;
    } else if (starts(at, "$(VISUPATH)")) {
      piece = visu_path(), used = 11;
    } else {
      for (const Placeholder& p : kPlaceholders)
        if (starts(at, p.format)) {
          piece = p.format, used = std::strlen(p.format);
          break;
        }
      if (!used)
        for (const Placeholder& p : kPlaceholders) {
          if (!starts(at, p.text)) continue;
          used = std::strlen(p.text);
          if (!value8) break;
          if (p.date_code) {
            int32_t seconds = r->type >= HMI_SINT32 && r->type <= HMI_UINT64 ? v.s32 : -1;
            if (date) qe_free(date);
            date = hmi_format_date(seconds, p.date_code);
            piece = "%s";
          } else if (!std::strcmp(p.format, "%s")) {
            piece = "%s";
          } else {
            piece = print_value(p.format, r->type, v);
          }
          break;
        }
      if (!used) piece = *at, used = 1;
    }
    text += piece;
    i += used;
  }

  if (text.find("%s") != std::string::npos || text.find("%S") != std::string::npos) {
    std::string arg;
    if (date) arg = date;
    else if (!array_element_text(r, v, &arg) && r->text_value) arg = r->text_value;
    text = put_text(text, arg);
  }
  if (date) qe_free(date);
  if (text.size() > keep) text.resize(keep);
  std::memcpy(out, text.c_str(), text.size() + 1);
}

}  // namespace qe::hmi

extern "C" {

QE_API int32_t hmi_parse_hex(const char* text) {
  uint64_t v = 0;
  return parse_hex(text, 8, &v) ? static_cast<int32_t>(v) : -1;
}

QE_API int HMI_SetVariableFromString(data_node* r, const char* text) {
  if (!r || !text) return 0;
  const int32_t type = r->type;
  if (type < HMI_SINT8 || type > HMI_DOUBLE) return 0;
  hmi_value v{};
  // The number before its cut to the type's width: what the limits compare.
  int64_t wide = 0;
  double real = 0;
  if (r->attributes && !std::strcmp(r->attributes, "hex")) {
    if (type <= HMI_UINT32) {
      wide = hmi_parse_hex(text);
      v.s32 = static_cast<int32_t>(wide);
    } else if (type <= HMI_UINT64) {
      uint64_t u = 0;
      v.u64 = parse_hex(text, 16, &u) ? u : UINT64_MAX;
      wide = v.s64;
    } else {
      real = std::strtod(text, nullptr);
      v = value_from_double(type, real);
    }
  } else {
    real = std::atof(text);
    hmi_unit_scale scale;
    if (r->attributes && hmi_unit_scaling(r->attributes, &scale))
      real = (real - scale.offset_after) / scale.factor - scale.offset_before;
    if (type <= HMI_SINT32) {
      double t = std::trunc(real);
      wide = t >= -2147483648.0 && t < 2147483648.0 ? static_cast<int32_t>(t) : INT32_MIN;
      v.s32 = static_cast<int32_t>(wide);
    } else {
      v = value_from_double(type, real);
      wide = type == HMI_UINT32 ? static_cast<int64_t>(v.u32) : v.s64;
    }
  }
  // Cut to the width (little-endian: the low bytes stay where they are).
  if (type == HMI_SINT8 || type == HMI_UINT8) std::memset(v.bytes + 1, 0, 7);
  else if (type == HMI_SINT16 || type == HMI_UINT16) std::memset(v.bytes + 2, 0, 6);
  else if (type == HMI_SINT32 || type == HMI_UINT32) std::memset(v.bytes + 4, 0, 4);

  if (compare_values(type, r->min, r->max) != 0) {
    const hmi_value* bound = nullptr;
    if (type == HMI_FLOAT || type == HMI_DOUBLE) {
      double d = value_to_double(type, v);
      if (d < value_to_double(type, r->min)) bound = &r->min;
      else if (d > value_to_double(type, r->max)) bound = &r->max;
    } else if (type == HMI_SINT64 || type == HMI_UINT64) {
      if (compare_values(type, v, r->min) < 0) bound = &r->min;
      else if (compare_values(type, v, r->max) > 0) bound = &r->max;
    } else if (is_unsigned(type)) {
      uint32_t u = static_cast<uint32_t>(wide);
      if (u < static_cast<uint32_t>(value_to_int32(type, r->min))) bound = &r->min;
      else if (u > static_cast<uint32_t>(value_to_int32(type, r->max))) bound = &r->max;
    } else {
      if (wide < value_to_int32(type, r->min)) bound = &r->min;
      else if (wide > value_to_int32(type, r->max)) bound = &r->max;
    }
    if (bound) {
      v = *bound;
      runtime().handled_object = -1;
      if (r->previous_text) qe_free(r->previous_text);
      r->previous_text = nullptr;
    }
  }
  r->value = v;
  return 0;
}

}  // extern "C"
