#include "server/forms/standin_moving.h"

namespace qe {
namespace {
int32_t current_form = 0;
}  // namespace

void set_cursor_form(int32_t form) { current_form = form; }
int32_t cursor_form() { return current_form; }

int32_t lower_pointer_limit() { return 0; }

}  // namespace qe
