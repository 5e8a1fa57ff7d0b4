// Generators: simulated signals computed from the time since they started,
// kept in the project's shared generator table so that every process running
// the project sees the same signal.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/hmi/hmi_internal.h"
#include "library/trace/debug_channel.h"
#include "library/vectors/vector.h"

static_assert(sizeof(hmi_generator_record) == 336);
static_assert(offsetof(hmi_generator_record, min) == 256);
static_assert(offsetof(hmi_generator_record, max) == 264);
static_assert(offsetof(hmi_generator_record, set_value) == 272);
static_assert(offsetof(hmi_generator_record, type) == 280);
static_assert(offsetof(hmi_generator_record, output) == 292);
static_assert(offsetof(hmi_generator_record, shape) == 296);
static_assert(offsetof(hmi_generator_record, start) == 304);
static_assert(offsetof(hmi_generator_record, flags) == 308);
static_assert(offsetof(hmi_generator_record, increment) == 312);
static_assert(offsetof(hmi_generator_record, timing) == 316);
static_assert(offsetof(hmi_generator_record, frequency) == 320);
static_assert(offsetof(hmi_generator_record, base) == 324);
static_assert(offsetof(hmi_generator_record, pause) == 328);
static_assert(sizeof(hmi_generator_info) == 7 * 4);

namespace qe::hmi {

namespace {

enum Shape { kCounter, kRamp, kTriangle, kSawtooth, kSine, kSquare };
constexpr uint32_t kRunning = HMI_NODE_ENABLED;
// A counter's elapsed time is folded into its base before the 32-bit
// microsecond tick could wrap.
constexpr uint32_t kRebase = 0x40000000;

GeneratorTable& table() { return generator_table(); }

int32_t min_of(const hmi_generator_record* g) {
  int32_t v;
  std::memcpy(&v, g->min, 4);
  return v;
}
int32_t max_of(const hmi_generator_record* g) {
  int32_t v;
  std::memcpy(&v, g->max, 4);
  return v;
}
void set_value(hmi_generator_record* g, int32_t v) { std::memcpy(g->set_value, &v, 4); }
int32_t value_of(const hmi_generator_record* g) {
  int32_t v;
  std::memcpy(&v, g->set_value, 4);
  return v;
}

int64_t period(const hmi_generator_record* g) { return g->timing > 0 ? int64_t{g->timing} * 1000 : 1000; }

int32_t clamp(int64_t v, int32_t lo, int32_t hi) { return static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v); }

void stop(hmi_generator_record* g) { g->flags &= ~kRunning; }

void hmi_generator_restart_record(hmi_generator_record* g);

int32_t compute(hmi_generator_record* g) {
  // A generator loaded running has no start time yet: it starts now.
  if (g->start == 0) {
    hmi_generator_restart_record(g);
    g->flags |= kRunning;
  }
  uint32_t now = qe_get_uticks();
  int64_t T = period(g);
  int64_t e = static_cast<uint32_t>(now - g->start);
  int64_t inc = g->increment, lo = min_of(g), hi = max_of(g);
  int64_t result = g->output;
  switch (g->shape) {
    case kCounter: {
      result = inc >= 0 ? g->base + inc * e / T : g->base - (-inc * e) / T;
      if (lo < hi && (result < lo || result > hi)) {
        result = result < lo ? lo : hi;
        stop(g);
      } else if (static_cast<uint64_t>(e) >= kRebase) {
        g->base = static_cast<int32_t>(result);
        g->start = now;
      }
      break;
    }
    case kRamp:
      if (e > T && inc != 0) {
        result = inc > 0 ? hi : lo;
        stop(g);
      } else {
        int64_t q = (hi - lo) * e / T;
        result = clamp(inc >= 0 ? g->base + q : g->base - q, static_cast<int32_t>(lo), static_cast<int32_t>(hi));
      }
      break;
    default: {
      if (e > T) {
        e %= T;
        g->start = now - static_cast<uint32_t>(e);
      }
      int64_t H = T / 2;
      switch (g->shape) {
        case kTriangle: {
          // Up over the first half period, back to the start level over the second.
          int64_t q = e < H ? 2 * (hi - lo) * e / T : 2 * (hi - lo) * (T - e) / T;
          result = inc >= 0 ? lo + q : hi - q;
          break;
        }
        case kSawtooth: {
          int64_t q = (hi - lo) * e / T;
          result = inc >= 0 ? lo + q : hi - q;
          break;
        }
        case kSine: {
          int64_t a = e > 683000 ? (e / 1000) * 6282 / (g->timing > 0 ? g->timing : 1) : e * 6282 / T;
          int64_t l = int64_t{qe_int_sin(static_cast<int>(a))} * (hi - lo) / 2000;
          result = (hi + lo) / 2 + (inc >= 0 ? l : -l);
          break;
        }
        case kSquare:
          result = e <= H ? hi : lo;
          break;
        default:
          break;
      }
    }
  }
  return static_cast<int32_t>(result);
}

// The generator's record of a group node: Value, Increment, Enable and Timing must follow it.
bool make_record(data_node* group, hmi_generator_record* out) {
  data_node* value = XML_FindGeneratorVariable(group, "Value");
  data_node* inc = XML_FindGeneratorVariable(group, "Increment");
  data_node* enable = XML_FindGeneratorVariable(group, "Enable");
  data_node* timing = XML_FindGeneratorVariable(group, "Timing");
  if (!value || !inc || !enable || !timing) return false;
  if (!group->name || std::strlen(group->name) >= sizeof out->name) {
    qe_dll_printf("HMI: generator \"%.60s...\" left out, its name is longer than %zu characters\n",
                  group->name ? group->name : "", sizeof out->name - 1);
    return false;
  }
  std::memset(out, 0, sizeof *out);
  std::strcpy(out->name, group->name);
  out->shape = group->parameter;
  std::memcpy(out->min, &value->min, 8);
  std::memcpy(out->max, &value->max, 8);
  std::memcpy(out->set_value, &value->value, 8);
  out->type = HMI_SINT32;
  out->increment = inc->value.s32;
  out->flags = group->flags & ~kRunning;
  if (enable->value.u8) out->flags |= kRunning;
  out->timing = timing->value.s32 > 0 ? timing->value.s32 : 1;
  if (data_node* f = XML_FindGeneratorVariable(group, "Frequency")) out->frequency = f->value.s32;
  return true;
}

void hmi_generator_restart_record(hmi_generator_record* g) { hmi_generator_restart(g); }

const char* suffix_after_last_dot(const char* name) {
  const char* dot = std::strrchr(name, '.');
  return dot ? dot + 1 : name;
}

}  // namespace

