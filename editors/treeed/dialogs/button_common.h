// What the button dialog shares with the box, switch-box, list and text
// dialogs: the design lists, the state-colour block, writing a button's
// settings and the small setters that work in the work resource.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "editors/shared/register_pages.h"
#include "library/objects/object_desc.h"

namespace qe::treeed {

using StateBlock = std::array<uint8_t, 16>;

// Kind and variant of a 9-bit design code; -1 where the code leaves them open.
void decode_design(int32_t design, int32_t* kind, int32_t* variant);
// The position a kind has in the design kind list of an object type.
int design_kind_position(int32_t kind, int object_type);
// Fills (or, for group boxes, only positions) the kind and variant lists of
// the current resource; tree -1 releases the cached entry texts.
void fill_design_lists(int tree, int kind_list, int variant_list, int kind, int variant, int object_type);
// The selected entry's value of a list, -1 when none.
int32_t selected_value(int tree, int list);

// The block as the object shows it: its own with attr 0x800000, else made of
// its three plain colours.
StateBlock read_state_colours(const Object& o);
// The plain colours from the block; the block itself only when it says more.
void store_state_colours(Object& o, const StateBlock& block);

// Writes a button's settings into the edited object of the work resource.
void apply_button_settings(int tree, int object, uint32_t handle, uint32_t attr, int stat, int32_t colour,
                           int32_t active, int32_t text_colour, int32_t font_height, int32_t font, int32_t design,
                           int hotkey, const StateBlock* block);

// The object's text in the work resource as it is (none: empty).
void set_object_text(int tree, int object, const char16_t* text);
void set_object_font(int tree, int object, int32_t height, int32_t font);
int set_object_icon(int tree, int object, const void* image, const char16_t* name);
void set_object_switch(int tree, int object, bool on);

// The key of the hotkey field's last event: a paste becomes the clipboard's
// keys, any other key goes back to the field. The key.
int forward_hotkey_key(int tree, int field);

// Small accessors of the open dialog's controls (the current resource).
void grey_control(int tree, int object, bool grey);
bool switch_on(int tree, int object);
void set_switch_on(int tree, int object, bool on);
// A control that takes input or not (its selectable bit).
void enable_control(int tree, int object, bool on);
using qe::editors::enable_register_page;
void hide_control(int tree, int object);
// The text of a field, cut at `limit` units.
std::u16string field_text(int tree, int object, size_t limit = 1024);
void set_field_text(int tree, int object, const std::u16string& text);

}  // namespace qe::treeed
