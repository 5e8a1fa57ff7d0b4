// Answer values that executors compose from their request's reply, in the
// layout the object server's answer reader takes.
#pragma once

#include <cstdint>
#include <vector>

namespace qe::link {

// 101 after its result: for kind 2 the `marks` mark bytes and the values of
// return slots 6 and 7, then -1 and the inline text, or the text's length
// when it goes as chunk frames from the task's "qe_ltext<task>" (`long_text`:
// the server made that object), or 0. `area` is the reply's argument area of
// `room` bytes.
std::vector<uint8_t> links_ltext_answer(int32_t kind, int32_t marks, int32_t result, const uint8_t* area, long room,
                                        bool long_text);
// 224 after its result: the writer with bit 31 set, then the bytes read.
std::vector<uint8_t> links_message_answer(int32_t result, int32_t writer, const uint8_t* data, long n);

}  // namespace qe::link
