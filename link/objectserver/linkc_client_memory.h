// A forwarded client's memory as QeLinkC sees it: pseudo addresses resolved
// inside the task's own module only, its argument area and result word.
#pragma once

#include <cstdint>
#include <string>

namespace qe::link {

// The bytes at the pseudo address and how many of the module follow it;
// null when the address lies outside the task's module.
char* client_at(int32_t task, int64_t pseudo, long* room);
// The address when [pseudo, pseudo + n) lies wholly in the module, else null.
char* client_span(int32_t task, int64_t pseudo, long n);
// The 16-bit text at the pseudo address, appended to `out`; false when it
// does not end inside the module.
bool client_text16(int32_t task, int64_t pseudo, std::u16string* out);
// Stores an int32 at the pseudo address; false when it does not resolve.
bool client_store(int32_t task, int64_t pseudo, int32_t v);
// The task's argument area and its size.
char* client_area(int32_t task, long* size);
void client_set_result(int32_t task, int32_t result);

}  // namespace qe::link
