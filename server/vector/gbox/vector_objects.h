// Vector objects the server reads from resource data.
#pragma once

#include "library/vectors/vector.h"

namespace qe {

// The parsed object with its 16-bit texts in the server's form; null for data
// the reader refuses. Released with free_vector_group.
vector_object* get_vector_object(const void* data, long size);
void free_vector_group(vector_object* object);

}  // namespace qe
