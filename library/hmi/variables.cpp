// Variable records and their sources: the dispatch by class between a record
// and the local tables, the GUI table, the generators and the middlewares.
// A middleware entry the loaded runtime lacks answers 65545 when a call reaches it.
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/core/signals.h"
#include "library/hmi/hmi_internal.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/trace/debug_channel.h"
#include "library/trace/trace.h"

namespace qe::hmi {

namespace {

uint32_t klass(const data_node* r) { return r->flags & HMI_CLASS_MASK; }
bool local_class(const data_node* r) {
  uint32_t c = klass(r);
  return c == HMI_CLASS_LOCAL || c == HMI_CLASS_UNIT || c == HMI_CLASS_SYSTEM;
}
bool is_system(const data_node* r) { return r->name && std::strncmp(r->name, "System.", 7) == 0; }

MiddlewareEntries& mw() { return middleware(); }
int32_t handle32(const data_node* r) { return static_cast<int32_t>(r->handle); }

// A Gamma number as the runtime's code, shown with the variable's name.
int gamma_result(int32_t rc, const data_node* r) {
  if (rc == 0) return 0;
  const int code = rc + HMI_GAMMA_ERROR_BASE;
  HMI_CheckError(code, r->name);
  return code;
}

int open_gamma(data_node* r) {
  if (!mw().ga_pv_open) return HMI_ERR_NOT_AVAILABLE;
  int32_t handle = 0;
  int32_t rc = mw().ga_pv_open(&handle, r->name, 2);
  if (rc != 0) {
    // "station:variable" is tried once more as ":variable".
    const char* colon = std::strchr(r->name, ':');
    if (!colon) return rc;
    handle = 0;
    rc = mw().ga_pv_open(&handle, colon, 2);
    if (rc != 0) return gamma_result(rc, r);
  }
  r->handle = handle;
  return 0;
}

int open_logicad(data_node* r) {
  if (!mw().adapter_open) return HMI_ERR_NOT_AVAILABLE;
  const char* name = r->name;
  if (std::strncmp(name, "Variables.", 10) == 0) name += 10;
  int32_t id = 0;
  const int rc = mw().adapter_open(&id, name, 6);
  r->handle = id;
  return rc;
}

// The node of the same name in the project's model description.
data_node* described(hmi_project* p, const data_node* r) {
  return HMI_FindVariableInModelDescription(p ? p : runtime().current_project, r->name);
}

int32_t index_of(const hmi_table_entry* e) {
  return static_cast<int32_t>(e - local_table().entries);
}

std::string value_text(int type, const hmi_value& v) {
  char b[64];
  switch (type) {
    case HMI_SINT8: std::snprintf(b, sizeof b, "%d)", v.s8); break;
    case HMI_SINT16: std::snprintf(b, sizeof b, "%d)", v.s16); break;
    case HMI_UINT8: std::snprintf(b, sizeof b, "%u)", v.u8); break;
    case HMI_UINT16: std::snprintf(b, sizeof b, "%u)", v.u16); break;
    case HMI_SINT32: std::snprintf(b, sizeof b, "%ld)", static_cast<long>(v.s32)); break;
    case HMI_UINT32: std::snprintf(b, sizeof b, "%lu)", static_cast<unsigned long>(v.u32)); break;
    case HMI_SINT64: std::snprintf(b, sizeof b, "%lld)", static_cast<long long>(v.s64)); break;
    case HMI_UINT64: std::snprintf(b, sizeof b, "%llu)", static_cast<unsigned long long>(v.u64)); break;
    case HMI_FLOAT: std::snprintf(b, sizeof b, "%f)", static_cast<double>(v.f)); break;
    case HMI_DOUBLE: std::snprintf(b, sizeof b, "%g)", v.d); break;
    default: return "wrong data type)";
  }
  return b;
}

// Sets min and max of the record from the object actions that use it.
void limits_from_objects(hmi_project* p, data_node* r) {
  int32_t lo = 0, hi = 0;
  bool found = false;
  int rsc = qe_rs_name();
  for (int32_t w = 0; p->windows && w < p->window_count; ++w) {
    hmi_window& win = p->windows[w];
    for (int32_t o = 0; win.objects && o < win.object_count; ++o) {
      hmi_object& obj = win.objects[o];
      for (int32_t i = 0; obj.references && i < obj.reference_count; ++i) {
        data_node& a = obj.references[i];
        if (!a.name || std::strcmp(a.name, r->name) != 0 || a.amin != a.amax || a.object_type != -1) continue;
        a.object_type = 0;
        switch (a.code & HMI_CODE_MASK) {
          case HMI_BUTTON: case HMI_DISABLED: case HMI_VISIBILITY: a.amin = 0, a.amax = 1; break;
          case HMI_GAUGE: HMI_RetrieveGUIProperties(&a); break;
          case HMI_SLIDER: {
            int n = qe_get_length(a.window_id, a.object_id);
            a.amin = 0, a.amax = n > 0 ? n - 1 : 0;
            break;
          }
          case HMI_COLOR: case HMI_FILL_COLOR: case HMI_LINE_COLOR: case HMI_TEXT_COLOR: a.amin = 0, a.amax = 256; break;
          default: break;
        }
        if (!found || a.amin < lo) lo = a.amin;
        if (!found || a.amax > hi) hi = a.amax;
        found = true;
      }
    }
  }
  if (rsc >= 0) qe__rs_change(rsc);
  if (!found || lo == hi) return;
  hmi_value vlo{}, vhi{};
  switch (r->type) {
    case HMI_FLOAT: vlo.f = static_cast<float>(lo), vhi.f = static_cast<float>(hi); break;
    case HMI_DOUBLE: vlo.d = lo, vhi.d = hi; break;
    case HMI_SINT64: case HMI_UINT64: vlo.s64 = lo, vhi.s64 = hi; break;
    default: vlo.s32 = lo, vhi.s32 = hi; break;
  }
  r->min = vlo;
  r->max = vhi;
}

}  // namespace

hmi_table_entry* hmi_find_local_entry(data_node* r) {
  SharedTable& t = local_table();
  if (!r || !t.entries) return nullptr;
  auto* e = reinterpret_cast<hmi_table_entry*>(r->handle);
  if (e >= t.entries && e < t.entries + t.count && r->name && std::strcmp(e->name, r->name) == 0) return e;
  int32_t i = t.find(r->name);
  if (i < 0) return nullptr;
  r->handle = reinterpret_cast<intptr_t>(&t.entries[i]);
  return &t.entries[i];
}

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API int HMI_VariableOpen(data_node* r) {
  if (!r) return HMI_ERR_NO_VARIABLE;
  qe_write_protoA("\fHMI_VariableOpen(\"%s\",0x%x)", r->name ? r->name : "", r->flags);
  int result = HMI_ERR_NOT_AVAILABLE;
  if (r->name && (local_class(r) || klass(r) == HMI_CLASS_GENERATOR)) {
    if (is_system(r) && hmi_system_value(r, nullptr, &r->value)) {
      r->handle = 0;
      result = 0;
    } else {
      result = hmi_find_local_entry(r) ? 0 : HMI_ERR_NO_VARIABLE;
    }
  } else if (r->name && klass(r) == HMI_CLASS_GUI) {
    int32_t i = GUI_FindVariableByAddress(r->name) ? 0 : -1;
    result = i < 0 ? HMI_ERR_NO_VARIABLE : 0;
  } else if (r->name && klass(r) == HMI_CLASS_GAMMA) {
    result = open_gamma(r);
  } else if (r->name && klass(r) == HMI_CLASS_LOGICAD) {
    result = open_logicad(r);
  }
  if (result == 0 && !is_system(r)) hmi_variable_type(runtime().current_project, r, &r->type);
  qe_write_protoA("\x9dreturn %d", result);
  return result;
}

QE_API int hmi_variable_get_value(data_node* r, void* value8) {
  if (!r || !value8) return HMI_ERR_NO_VARIABLE;
  switch (klass(r)) {
    case HMI_CLASS_LOCAL: case HMI_CLASS_UNIT: case HMI_CLASS_SYSTEM: {
      if (r->handle == 0 && is_system(r) && hmi_system_value(r, nullptr, value8)) return 0;
      hmi_table_entry* e = hmi_find_local_entry(r);
      if (!e) return HMI_ERR_NOT_AVAILABLE;
      std::memcpy(value8, e->value, 8);
      return 0;
    }
    case HMI_CLASS_GUI:
      return hmi_gui_get_value(r->name, value8);
    case HMI_CLASS_GENERATOR:
      return hmi_generator_value(r, value8);
    case HMI_CLASS_GAMMA:
      if (!mw().ga_pv_getValue) return HMI_ERR_NOT_AVAILABLE;
      return gamma_result(mw().ga_pv_getValue(handle32(r), value8), r);
    case HMI_CLASS_LOGICAD:
      if (!mw().adapter_read) return HMI_ERR_NOT_AVAILABLE;
      return mw().adapter_read(handle32(r), value8, r->type);
    default:
      return HMI_ERR_NOT_AVAILABLE;
  }
}

QE_API int HMI_VariableGetBinaryValue(data_node* r, char* buffer, int32_t max, int32_t* length) {
  if (!r || !buffer || max <= 0) return HMI_ERR_NO_VARIABLE;
  buffer[0] = 0;
  if (length) *length = 0;
  if (local_class(r)) {
    if (is_system(r)) {
      char text[1000];
      if (hmi_system_value(r, text, nullptr)) {
        std::snprintf(buffer, static_cast<size_t>(max), "%s", text);
        if (length) *length = static_cast<int32_t>(std::strlen(buffer));
        return 0;
      }
    }
    hmi_table_entry* e = hmi_find_local_entry(r);
    if (!e) return HMI_ERR_NOT_AVAILABLE;
    std::string t = local_table().text(index_of(e));
    size_t n = std::min(t.size(), static_cast<size_t>(max - 1));
    std::memcpy(buffer, t.data(), n);
    buffer[n] = 0;
    if (length) *length = static_cast<int32_t>(n);
    return 0;
  }
  if (klass(r) == HMI_CLASS_GUI || klass(r) == HMI_CLASS_GENERATOR) {
    int rc = hmi_gui_get_text(r->name, buffer, max);
    if (rc == 0 && length) *length = static_cast<int32_t>(std::strlen(buffer));
    return rc;
  }
  if (klass(r) == HMI_CLASS_GAMMA) {
    if (!mw().ga_pv_getBinaryValue) return HMI_ERR_NOT_AVAILABLE;
    int32_t n = 0;
    const int rc = gamma_result(mw().ga_pv_getBinaryValue(handle32(r), buffer, max, &n), r);
    // The runtime's text ends inside the buffer whatever it wrote.
    buffer[max - 1] = 0;
    if (n >= 0 && n < max) buffer[n] = 0;
    if (length) *length = static_cast<int32_t>(std::strlen(buffer));
    return rc;
  }
  return HMI_ERR_NOT_AVAILABLE;
}

QE_API int HMI_VariablePutValue(data_node* r, const void* value8) {
  if (!r || !value8) return HMI_ERR_NO_VARIABLE;
  hmi_value v;
  std::memcpy(&v, value8, 8);
  std::string line = std::string("\fHMI_VariablePutValue(\"") + (r->name ? r->name : "") + "\"," + value_text(r->type, v);
  qe_write_protoA("%s", line.c_str());
  if (runtime().debug_word & 1) qe_dll_printf("%ld: %s\n", static_cast<long>(qe_get_ticks()), line.c_str() + 1);
  int result = 0;
  switch (klass(r)) {
    case HMI_CLASS_UNIT:
      // Window variables shown through this unit are shown again.
      if (r->name) {
        int32_t count = 0;
        hmi_window_entry* stack = hmi_window_stack(&count);
        for (int32_t w = 0; w < count; ++w)
          for (int32_t i = 0; stack[w].variables && i < stack[w].variable_count; ++i) {
            data_node& v = stack[w].variables[i];
            if (!v.attributes || !std::strstr(v.attributes, r->name)) continue;
            v.value = hmi_value{};
            v.display_state = kStateInvalid;
          }
      }
      [[fallthrough]];
    case HMI_CLASS_LOCAL:
    case HMI_CLASS_SYSTEM: {
      hmi_table_entry* e = hmi_find_local_entry(r);
      if (e) std::memcpy(e->value, value8, 8);
      else result = HMI_ERR_NOT_AVAILABLE;
      break;
    }
    case HMI_CLASS_GENERATOR:
      if (r->name) hmi_generator_write(r->name, v.s32);
      std::memcpy(&r->value, value8, 8);
      break;
    case HMI_CLASS_GUI:
      std::memcpy(&r->value, value8, 8);
      break;
    case HMI_CLASS_GAMMA:
      result = mw().ga_pv_putValue ? gamma_result(mw().ga_pv_putValue(handle32(r), value8), r) : HMI_ERR_NOT_AVAILABLE;
      break;
    case HMI_CLASS_LOGICAD:
      result = mw().adapter_write ? mw().adapter_write(handle32(r), value8) : HMI_ERR_NOT_AVAILABLE;
      // A value that never got through is a failure, not a success.
      if (result == HMI_ERR_CANT_PUT_VALUE) HMI_CheckError(result, r->name);
      break;
    default:
      result = HMI_ERR_NOT_AVAILABLE;
      break;
  }
  if (result == 0) {
    if (r->object_id == runtime().handled_object || r == runtime().action_target) r->display_state = kStateShown;
    hmi_show_value(r, value8);
  }
  qe_write_protoA("\x9dreturn = %d", result);
  return result;
}

QE_API int HMI_VariablePutString(data_node* r, const char* text, int32_t length) {
  if (!r) return HMI_ERR_NO_VARIABLE;
  if (runtime().debug_word & 1)
    qe_dll_printf("%ld: HMI_VariablePutString(\"%s\",\"%s\"\n", static_cast<long>(qe_get_ticks()), r->name ? r->name : "",
                  text ? text : "");
  qe_write_protoA("HMI_VariablePutString(\"%s\",\"%s\")", r->name ? r->name : "", text ? text : "");
  if (klass(r) == HMI_CLASS_GAMMA) {
    if (!mw().ga_pv_putBinaryValue) return HMI_ERR_NOT_AVAILABLE;
    if (!text) text = "";
    if (length <= 0) length = static_cast<int32_t>(std::strlen(text)) + 1;
    return gamma_result(mw().ga_pv_putBinaryValue(handle32(r), text, length), r);
  }
  if (!local_class(r) && klass(r) != HMI_CLASS_GENERATOR) return HMI_ERR_NOT_AVAILABLE;
  hmi_table_entry* e = hmi_find_local_entry(r);
  if (!e) return HMI_ERR_NOT_AVAILABLE;
  SharedTable& t = local_table();
  int32_t i = index_of(e);
  int32_t cap = t.capacities[static_cast<size_t>(i)];
  if (cap <= 0) return HMI_ERR_NOT_AVAILABLE;
  char* dst = t.texts + t.text_offsets[static_cast<size_t>(i)];
  if (!text) {
    dst[0] = 0;
    return 0;
  }
  if (length <= 0) length = static_cast<int32_t>(std::strlen(text)) + 1;
  int32_t n = std::min(cap - 2, length);
  int32_t have = static_cast<int32_t>(strnlen(text, static_cast<size_t>(n)));
  std::memcpy(dst, text, static_cast<size_t>(have));
  dst[have] = 0;
  // A text that does not fit keeps capacity - 3 characters.
  if (n == cap - 2 && cap >= 3) dst[cap - 3] = 0;
  return 0;
}

QE_API int hmi_variable_type(hmi_project* project, data_node* r, int32_t* type) {
  if (!r || !type) return HMI_ERR_NO_VARIABLE;
  if (klass(r) == HMI_CLASS_LOCAL || klass(r) == HMI_CLASS_SYSTEM || klass(r) == HMI_CLASS_UNIT) {
    if (klass(r) != HMI_CLASS_UNIT && r->handle == 0 && is_system(r)) return 0;
    hmi_table_entry* e = hmi_find_local_entry(r);
    if (!e) return HMI_ERR_NOT_AVAILABLE;
    *type = e->type;
    return 0;
  }
  if (klass(r) == HMI_CLASS_GUI || klass(r) == HMI_CLASS_GENERATOR) {
    *type = r->type;
    return 0;
  }
  if (klass(r) == HMI_CLASS_GAMMA) {
    if (!mw().ga_pv_getDataType) return HMI_ERR_NOT_AVAILABLE;
    int32_t t = 0;
    const int rc = gamma_result(mw().ga_pv_getDataType(handle32(r), &t), r);
    if (rc == 0) *type = t;
    return rc;
  }
  if (klass(r) == HMI_CLASS_LOGICAD) {
    if (mw().adapter_type) return mw().adapter_type(handle32(r), type);
    data_node* node = described(project, r);
    if (!node) return HMI_ERR_NOT_AVAILABLE;
    *type = node->type;
    return 0;
  }
  return HMI_ERR_NOT_AVAILABLE;
}

QE_API int HMI_VariableGetMinMax(hmi_project* project, data_node* r, void* min8, void* max8) {
  if (!r) return HMI_ERR_NO_VARIABLE;
  qe_write_protoA("\fHMI_VariableGetMinMax(%s,flags=0x%x)", r->name ? r->name : "", r->flags);
  int result = HMI_ERR_NOT_AVAILABLE;
  if (local_class(r)) {
    if (hmi_table_entry* e = hmi_find_local_entry(r)) {
      if (min8) std::memcpy(min8, e->min, 8);
      if (max8) std::memcpy(max8, e->max, 8);
      result = 0;
    }
  } else if (klass(r) == HMI_CLASS_GUI || klass(r) == HMI_CLASS_GENERATOR) {
    if (min8) std::memcpy(min8, &r->min, 8);
    if (max8) std::memcpy(max8, &r->max, 8);
  } else if (klass(r) == HMI_CLASS_GAMMA) {
    MiddlewareEntries& m = mw();
    if (m.ga_pv_getMetaConfig && m.ga_pv_getPVField) {
      // The meta configuration's layout is the runtime's: room to spare.
      std::vector<unsigned char> meta(4096, 0);
      if (m.ga_pv_getMetaConfig(handle32(r), meta.data(), 1) == 0) {
        hmi_value lo{}, hi{};
        const bool read = m.ga_pv_getPVField(handle32(r), &lo, 4) == 0 && m.ga_pv_getPVField(handle32(r), &hi, 5) == 0;
        if (!read || std::memcmp(&lo, &hi, 8) == 0) lo = r->min, hi = r->max;
        if (min8) std::memcpy(min8, &lo, 8);
        if (max8) std::memcpy(max8, &hi, 8);
        result = 0;
      }
    }
  } else if (klass(r) == HMI_CLASS_LOGICAD) {
    if (data_node* node = described(project, r)) {
      if (min8) std::memcpy(min8, &node->min, 8);
      if (max8) std::memcpy(max8, &node->max, 8);
      result = 0;
    }
  }
  qe_write_protoA("\x9dreturn=%d", result);
  return result;
}

QE_API int HMI_VariableClose(void) { return 0; }

QE_API void hmi_copy_variable(data_node* source, data_node* target) {
  if (!source || !target) return;
  if (source->handle == 0) HMI_VariableOpen(source);
  if (target->handle == 0) HMI_VariableOpen(target);
  if (source->type == HMI_STRING) {
    std::string text(5000, '\0');
    int32_t n = 0;
    if (HMI_VariableGetBinaryValue(source, text.data(), 5000, &n) == 0) HMI_VariablePutString(target, text.c_str(), 0);
  } else {
    hmi_value v{};
    if (hmi_variable_get_value(source, &v) == 0) HMI_VariablePutValue(target, &v);
  }
  HMI_VariableClose();
}

QE_API data_node* HMI_FindVariableInModelDescription(hmi_project* p, const char* name) {
  if (!p || !name) return nullptr;
  for (int32_t m = 0; p->models && m < p->model_count; ++m)
    for (int32_t i = 0; p->models[m].nodes && i < p->models[m].node_count; ++i)
      if (p->models[m].nodes[i].name && std::strcmp(p->models[m].nodes[i].name, name) == 0) return &p->models[m].nodes[i];
  return nullptr;
}

QE_API int HMI_VariableOpenByName(data_node* r, const char* name) {
  if (!r || !name) return HMI_ERR_NO_VARIABLE;
  data_node* node = HMI_FindVariableInModelDescription(runtime().current_project, name);
  uint32_t flags = node ? node->flags : HMI_CLASS_LOCAL;
  std::memset(r, 0, sizeof *r);
  r->name = dup_text(name);
  r->flags = flags;
  int result = HMI_VariableOpen(r);
  if (result == 0) HMI_RetrieveProperties(runtime().current_project, r);
  return result;
}

QE_API int HMI_RetrieveProperties(hmi_project* p, data_node* r) {
  if (!r) return 0;
  qe_write_protoA("\fHMI_RetrieveProperties(%s)", r->name ? r->name : "0");
  if (!p) p = runtime().current_project;
  int result = 0;
  if (klass(r) == HMI_CLASS_GUI) {
    hmi_table_entry* e = GUI_FindVariableByAddress(r->name);
    hmi_table_entry* first = GUI_FindVariableByAddress("HMI.WrongAddress");
    if (!e) {
      HMI_CheckError(HMI_ERR_NO_VARIABLE, r->name);
      return 0;
    }
    r->handle = first ? e - first : 0;
    std::memcpy(&r->min, e->min, 8);
    std::memcpy(&r->max, e->max, 8);
    std::memcpy(&r->value, e->value, 8);
    r->type = e->type;
    if (e->type == HMI_STRING) {
      char text[1000];
      hmi_gui_get_text(r->name, text, sizeof text);
      if (r->text_value) qe_free(r->text_value);
      r->text_value = dup_text(text);
    }
    result = 1;
  } else if (klass(r) == HMI_CLASS_GENERATOR) {
    hmi_generator_record* g = hmi_find_generator(r->name);
    if (!g) return 0;
    const char* sub = std::strrchr(r->name, '.');
    sub = sub ? sub + 1 : r->name;
    r->min = r->max = hmi_value{};
    if (!std::strcmp(sub, "Value")) {
      std::memcpy(&r->min, g->min, 8);
      std::memcpy(&r->max, g->max, 8);
      r->value.s32 = g->output;
    } else if (!std::strcmp(sub, "Enable")) {
      r->value.s32 = static_cast<int32_t>(g->flags & HMI_NODE_ENABLED);
    } else if (!std::strcmp(sub, "Timing")) {
      r->value.s32 = g->timing;
    } else if (!std::strcmp(sub, "Frequency")) {
      r->value.s32 = g->frequency;
    } else if (!std::strcmp(sub, "Increment")) {
      r->value.s32 = g->increment;
    }
    result = 1;
  } else {
    if (r->handle == 0 && !is_system(r)) HMI_VariableOpen(r);
    if (r->handle == 0 && !is_system(r)) return 0;
    hmi_variable_type(p, r, &r->type);
    if (r->type != HMI_STRING && HMI_VariableGetMinMax(p, r, &r->min, &r->max) == 0) result = 1;
    if (std::memcmp(&r->min, &r->max, 8) == 0 && p) {
      if (data_node* n = HMI_FindVariableInModelDescription(p, r->name)) {
        r->min = n->min;
        r->max = n->max;
      }
      if (std::memcmp(&r->min, &r->max, 8) == 0) limits_from_objects(p, r);
    }
  }
  if (r->amax - r->amin == 1 && std::memcmp(&r->min, &r->max, 8) == 0) {
    if (r->type == HMI_FLOAT) r->max.f = 1.0f;
    else if (r->type == HMI_DOUBLE) r->max.d = 1.0;
    else r->max.s32 = 1;
  }
  int code = r->code & HMI_CODE_MASK;
  if (code != HMI_SET_VARIABLE && code != HMI_COPY_VARIABLE && code != HMI_SAVE_VARIABLE) {
    if (r->type != HMI_STRING) {
      hmi_variable_get_value(r, &r->value);
    } else {
      std::string text(10000, '\0');
      int32_t n = 0;
      if (HMI_VariableGetBinaryValue(r, text.data(), 10000, &n) == 0 &&
          (!r->text_value || std::strcmp(r->text_value, text.c_str()) != 0)) {
        if (r->text_value) qe_free(r->text_value);
        r->text_value = dup_text(text.c_str());
      }
    }
  }
  qe_write_protoA("\x9dreturn %d, DataType=%d", result, r->type);
  r->display_state = kStateShown;
  return result;
}

QE_API void HMI_FreeVariable(data_node* r) {
  if (!r) return;
  free_node_texts(r);
  r->name = r->animate = r->attributes = r->text_value = r->previous_text = r->password = r->description = r->from =
      nullptr;
}

QE_API void HMI_FreeVariables(data_node** list, int32_t* count) {
  if (!list) return;
  XML_FreeVariables(*list, count ? *count : 0);
  *list = nullptr;
  if (count) *count = 0;
}

}  // extern "C"
