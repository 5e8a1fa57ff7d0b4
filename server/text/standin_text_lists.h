// Stand-ins of the text lists that later issues bring.
#pragma once
#include <cstdint>

#include "library/qe_types.h"

namespace qe {

// The start of the cluster that holds text[position].
int32_t cluster_start(const qe_wchar* text, int32_t position);

}  // namespace qe
