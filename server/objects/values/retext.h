// A resource's windows re-texted from a copy of it in another language.
#pragma once
#include <cstdint>

namespace qe {

// Gives resource `dst` the language, pool texts, object texts and captions,
// hot keys, entry texts and help texts of resource `src` (-1: the current
// one), except what clients set at run time. 0, or -1 for an unknown
// resource; failures of single texts are not reported.
int32_t retext_resource(int32_t dst, int32_t src);

}  // namespace qe
