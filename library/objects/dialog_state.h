// What the event dispatch and the language change share with the library's
// dialogue boxes.
#pragma once

namespace qe {

// A dialogue pass runs and the language changed meanwhile: the open box is to end.
[[nodiscard]] bool dialog_language_change_pending();
// The language changed; noted for the box of a running dialogue pass.
void note_dialog_language_change();

}  // namespace qe
