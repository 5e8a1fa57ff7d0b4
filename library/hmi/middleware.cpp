// The outside automation runtimes: loading Gamma and logiCAD through the
// dynamic linker, attaching and detaching them, the name table that gives
// logiCAD variables numeric ids, and the simulation that turns a runtime's
// variables into local ones when it cannot be attached.
#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/hmi/hmi_internal.h"
#include "library/trace/trace.h"

namespace qe::hmi {

namespace {

// What a library or an entry that could not be found was refused for.
std::string& loader_text() {
  static std::string text;
  return text;
}

void* load(const char* library, const char* shown) {
  dlerror();
  // A bare name: the dynamic linker's search, never a path of ours.
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    loader_text() = why ? why : "cannot be loaded";
    HMI_CheckError(HMI_ERR_LOAD_LIBRARY, shown);
  }
  return handle;
}

template <typename F>
void entry(void* library, const char* name, F* slot, const char* shown) {
  dlerror();
  void* address = dlsym(library, name);
  if (!address) {
    const char* why = dlerror();
    loader_text() = why ? why : std::string(name) + " is missing";
    HMI_CheckError(HMI_ERR_ENTRY_POINT, shown);
    *slot = nullptr;
    return;
  }
  *slot = reinterpret_cast<F>(address);
}

int load_gamma() {
  MiddlewareEntries& m = middleware();
  void* common = load("libgacommon.so", "gacommon.dll");
  if (!common) return HMI_ERR_LOAD_LIBRARY;
  entry(common, "gc_attachToService", &m.gc_attachToService, "ga_");
  entry(common, "gc_detachFromService", &m.gc_detachFromService, "ga_");
  entry(common, "gc_getErrorDescription", &m.gc_getErrorDescription, "ga_");
  void* api = load("libgaapi.so", "gaapi.dll");
  if (!api) return HMI_ERR_LOAD_LIBRARY;
  entry(api, "ga_pv_open", &m.ga_pv_open, "ga_pv_open");
  entry(api, "ga_pv_close", &m.ga_pv_close, "ga_pv_close");
  entry(api, "ga_pv_getValue", &m.ga_pv_getValue, "ga_pv_getValue");
  entry(api, "ga_pv_putValue", &m.ga_pv_putValue, "ga_pv_putValue");
  entry(api, "ga_pv_getBinaryValue", &m.ga_pv_getBinaryValue, "ga_pv_getBinaryValue");
  entry(api, "ga_pv_putBinaryValue", &m.ga_pv_putBinaryValue, "ga_pv_putBinaryValue");
  entry(api, "ga_pv_getDataType", &m.ga_pv_getDataType, "ga_pv_getDataType");
  entry(api, "ga_pv_getLength", &m.ga_pv_getLength, "ga_pv_getLength");
  entry(api, "ga_pv_getMetaConfig", &m.ga_pv_getMetaConfig, "ga_pv_getMetaConfig");
  entry(api, "ga_pv_getPVField", &m.ga_pv_getPVField, "ga_pv_getPVField");
  return 0;
}

int load_logicad() {
  MiddlewareEntries& m = middleware();
  void* library = load("lib_logiCAD.so", "lib_logiCAD.dll");
  if (!library) return HMI_ERR_LOAD_LIBRARY;
  entry(library, "attachToService", &m.attachToService, "attachToService");
  entry(library, "detachFromService", &m.detachFromService, "detachFromService");
  entry(library, "getErrorDescription", &m.getErrorDescription, "getErrorDescription");
  entry(library, "getValue", &m.getValue, "getValue");
  entry(library, "putValue", &m.putValue, "putValue");
  entry(library, "getDataType", &m.getDataType, "getDataType");
  return 0;
}

// ---- the logiCAD name table ----

struct Name {
  std::string name;
  int32_t id;
  int32_t type;
};
std::vector<Name>& names() {
  static std::vector<Name> v;
  return v;
}
constexpr int32_t kFirstId = 10001;
constexpr int kRetries = 10, kRetryPause = 100;

Name* by_id(int32_t id) {
  for (Name& n : names())
    if (n.id == id) return &n;
  return nullptr;
}

int adapter_open(int32_t* id, const char* name, int32_t) {
  if (!id || !name) return HMI_ERR_CANT_OPEN;
  for (const Name& n : names())
    if (n.name == name) {
      *id = n.id;
      return 0;
    }
  int32_t next = kFirstId;
  for (const Name& n : names())
    if (n.id >= next) next = n.id + 1;
  names().push_back(Name{name, next, HMI_INVALID_TYPE});
  *id = next;
  MiddlewareEntries& m = middleware();
  int32_t type = HMI_INVALID_TYPE;
  const int32_t rc = m.getDataType ? m.getDataType(name, &type) : HMI_ERR_NOT_AVAILABLE;
  // The entry stays: a later open finds it.
  if (rc != 0) return HMI_ERR_CANT_OPEN;
  names().back().type = type;
  return 0;
}

int adapter_close(int32_t id) {
  auto& v = names();
  for (auto it = v.begin(); it != v.end(); ++it)
    if (it->id == id) {
      v.erase(it);
      return 0;
    }
  return HMI_ERR_NOT_OPENED;
}

int adapter_read(int32_t id, void* value8, int32_t) {
  const Name* n = by_id(id);
  if (!n) return HMI_ERR_NOT_OPENED;
  MiddlewareEntries& m = middleware();
  if (!m.getValue) return HMI_ERR_NOT_AVAILABLE;
  return m.getValue(n->name.c_str(), value8) == 0 ? 0 : HMI_ERR_CANT_GET_VALUE;
}

// A refused write is tried again a few times, the runtime being busy for a while.
int adapter_write(int32_t id, const void* value8) {
  const Name* n = by_id(id);
  if (!n) return HMI_ERR_NOT_OPENED;
  MiddlewareEntries& m = middleware();
  if (!m.putValue) return HMI_ERR_NOT_AVAILABLE;
  const std::string name = n->name;
  if (m.putValue(name.c_str(), value8) == 0) return 0;
  for (int i = 0; i < kRetries; ++i) {
    qe_tsleep(kRetryPause);
    if (m.putValue(name.c_str(), value8) == 0) return 0;
  }
  return HMI_ERR_CANT_PUT_VALUE;
}

int adapter_type(int32_t id, int32_t* type) {
  const Name* n = by_id(id);
  if (!n) return HMI_ERR_NO_VARIABLE;
  if (type) *type = n->type;
  return 0;
}

void clear_class(data_node* nodes, int32_t count, uint32_t bits) {
  if (!nodes) return;
  for (int32_t i = 0; i < count; ++i) nodes[i].flags &= ~bits;
}

}  // namespace

