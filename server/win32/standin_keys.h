// Stand-ins of what the keyboard asks of fields until typing into fields comes.
#pragma once

namespace qe {

struct obj_rec;

// Whether the field takes input-method text: edit texts, combo boxes and
// spin controls do.
bool field_wants_ime(const obj_rec* field);

}  // namespace qe
