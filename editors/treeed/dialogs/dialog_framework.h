// What every property dialog of the window editor shares: its private copy
// of the dialog form, the control blocks copied from the templates of tree 29
// of the editor's form resource, the colour swatches and the caption.
#pragma once
#include <cstdint>

#include "editors/treeed/treeed_controls.h"
#include "library/objects/object_desc.h"

namespace qe::treeed {

inline constexpr int kTemplateTree = 29;
inline constexpr int kApiTree = 13;
inline constexpr int kApiPage = 10;

// A copy of form tree `form_tree` of the editor's forms with the work
// resource's fonts; the copy's id, -1 when it cannot be made.
int copy_dialog_form(int form_tree);

// Reads the stored templates of tree 29 once; missing ones stay empty.
void load_control_templates();
// The stored template record, or none when tree 29 lacks it.
const Object* control_template(int number);
// Any template's record of tree 29 (name -1 when it is missing).
Object record_of_template(int templ);

// Sets the work resource's non-empty validity classes '0'..'8' again; their number.
int refresh_validity_classes();
// The icon's control sequence followed by the object's text; the characters written.
int popup_entry_text(int tree, int object, char16_t* buffer, int icon_resource, int icon_tree, int icon);

// Copies a template of tree 29 into the dialog tree, x moved by x_offset,
// at y, on page `page` of `anchor`; the new object, -1 when it failed.
int place_template_control(int templ, int dialog_tree, int x_offset, int y, int anchor, int page);

void add_name_block(int dialog_tree, int anchor, int reg, int page, int tree, int object);
void add_geometry_block(int dialog_tree, int anchor, int reg, int page, int tree, int object);
void read_geometry_block(int dialog_tree, Object& record);
void add_help_block(int dialog_tree, int anchor, int reg, int page, int tree, int object);
void add_placement_block(int dialog_tree, int anchor, int page, int x_offset, int y, uint32_t attr);
void add_choice_block(int dialog_tree, int anchor, int page, int x_offset, int y, int value);

// A swatch of template 428 at (x + offset, y - 2) for one colour slot; its
// help shows the colour's name through `help_format` (a default per slot).
int add_colour_swatch(Swatch which, int dialog_tree, int anchor, int page, int x_offset, int y, int32_t colour,
                      const char* help_format = nullptr);
// Shows a colour (254 transparent, -1 default); the colour shown.
int32_t show_colour_in_swatch(int dialog_tree, int swatch, int32_t colour);

// The caption with the edited type's name; with a record the type is
// remembered and, but for list boxes, the API list filled.
void set_dialog_caption(int dialog_tree, const Object* record);
// The caption again from the remembered type (after a language change).
void repeat_dialog_caption();
// Forgets the open dialog's controls.
void reset_dialog_controls();

}  // namespace qe::treeed