// Text of the loader for the codes 65541 and 65542; empty when none.
const char* loader_error_text() { return loader_text().empty() ? nullptr : loader_text().c_str(); }

void detach_middleware() {
  MiddlewareEntries& m = middleware();
  if (m.gc_detachFromService) {
    const int32_t rc = m.gc_detachFromService();
    HMI_CheckError(rc ? rc + HMI_GAMMA_ERROR_BASE : 0, "Detach Gamma");
  }
  if (m.detachFromService) {
    const int32_t rc = m.detachFromService();
    HMI_CheckError(rc ? rc + HMI_LOGICAD_ERROR_BASE : 0, "Detach logiCAD");
  }
}

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API int HMI_AttachGamma(const char*, int32_t, int32_t) {
  MiddlewareEntries& m = middleware();
  load_gamma();
  if (!m.gc_attachToService) return HMI_ERR_NOT_AVAILABLE;
  const int32_t rc = m.gc_attachToService(nullptr, 1000);
  if (rc == 0) return 0;
  // Not attached: nothing to detach, and no texts from it.
  m.gc_attachToService = nullptr;
  m.gc_detachFromService = nullptr;
  m.gc_getErrorDescription = nullptr;
  return rc + HMI_GAMMA_ERROR_BASE;
}

QE_API int HMI_AttachLogiCAD(const char* host, int32_t port, const char* user, const char* password, int32_t flags) {
  MiddlewareEntries& m = middleware();
  load_logicad();
  if (!m.attachToService) return HMI_ERR_NOT_AVAILABLE;
  const int32_t rc = m.attachToService(host, port, user, password, flags);
  if (rc != 0) {
    m.detachFromService = nullptr;
    return rc + HMI_LOGICAD_ERROR_BASE;
  }
  m.adapter_open = adapter_open;
  m.adapter_close = adapter_close;
  m.adapter_read = adapter_read;
  m.adapter_write = adapter_write;
  m.adapter_type = adapter_type;
  return 0;
}

QE_API void HMI_ResetVariableFlag(data_node* records, int32_t count, uint32_t bits) {
  clear_class(records, count, bits);
}

QE_API void HMI_PrepareSimulation(hmi_project* p, int32_t class_bit) {
  const char* class_name = nullptr;
  switch (class_bit) {
    case HMI_CLASS_GAMMA: class_name = "Gamma"; break;
    case HMI_CLASS_LOGICAD: class_name = "logiCAD"; break;
    case HMI_CLASS_RADCASE: class_name = "RadCase"; break;
    case HMI_CLASS_CORBA: class_name = "Corba"; break;
    default: return;
  }
  if (!p) return;
  const uint32_t bit = static_cast<uint32_t>(class_bit);
  p->flags &= ~bit;
  for (int32_t w = 0; p->windows && w < p->window_count; ++w) {
    hmi_window& window = p->windows[w];
    for (int32_t o = 0; window.objects && o < window.object_count; ++o)
      HMI_ResetVariableFlag(window.objects[o].references, window.objects[o].reference_count, bit);
  }
  for (int32_t i = 0; p->models && i < p->model_count; ++i) {
    hmi_model& model = p->models[i];
    if (!model.class_name || std::strcmp(model.class_name, class_name) != 0) continue;
    char* local = dup_text("Local");
    if (!local) continue;
    qe_free(model.class_name);
    model.class_name = local;
    HMI_ResetVariableFlag(model.nodes, model.node_count, bit);
  }
  HMI_ResetVariableFlag(p->nodes, p->node_count, bit);
}

}  // extern "C"
