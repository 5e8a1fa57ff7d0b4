// The encoders of the rows whose fields need more than the layout table, and
// the slots of the request being forwarded that they read.
#pragma once

#include <cstdint>
#include <string>

#include "link/frames/command_layouts.h"

namespace qe::link {

// Slot k of the request being forwarded (0 past its count).
int32_t forwarded_slot(int k);
intptr_t forwarded_word(int k);
// The UTF-16 text at the address, terminator included; false when it does not
// end inside the client's module.
bool client_text16(intptr_t address, std::u16string* out);
// Appends the text (terminator included), references translated.
void put_text16_units(std::u16string& t);
// Appends the UTF-16 text at byte `at` of an argument area; its length in
// units, -1 when it does not end inside the area.
long area_text16(const char* area, long size, long at);
bool put_field(const LayoutField& f);

bool put_move_box();
bool put_dialog_text();
bool put_popup_menu();
bool put_bulk_fields(int32_t command);
bool run_bulk_step(int32_t command);
bool put_install_icon();
bool put_para_obj();
bool put_reply(int32_t command, const CommandLayout& row);
// 43: the local load's fields, then the parts the station asks for.
bool put_rs_load();

}  // namespace qe::link
