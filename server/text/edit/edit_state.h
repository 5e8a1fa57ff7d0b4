// The edit state: one focused field at a time, its selection, the keys
// waiting to be replayed into it, the input a step applies, and the field's
// state kept while the soft keyboard comes up.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace qe {

struct obj_rec;

// The field being edited: its object, its working text (a checked-heap
// block) and the selection in value positions (-1 none; start is where it
// was anchored, end follows the cursor). Plain data: it is copied bytewise.
struct EditFieldRecord {
  obj_rec* object = nullptr;
  char16_t* text = nullptr;
  int32_t caret = 0;
  int32_t sel_start = -1, sel_end = -1;
};
EditFieldRecord& edit_field_record();

// The selection of `field`, lower bound first; start == end when it has none.
void edit_selection(const obj_rec* field, int32_t* start, int32_t* end);
void record_edit_selection(int32_t start, int32_t end);
bool edit_has_selection();
void edit_clear_selection();

// Keys of a text that arrived at once: the first is applied as the key it
// came with, the rest are replayed after it, one step each.
void queue_replay_keys(std::u16string_view rest);
// The next key to replay, -1 none.
int32_t take_replay_key();
// While further keys of a replayed text follow, the field is not drawn and
// its caret and input method stay as they are.
bool edit_field_drawing_locked();
void set_edit_field_drawing_lock(bool on);

// What a step applies: the key handed over by etext_end_with_key, and a
// press being followed (its screen x, and whether it was a double click).
struct EditInput {
  int32_t key = 0;
  bool pressed = false;
  bool double_click = false;
  int32_t press_x = 0;
};
EditInput& edit_input();

// The field's cursor, scroll and selection kept when the soft keyboard is
// started for it; put back when the field is entered again.
void keep_edit_state(const obj_rec* field);
// True when a kept state belonged to `field` and was put back. Either way
// the kept state is gone afterwards.
bool resume_kept_edit_state(obj_rec* field);

}  // namespace qe
