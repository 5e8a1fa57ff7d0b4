// Edit fields (type 3, combo boxes 34, spin controls 36): the value under its
// template, the editing keys, and the input aids (soft keyboard, drop-down
// list).
#pragma once
#include <cstdint>
#include <string>

namespace qe {

struct obj_rec;

// The key a field applies, with what decides its effect.
struct etext_key_rec {
  const char16_t* classes = nullptr;  // one class character per template position; null: all 'x'
  int32_t key = 0;
  int32_t insert = 0;                 // 1 insert mode, 0 overwrite
  obj_rec* field = nullptr;           // its cursor (v_pos, v_length) and stat bit 7 follow the key
};

// Whether class character `cls` admits *c; *c may be replaced (upper-cased,
// ',' to '.', a class table's entry). 1 admitted, 0 not.
int32_t template_char_allowed(char16_t* c, char16_t cls);
// The displayed text: '_' of the template takes the next value character
// ('*' for a password field, attr 0x400), other template characters are
// copied; the text ends where the value runs out.
std::u16string etext_merge_template(const char16_t* value, const char16_t* templ, uint32_t attr);
// Direction 1: template index of value position n; 0: value position of
// template index n (the '_' before it).
int32_t etext_display_pos(const obj_rec* field, int32_t n, int32_t direction);
// v_length from v_pos.
void etext_template_pos(obj_rec* field);
// Cursor steps: 0 left, 1 right (a cluster), 1000 start, 1001 end; then the
// input method follows the focus, except for ~n. The new v_pos.
int32_t etext_step_cursor(obj_rec* field, int32_t n);

// Class 'd' throughout and '.' or ',' in the template: digits shown right-aligned.
bool etext_is_decimal(const char16_t* templ, const char16_t* classes);
// The field's attr for etext_merge_template: right-aligned when decimal.
uint32_t etext_merge_flags(const obj_rec* field);
// A decimal value's digits aligned to the template's end, leading zeros
// dropped; *cursor follows. False when nothing changed.
bool etext_normalize_decimal(const char16_t* templ, std::u16string& value, int32_t* cursor);
// Stores a copy of `value`; false (0x02004a09, old value kept) without memory.
bool etext_store_value(obj_rec* field, const std::u16string& value);

// Normalises a decimal value; h_pos and h_length keep the cursor in view;
// the shown slice into *out.
void etext_visible_text(std::u16string* out, obj_rec* field);
// The display text from h_pos that fits the text rectangle; sets h_length.
std::u16string etext_build_display(obj_rec* field);
// The caret moves to the cursor (h_step, v_step), unless replayed keys follow.
void etext_redraw(obj_rec* field);
// Draws (mode 1, blinking) or removes (0) the caret at x of the field.
void etext_draw_caret(obj_rec* field, int32_t x, int32_t mode);
// The shown caret drawn again; removed without focus.
void etext_show_caret(obj_rec* field);
// Whether further keys of a replayed text follow.
bool etext_keys_follow();
// An input method for: class 'X'/'x' at the cursor (no password), or a
// text list editing a cell.
bool field_wants_ime(const obj_rec* field);
// Applies one key to `value`: 0 when the key was taken, else the key handed
// back (controls, ESC, Return, UP, DOWN, PAGEUP, PAGEDOWN, LEFT at the start,
// RIGHT at the end). The value never grows beyond the template's '_'; a
// change is stored and shown.
int32_t etext_apply_key(const char16_t* templ, std::u16string& value, etext_key_rec& key);

// One editing step of the focused field, in its resource (etext_commit makes
// that current): resume 0 enters it (the cursor to the end of the value, or
// under a press), resume 1 applies the key that etext_end_with_key hands
// over. 0 while editing goes on; 1 after Tab, 2 after Backtab, 3 and 4 after
// UP and DOWN (handle 0x100000); 10 or 13 end it with themselves.
int32_t etext_process_input(obj_rec* field, int32_t resume);
// The step in the field's own drawing environment, with its resource
// current; a change is told to the web display. The step's result.
int32_t etext_commit(obj_rec* field, int32_t resume);
// The field's handling of key k: the step's result (a focus direction when
// the key ends the editing), else 0. ESC posts QE_KEY 27 for the window; a
// changed field with handle 0x800 posts its own event with the key (Return
// excepted: the key dispatch posts that one).
int32_t etext_end_with_key(obj_rec* field, int32_t key);
// A press on the field at screen (x, y): the cursor follows the pointer
// until the release. The field's number when it reports (event_mode 1, or
// handle 0x1, 0x8 and 0x800) and the press changed it (with the mouse any
// press does), else -1.
int32_t EditEventProc(obj_rec* field, int32_t x, int32_t y, int32_t key);
// The caret is drawn off (also for a field that replaces its value on the
// next key); h_step and v_step -1.
void etext_hide_caret(obj_rec* field);

// Whether the field takes only digits: class 'd' or '9' throughout (or a
// class table holding only codes 42..57), or a spin control.
bool etext_is_numeric(const obj_rec* field);
// Focus traversal with TAB and BACKTAB: the object number reached, or -1.
int32_t etext_navigate(obj_rec* field);
// Whether a soft keyboard should come up for editing on this display.
bool soft_keyboard_wanted();
// Starts (or raises) the soft keyboard for `field`.
void start_soft_keyboard(obj_rec* field);
// The drop-down list of a combo box: the field's number when a new entry was
// chosen, else -1. `window` the form window's object, (x, y) the offset of the
// field's window, `box` the field's rectangle {x, y, w, h} on the screen.
int32_t SelectList(obj_rec* field, obj_rec* window, int32_t x, int32_t y, const int32_t* box);

}  // namespace qe
