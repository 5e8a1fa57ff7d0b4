// Variable access by name and by record: the lookup order, conversions
// between the caller's C types and the variable's type, and writes through
// the variable's source.
#include <cmath>
#include <cstring>
#include <string>

#include "library/core/heap.h"
#include "library/hmi/hmi_internal.h"
#include "library/resources/languages.h"
#include "library/resources/resources.h"

namespace qe::hmi {

namespace {

bool is_text_type(int32_t type) { return type == HMI_STRING || type == HMI_BLOB; }

data_node* find_in(data_node* nodes, int32_t count, const char* name) {
  for (int32_t i = 0; nodes && i < count; ++i)
    if (nodes[i].name && std::strcmp(nodes[i].name, name) == 0) return &nodes[i];
  return nullptr;
}

data_node* find_in_models(hmi_project* p, const char* name) {
  for (int32_t m = 0; p && p->models && m < p->model_count; ++m)
    if (data_node* n = find_in(p->models[m].nodes, p->models[m].node_count, name)) return n;
  return nullptr;
}

// The current value of a record of types 0 to 9; 65548 for texts and blobs.
int read_number(const char* name, hmi_value* v, int32_t* type) {
  if (!name) return HMI_ERR_NO_VARIABLE;
  data_node* r = hmi_lookup_variable(name);
  if (!r) return HMI_ERR_NO_VARIABLE;
  if (r->type < HMI_SINT8 || r->type > HMI_DOUBLE) return HMI_ERR_DATA_TYPE;
  *type = r->type;
  *v = hmi_value{};
  return hmi_variable_get_value(r, v);
}

bool in_int32(double d) { return d >= -2147483647.0 && d <= 2147483647.0; }

// A number stored in a value buffer of `type`; false when it does not fit.
bool store_number(hmi_value* v, int32_t type, double d) {
  *v = hmi_value{};
  double t = std::trunc(d);
  switch (type) {
    case HMI_SINT8: if (t < -128 || t > 127) return false; v->s8 = static_cast<int8_t>(t); return true;
    case HMI_UINT8: if (t < 0 || t > 255) return false; v->u8 = static_cast<uint8_t>(t); return true;
    case HMI_SINT16: if (t < -32768 || t > 32767) return false; v->s16 = static_cast<int16_t>(t); return true;
    case HMI_UINT16: if (t < 0 || t > 65535) return false; v->u16 = static_cast<uint16_t>(t); return true;
    case HMI_SINT32: if (!(t >= -2147483648.0 && t <= 2147483647.0)) return false; v->s32 = static_cast<int32_t>(t); return true;
    case HMI_UINT32: if (!(t >= 0 && t <= 4294967295.0)) return false; v->u32 = static_cast<uint32_t>(t); return true;
    case HMI_SINT64: if (!(t >= -9.223372036854776e18 && t < 9.223372036854776e18)) return false; v->s64 = static_cast<int64_t>(t); return true;
    case HMI_UINT64: if (!(t >= 0 && t < 1.8446744073709552e19)) return false; v->u64 = static_cast<uint64_t>(t); return true;
    case HMI_FLOAT: v->f = static_cast<float>(d); return true;
    case HMI_DOUBLE: v->d = d; return true;
    default: return false;
  }
}

// Writes a value buffer through the record's source.
int write_value(data_node* r, const hmi_value& v) {
  if ((r->flags & HMI_CLASS_MASK) == HMI_CLASS_GUI) return hmi_gui_set_value(r->name, &v);
  if (r->handle == 0) {
    int rc = HMI_VariableOpen(r);
    if (rc != 0) return rc;
  }
  return HMI_VariablePutValue(r, &v);
}

int missing(const char* name) {
  HMI_CheckError(HMI_ERR_NO_VARIABLE, name);
  return HMI_ERR_NO_VARIABLE;
}

std::string expand_macros(const char* text) {
  std::string out;
  for (const char* p = text; *p;) {
    if (std::strncmp(p, "$(LANGDIR)", 10) == 0) {
      const char* dir = qe_get_lang_dir(qe_get_language(qe_rs_name()));
      if (dir) out += dir;
      p += 10;
    } else if (std::strncmp(p, "$(CURRENTWINDOW)", 16) == 0) {
      p += 16;
      int32_t count = 0;
      hmi_window_entry* stack = hmi_window_stack(&count);
      if (count > 0) {
        const hmi_window_entry& top = stack[count - 1];
        int previous = qe_rs_name();
        if (top.resource_id != previous) qe__rs_change(top.resource_id);
        const char* name = XML_WindowIDToName(runtime().current_project, top.window_id);
        if (name) out += name;
        if (top.resource_id != previous && previous >= 0) qe__rs_change(previous);
      }
    } else {
      out += *p++;
    }
  }
  return out;
}

}  // namespace

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API char* AllocString(const char* text) { return text ? dup_text(text) : nullptr; }

QE_API data_node* hmi_lookup_variable(const char* name) {
  if (!name) return nullptr;
  Runtime& rt = runtime();
  if ((rt.start_flags & 0x2) && rt.current_project)
    if (data_node* n = find_in_models(rt.current_project, name)) return n;
  std::string bare = name;
  if (bare.size() >= 3 && bare.compare(0, 2, "$(") == 0 && bare.back() == ')') bare = bare.substr(2, bare.size() - 3);
  int32_t count = 0;
  data_node* gui = hmi_gui_records(&count);
  if (data_node* n = find_in(gui, count, bare.c_str())) return n;
  int32_t windows = 0;
  hmi_window_entry* stack = hmi_window_stack(&windows);
  for (int32_t w = windows - 1; w >= 0; --w)
    if (data_node* n = find_in(stack[w].variables, stack[w].variable_count, bare.c_str())) return n;
  // The model nodes of the first loaded project of the current resource (the
  // current project while none is loaded).
  int32_t count_loaded = 0;
  hmi_resource_entry* projects = hmi_project_resources(&count_loaded);
  int rsc = qe_rs_name();
  for (int32_t i = 0; i < count_loaded; ++i)
    if (projects[i].resource_id == rsc) return find_in_models(projects[i].project, bare.c_str());
  return find_in_models(rt.current_project, bare.c_str());
}

QE_API int HMI_GetLong(const char* name, int32_t* out) {
  hmi_value v;
  int32_t type;
  int rc = read_number(name, &v, &type);
  if (rc != 0) return rc;
  int32_t r;
  switch (type) {
    case HMI_SINT8: r = v.s8; break;
    case HMI_UINT8: r = v.u8; break;
    case HMI_SINT16: r = v.s16; break;
    case HMI_UINT16: r = v.u16; break;
    case HMI_SINT32: r = v.s32; break;
    case HMI_UINT32: r = static_cast<int32_t>(v.u32); break;
    case HMI_SINT64:
      if (v.s64 < -2147483647 || v.s64 > 2147483647) return HMI_ERR_RANGE;
      r = static_cast<int32_t>(v.s64);
      break;
    case HMI_UINT64:
      if (v.u64 > 2147483647u) return HMI_ERR_RANGE;
      r = static_cast<int32_t>(v.u64);
      break;
    default: {
      double d = type == HMI_FLOAT ? v.f : v.d;
      if (!in_int32(d)) return HMI_ERR_RANGE;
      r = static_cast<int32_t>(d);
    }
  }
  if (out) *out = r;
  return 0;
}

QE_API int HMI_GetLongLong(const char* name, int64_t* out) {
  hmi_value v;
  int32_t type;
  int rc = read_number(name, &v, &type);
  if (rc != 0) return rc;
  int64_t r;
  switch (type) {
    case HMI_SINT8: r = v.s8; break;
    case HMI_UINT8: r = v.u8; break;
    case HMI_SINT16: r = v.s16; break;
    case HMI_UINT16: r = v.u16; break;
    case HMI_SINT32: r = v.s32; break;
    case HMI_UINT32: r = v.u32; break;
    case HMI_SINT64: r = v.s64; break;
    case HMI_UINT64: r = static_cast<int64_t>(v.u64); break;
    default: {
      double d = type == HMI_FLOAT ? v.f : v.d;
      if (!(std::fabs(d) < 9.223372036854776e18)) return HMI_ERR_RANGE;
      r = static_cast<int64_t>(d);
    }
  }
  if (out) *out = r;
  return 0;
}

static int read_real(const char* name, double* out) {
  hmi_value v;
  int32_t type;
  int rc = read_number(name, &v, &type);
  if (rc != 0) return rc;
  switch (type) {
    case HMI_SINT8: *out = v.s8; break;
    case HMI_UINT8: *out = v.u8; break;
    case HMI_SINT16: *out = v.s16; break;
    case HMI_UINT16: *out = v.u16; break;
    case HMI_SINT32: *out = v.s32; break;
    case HMI_UINT32: *out = v.u32; break;
    case HMI_SINT64: *out = static_cast<double>(v.s64); break;
    case HMI_UINT64: *out = static_cast<double>(v.u64); break;
    case HMI_FLOAT: *out = v.f; break;
    default: *out = v.d; break;
  }
  return 0;
}

QE_API int HMI_GetFloat(const char* name, float* out) {
  double d;
  int rc = read_real(name, &d);
  if (rc == 0 && out) *out = static_cast<float>(d);
  return rc;
}

QE_API int HMI_GetDouble(const char* name, double* out) {
  double d;
  int rc = read_real(name, &d);
  if (rc == 0 && out) *out = d;
  return rc;
}

QE_API int HMI_GetString(const char* name, char* buffer, int32_t size) { return HMI_GetStringByAddress(name, buffer, size); }

QE_API int HMI_GetStringByAddress(const char* name, char* buffer, int32_t size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (!name) return HMI_ERR_NO_VARIABLE;
  if (data_node* r = hmi_lookup_variable(name)) return HMI_GetVariableString(r, buffer, size);
  data_node temp{};
  temp.name = const_cast<char*>(name);
  int rc = HMI_VariableOpen(&temp);
  if (rc != 0) return rc;
  int32_t n = 0;
  HMI_VariableGetBinaryValue(&temp, buffer, size, &n);
  return 0;
}

QE_API int32_t HMI_GetValueByAddress(const char* name) {
  data_node* r = name ? hmi_lookup_variable(name) : nullptr;
  if (!r) {
    missing(name);
    return -1;
  }
  return HMI_GetVariableValue(r);
}

QE_API int HMI_SetLongByAddress(const char* name, int32_t value) {
  data_node* r = name ? hmi_lookup_variable(name) : nullptr;
  return r ? HMI_SetVariableLong(r, value) : missing(name);
}
QE_API int HMI_SetLong(const char* name, int32_t value) { return HMI_SetLongByAddress(name, value); }

QE_API int HMI_SetLongLongByAddress(const char* name, int64_t value) {
  data_node* r = name ? hmi_lookup_variable(name) : nullptr;
  return r ? HMI_SetVariableLongLong(r, value) : missing(name);
}
QE_API int HMI_SetLongLong(const char* name, int64_t value) { return HMI_SetLongLongByAddress(name, value); }

QE_API int HMI_SetFloatByAddress(const char* name, double value) {
  data_node* r = name ? hmi_lookup_variable(name) : nullptr;
  return r ? HMI_SetVariableFloat(r, value) : missing(name);
}
QE_API int HMI_SetFloat(const char* name, float value) { return HMI_SetFloatByAddress(name, value); }
QE_API int HMI_SetDouble(const char* name, double value) { return HMI_SetFloatByAddress(name, value); }

QE_API int HMI_SetStringByAddress(const char* name, const char* text) {
  data_node* r = name ? hmi_lookup_variable(name) : nullptr;
  return r ? HMI_SetVariableString(r, text) : missing(name);
}
QE_API int HMI_SetString(const char* name, const char* text) { return HMI_SetStringByAddress(name, text); }

QE_API int HMI_SetVariableLong(data_node* r, int32_t value) {
  if (!r || !r->name) return missing(r ? r->name : nullptr);
  if ((r->flags & HMI_CLASS_MASK) == HMI_CLASS_GENERATOR) hmi_generator_write(r->name, value);
  // Texts and blobs take no number (nothing is written).
  if (is_text_type(r->type)) return HMI_ERR_DATA_TYPE;
  hmi_value v{};
  switch (r->type) {
    case HMI_SINT8: case HMI_UINT8: v.u8 = static_cast<uint8_t>(value); break;
    case HMI_SINT16: case HMI_UINT16: v.u16 = static_cast<uint16_t>(value); break;
    case HMI_SINT32: case HMI_UINT32: v.s32 = value; break;
    case HMI_SINT64: case HMI_UINT64: v.s64 = value; break;
    case HMI_FLOAT: v.f = static_cast<float>(value); break;
    case HMI_DOUBLE: v.d = value; break;
    default: break;
  }
  return write_value(r, v);
}

QE_API int HMI_SetVariableLongLong(data_node* r, int64_t value) {
  if (!r || !r->name) return missing(r ? r->name : nullptr);
  if (is_text_type(r->type)) return HMI_ERR_DATA_TYPE;
  hmi_value v{};
  switch (r->type) {
    case HMI_SINT8: case HMI_UINT8: v.u8 = static_cast<uint8_t>(value); break;
    case HMI_SINT16: case HMI_UINT16: v.u16 = static_cast<uint16_t>(value); break;
    case HMI_SINT32: case HMI_UINT32: v.u32 = static_cast<uint32_t>(value); break;
    case HMI_SINT64: case HMI_UINT64: v.s64 = value; break;
    case HMI_FLOAT: v.f = static_cast<float>(static_cast<double>(value)); break;
    case HMI_DOUBLE: v.d = static_cast<double>(value); break;
    default: break;
  }
  return write_value(r, v) == 0 ? 1 : HMI_ERR_NO_VARIABLE;
}

QE_API int HMI_SetVariableFloat(data_node* r, double value) {
  if (!r) return missing(nullptr);
  if (is_text_type(r->type)) return HMI_ERR_DATA_TYPE;
  // A number goes into the variable's own type, toward zero.
  hmi_value v;
  if (!store_number(&v, r->type, value)) return HMI_ERR_RANGE;
  r->value = hmi_value{};
  return write_value(r, v);
}

QE_API int HMI_SetVariableDataValue(data_node* r, const void* value8) {
  if (!r || !value8) return missing(r ? r->name : nullptr);
  std::memcpy(&r->value, value8, 8);
  r->display_state = kStateInvalid;
  return write_value(r, r->value) == 0 ? 1 : HMI_ERR_NO_VARIABLE;
}

QE_API int HMI_SetVariableString(data_node* r, const char* text) {
  if (!r) return missing(nullptr);
  std::string t = text ? (std::strstr(text, "$(") ? expand_macros(text) : std::string(text)) : std::string();
  if ((r->flags & HMI_CLASS_MASK) == HMI_CLASS_GUI) return hmi_gui_set_text(r->name, t.c_str());
  if (r->handle == 0) {
    int rc = HMI_VariableOpen(r);
    if (rc != 0) return rc;
  }
  return HMI_VariablePutString(r, text ? t.c_str() : nullptr, static_cast<int32_t>(t.size()) + 1);
}

QE_API int32_t HMI_GetVariableValue(data_node* r) {
  if (!r) {
    missing(nullptr);
    return -1;
  }
  if ((r->flags & HMI_CLASS_MASK) == HMI_CLASS_GUI) {
    if (hmi_gui_get_value(r->name, &r->value) != 0) return -1;
  } else {
    if (r->handle == 0 && HMI_VariableOpen(r) != 0) return -1;
    if (hmi_variable_get_value(r, &r->value) != 0) return -1;
  }
  const hmi_value& v = r->value;
  switch (r->type) {
    case HMI_SINT8: return v.s8;
    case HMI_UINT8: return v.u8;
    case HMI_SINT16: return v.s16;
    case HMI_UINT16: return v.u16;
    case HMI_SINT32: case HMI_UINT32: case HMI_SINT64: case HMI_UINT64: return v.s32;
    case HMI_FLOAT: return in_int32(v.f) ? static_cast<int32_t>(v.f) : -1;
    case HMI_DOUBLE: return in_int32(v.d) ? static_cast<int32_t>(v.d) : -1;
    default: return -1;
  }
}

QE_API int HMI_GetVariableString(data_node* r, char* buffer, int32_t size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (!r) {
    missing(nullptr);
    return 0;
  }
  if ((r->flags & HMI_CLASS_MASK) == HMI_CLASS_GUI) {
    if (hmi_gui_get_text(r->name, buffer, size) != 0) return 0;
    return static_cast<int>(std::strlen(buffer));
  }
  if (r->handle == 0) HMI_VariableOpen(r);
  if (r->handle == 0 && (r->flags & HMI_CLASS_MASK) != HMI_CLASS_SYSTEM) return 0;
  int32_t n = 0;
  if (HMI_VariableGetBinaryValue(r, buffer, size, &n) != 0) {
    buffer[0] = 0;
    return 0;
  }
  return static_cast<int>(std::strlen(buffer));
}

QE_API const char* HMI_GetVariableValueString(const data_node* r) {
  static char text[64];
  if (!r) return "";
  const hmi_value& v = r->value;
  switch (r->type) {
    case HMI_SINT8: std::snprintf(text, sizeof text, "%d", v.s8); break;
    case HMI_SINT16: std::snprintf(text, sizeof text, "%d", v.s16); break;
    case HMI_UINT8: std::snprintf(text, sizeof text, "%u", v.u8); break;
    case HMI_UINT16: std::snprintf(text, sizeof text, "%u", v.u16); break;
    case HMI_SINT32: std::snprintf(text, sizeof text, "%ld", static_cast<long>(v.s32)); break;
    case HMI_UINT32: std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(v.u32)); break;
    case HMI_SINT64: std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v.s64)); break;
    case HMI_UINT64: std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(v.u64)); break;
    case HMI_FLOAT: std::snprintf(text, sizeof text, "%f", static_cast<double>(v.f)); break;
    case HMI_DOUBLE: std::snprintf(text, sizeof text, "%f", v.d); break;
    default: std::snprintf(text, sizeof text, "wrong data type"); break;
  }
  return text;
}

}  // extern "C"
