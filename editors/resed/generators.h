// Generators in the variable dialog: a group of five sub-variables (Enable,
// Increment, Timing, Frequency, Value) that the runtime drives as a counter,
// ramp, triangle, sawtooth, sine or square wave.
#pragma once
#include <cstdint>
#include <string>

#include "library/hmi/hmi.h"

namespace qe::resed {

inline constexpr int kGeneratorSubVariables = 5;
// The sub-variables' suffixes in the order a new generator gets them.
inline constexpr const char* kGeneratorSuffixes[kGeneratorSubVariables] = {"Enable", "Increment", "Timing",
                                                                          "Frequency", "Value"};

// A group with the generator flag.
bool is_generator(const data_node* node);

// The ramp's step: towards the maximum, 0 when both ends meet.
int32_t ramp_increment(int32_t minimum, int32_t maximum);
// Milliseconds per step (0 taken as 1) and the steps per second.
uint32_t generator_timing(uint32_t typed);
uint32_t generator_frequency(uint32_t timing);

// Tree 43's generator page from a generator followed by its sub-variables.
void generator_settings_show(data_node* node);
// The page's fields of the chosen kind hold numbers; else the first field
// that does not (its text in `bad`).
bool generator_fields_valid(int* field, std::string* bad);
// The page's settings into a generator of the model and its sub-variables.
void generator_settings_store(data_node* node);

}  // namespace qe::resed
