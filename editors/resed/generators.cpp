#include "editors/resed/generators.h"

#include <cstring>

#include "editors/resed/variable_dialog.h"
#include "editors/resed/variable_fields.h"
#include "library/Sarvint9.h"

namespace qe::resed {
namespace {

using namespace variable_form;

// Kind 0 ... 5 and its switch: counter, ramp, triangle, sawtooth, sine, square.
constexpr int kKindSwitches[] = {kCounter, kRamp, kTriangle, kSawtooth, kSine, kSquare};
constexpr uint32_t kReadWrite = HMI_ACCESS_READ | HMI_ACCESS_WRITE;

int sub_page_of(int kind) { return kind <= 1 ? kind : 2; }

int chosen_kind() {
  for (int k = 0; k < 6; ++k)
    if (qe_get_switch(kVariableTree, kKindSwitches[k]) > 0) return k;
  return 0;
}

// The fields whose numbers a kind uses: minimum, maximum (none: 0), timing.
struct KindFields {
  int minimum, maximum, timing;
};
KindFields fields_of(int kind) {
  if (kind == 0) return {0, 0, kCounterTiming};
  if (kind == 1) return {kRampMinimum, kRampMaximum, kRampTiming};
  return {kWaveMinimum, kWaveMaximum, kWaveTiming};
}

hmi_value number_of(int field, int32_t type) {
  hmi_value v{};
  if (!value_from_text(variable_field(field), type, &v)) v = hmi_value{};
  return v;
}

void make_sub(data_node* n, int32_t type, uint32_t access) {
  if (!n) return;
  n->type = type;
  n->flags = (n->flags & ~static_cast<uint32_t>(HMI_CLASS_MASK)) | HMI_CLASS_GENERATOR;
  if (access) n->access = access;
}

}  // namespace

bool is_generator(const data_node* node) {
  return node && node->type == HMI_KIND_GROUP && (node->flags & HMI_NODE_GENERATOR);
}

int32_t ramp_increment(int32_t minimum, int32_t maximum) {
  return minimum < maximum ? 1 : minimum > maximum ? -1 : 0;
}

uint32_t generator_timing(uint32_t typed) { return typed == 0 ? 1 : typed; }

uint32_t generator_frequency(uint32_t timing) { return 1000 / generator_timing(timing); }

void generator_settings_show(data_node* node) {
  static const struct {
    int field;
    const char* text;
  } kPresets[] = {{kCounterTiming, "10"}, {kRampTiming, "1000"}, {kRampMinimum, "0"}, {kRampMaximum, "100"},
                  {kWaveMinimum, "0"},    {kWaveMaximum, "100"}, {kWaveTiming, "2000"}};
  for (const auto& p : kPresets) set_variable_field(p.field, p.text);
  const int kind = node && node->parameter >= 0 && node->parameter <= 5 ? node->parameter : 0;
  const data_node* value = node ? XML_FindGeneratorVariable(node, "Value") : nullptr;
  const data_node* timing = node ? XML_FindGeneratorVariable(node, "Timing") : nullptr;
  const KindFields f = fields_of(kind);
  if (timing) set_variable_field(f.timing, std::to_string(timing->value.u32));
  if (value && f.minimum) {
    set_variable_field(f.minimum, std::to_string(value->min.s32));
    set_variable_field(f.maximum, std::to_string(value->max.s32));
  }
  for (int k = 0; k < 6; ++k) qe_set_switch(kVariableTree, kKindSwitches[k], k == kind ? 1 : 0);
  qe_set_pos(kVariableTree, kGeneratorPages, sub_page_of(kind));
  qe_set_pos(kVariableTree, kPages, kPageGenerator);
}

bool generator_fields_valid(int* field, std::string* bad) {
  const KindFields f = fields_of(chosen_kind());
  const struct {
    int field;
    int32_t type;
  } checks[] = {{f.minimum, HMI_SINT32}, {f.maximum, HMI_SINT32}, {f.timing, HMI_UINT32}};
  for (const auto& c : checks) {
    hmi_value v{};
    if (c.field == 0) continue;
    const std::string text = variable_field(c.field);
    if (value_from_text(text, c.type, &v)) continue;
    if (field) *field = c.field;
    if (bad) *bad = text;
    return false;
  }
  return true;
}

void generator_settings_store(data_node* node) {
  if (!node) return;
  const int kind = chosen_kind();
  node->parameter = kind;
  node->flags |= HMI_NODE_GENERATOR;
  node->type = HMI_KIND_GROUP;
  data_node* value = XML_FindGeneratorVariable(node, "Value");
  data_node* increment = XML_FindGeneratorVariable(node, "Increment");
  data_node* enable = XML_FindGeneratorVariable(node, "Enable");
  data_node* timing = XML_FindGeneratorVariable(node, "Timing");
  data_node* frequency = XML_FindGeneratorVariable(node, "Frequency");
  make_sub(value, HMI_SINT32, kReadWrite);
  make_sub(increment, HMI_SINT32, kReadWrite);
  if (increment) increment->value.s32 = 1;
  make_sub(enable, HMI_UINT8, 0);
  if (enable) enable->min.u8 = 0, enable->max.u8 = 1;
  make_sub(timing, HMI_UINT32, kReadWrite);
  make_sub(frequency, HMI_UINT32, kReadWrite);
  const KindFields f = fields_of(kind);
  if (value && f.minimum) {
    value->min = number_of(f.minimum, HMI_SINT32);
    value->max = number_of(f.maximum, HMI_SINT32);
    if (increment && kind == 1) increment->value.s32 = ramp_increment(value->min.s32, value->max.s32);
  }
  const uint32_t ms = generator_timing(number_of(f.timing, HMI_UINT32).u32);
  if (timing) timing->value = hmi_value{}, timing->value.u32 = ms;
  if (frequency) frequency->value = hmi_value{}, frequency->value.u32 = generator_frequency(ms);
}

}  // namespace qe::resed