GeneratorTable& generator_table() {
  static GeneratorTable t;
  return t;
}

void init_generators(hmi_project* p, const std::string& module) {
  // The previous table is forgotten, not closed: a loaded project may still hold it.
  GeneratorTable& t = table();
  t = GeneratorTable{};
  std::vector<hmi_generator_record> records;
  for (int32_t m = 0; p && p->models && m < p->model_count; ++m) {
    hmi_model& model = p->models[m];
    for (int32_t i = 0; model.nodes && i < model.node_count; ++i) {
      data_node& n = model.nodes[i];
      if (n.type != HMI_KIND_GROUP || !(n.flags & HMI_NODE_GENERATOR)) continue;
      hmi_generator_record r;
      if (make_record(&n, &r)) records.push_back(r);
    }
  }
  if (records.empty()) return;
  int32_t n = static_cast<int32_t>(records.size());
  long size = 4 + n * static_cast<long>(sizeof(hmi_generator_record));
  auto* view = static_cast<char*>(qe_shared_memory_open(module.c_str()));
  int32_t have = -1;
  if (view) std::memcpy(&have, view, 4);
  if (!view || have != n || module_size(module.c_str()) < size) {
    if (view) qe_shared_memory_close(module.c_str());
    qe_free_shared_memory(module.c_str());
    view = static_cast<char*>(qe_create_shared_memory(module.c_str(), size, 0));
    if (!view) return;
    std::memcpy(view, &n, 4);
    std::memcpy(view + 4, records.data(), records.size() * sizeof(hmi_generator_record));
  }
  t.name = module;
  t.count = n;
  t.records = reinterpret_cast<hmi_generator_record*>(view + 4);
}

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API hmi_generator_record* hmi_find_generator(const char* name) {
  if (!name) return nullptr;
  GeneratorTable& t = table();
  for (int32_t i = 0; t.records && i < t.count; ++i) {
    const char* g = t.records[i].name;
    size_t n = strnlen(g, sizeof t.records[i].name);
    // The generator's own name, or one of its sub-variables: Gen1 does not answer for Gen10.
    if (n && std::strncmp(name, g, n) == 0 && (name[n] == 0 || name[n] == '.')) return &t.records[i];
  }
  return nullptr;
}

QE_API void hmi_generator_restart(hmi_generator_record* g) {
  if (!g) return;
  stop(g);
  int32_t lo = min_of(g), hi = max_of(g), base;
  switch (g->shape) {
    case kCounter: base = 0; break;
    case kRamp: base = g->increment < 1 ? hi : lo; break;
    case kSine: base = static_cast<int32_t>((int64_t{hi} + lo) / 2); break;
    default: base = lo; break;
  }
  set_value(g, base);
  g->base = base;
  g->output = base;
  g->pause = 0;
  g->start = qe_get_uticks();
}

