// What the runtime asks of families still being built; standin_hmi.cpp
// answers until they declare it.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "qe_export.h"
#include "qe_types.h"
#include "library/hmi/hmi.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"

extern "C" {
// The current date or time in a language's format; the length.
QE_API int hmi_date_text(char* output, const char* format, int64_t time_value);
QE_API int hmi_time_text(char* output, const char* format);
}