QE_API void hmi_generator_enable(hmi_generator_record* g, int on) {
  if (!g) return;
  uint32_t now = qe_get_uticks();
  if (g->flags & kRunning) {
    if (on) return;
    stop(g);
    if (!g->pause) {
      g->pause = now;
      g->base = value_of(g);
    }
    return;
  }
  if (!on) return;
  if (g->start == 0) {
    hmi_generator_restart(g);
    now = qe_get_uticks();
  }
  if (g->pause && g->shape >= kTriangle) {
    g->start += now - g->pause;  // the wave resumes where it stopped
  } else {
    g->base = g->output;
    g->start = now;
  }
  g->pause = 0;
  g->flags |= kRunning;
}

QE_API void hmi_generator_set_increment(hmi_generator_record* g, int32_t inc) {
  if (!g || g->increment == inc) return;
  uint32_t now = qe_get_uticks();
  if (g->shape >= kTriangle) {
    int64_t T = period(g);
    int64_t f = static_cast<uint32_t>(now - g->start) % T;
    // The phase is mirrored: the wave reverses where it stands.
    g->start = now + static_cast<uint32_t>(f) - static_cast<uint32_t>(T);
    g->pause = g->start;
  } else {
    g->base = g->output;
    g->start = now;
  }
  g->increment = inc;
}

QE_API int hmi_generator_value(data_node* record, void* value8) {
  if (!record || (record->flags & HMI_CLASS_MASK) != HMI_CLASS_GENERATOR) return 0;
  hmi_generator_record* g = hmi_find_generator(record->name);
  if (!g) return 0;
  int32_t v;
  if (std::strstr(record->name, ".Value")) {
    if (g->flags & kRunning) {
      g->output = compute(g);
      set_value(g, g->output);
    }
    v = g->output;
  } else if (std::strstr(record->name, ".Enable")) {
    v = static_cast<int32_t>(g->flags & kRunning);
  } else if (std::strstr(record->name, ".Increment")) {
    v = g->increment;
  } else if (std::strstr(record->name, ".Timing")) {
    v = g->timing;
  } else if (std::strstr(record->name, ".Frequency")) {
    v = g->frequency;
  } else {
    v = g->output;
  }
  if (value8) std::memcpy(value8, &v, 4);
  return 0;
}

QE_API int hmi_generator_write(const char* name, int32_t value) {
  hmi_generator_record* g = hmi_find_generator(name);
  if (!g) return HMI_ERR_NO_VARIABLE;
  switch (*suffix_after_last_dot(name)) {
    case 'E': hmi_generator_enable(g, value != 0); break;
    case 'I': hmi_generator_set_increment(g, value); break;
    case 'T': g->timing = value; break;
    case 'V': set_value(g, value); break;
    default: break;
  }
  return 0;
}

QE_API int HMI_SetGeneratorInfo(const char* name, const hmi_generator_info* info, int32_t mask) {
  hmi_generator_record* g = hmi_find_generator(name);
  if (!g) return 1;
  bool was_running = g->flags & kRunning;
  if (!info) {
    hmi_generator_restart(g);
    return 0;
  }
  stop(g);
  if (mask & HMI_GEN_VALUE) {
    g->output = info->value;
    set_value(g, info->value);
    g->pause = 0;
    g->start = qe_get_uticks();
  }
  if (mask & HMI_GEN_SHAPE) g->shape = info->shape;
  if (mask & HMI_GEN_MIN) std::memcpy(g->min, &info->min, 4);
  if (mask & HMI_GEN_MAX) std::memcpy(g->max, &info->max, 4);
  if (mask & HMI_GEN_INCREMENT) hmi_generator_set_increment(g, info->increment);
  if (((mask & HMI_GEN_ENABLE) && info->enable) || was_running)
    hmi_generator_enable(g, info->enable);
  if (mask & HMI_GEN_TIMING) g->timing = info->timing;
  return 0;
}

QE_API int HMI_GetGeneratorInfo(const char* name, hmi_generator_info* info, int32_t mask) {
  hmi_generator_record* g = hmi_find_generator(name);
  if (!g || !info) return 1;
  if (mask == 0) mask = 0x7f;
  if (mask & HMI_GEN_VALUE) {
    if (std::strstr(name, ".Value") && (g->flags & kRunning)) {
      g->output = compute(g);
      set_value(g, g->output);
    }
    info->value = g->output;
  }
  if (mask & HMI_GEN_SHAPE) info->shape = g->shape;
  if (mask & HMI_GEN_MIN) info->min = min_of(g);
  if (mask & HMI_GEN_MAX) info->max = max_of(g);
  if (mask & HMI_GEN_INCREMENT) info->increment = g->increment;
  if (mask & HMI_GEN_ENABLE) info->enable = (g->flags & kRunning) ? 1 : 0;
  if (mask & HMI_GEN_TIMING) info->timing = g->timing;
  return 0;
}

}  // extern "C"
