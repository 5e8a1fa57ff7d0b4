// Stand-ins for what the web display uses of parts that come later: the
// server's language tables.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace qe {

// A language table: 1,608 UTF-16 units of fixed, zero-terminated slots.
inline constexpr size_t kLanguageTableUnits = 1608;
// Slot offsets in units.
enum LanguageText : uint16_t {
  kTextYes = 16,
  kTextNo = 48,
  kTextOk = 80,
  kTextCancel = 112,
  kTextContinue = 144,
  kTextRestore = 176,
  kTextMinimise = 208,
  kTextMaximise = 240,
  kTextMove = 272,
  kTextSize = 304,
  kTextClose = 336,
  kTextStart = 400,
  kTextUsername = 656,
  kTextPassword = 688,
  kTextRunFullScreen = 720,
  kTextAttachLocalDisplay = 784,
  kTextCommandLine = 848,
  kTextPleaseSelect = 880,
  kTextStartTask = 912,
  kTextLogin = 944,
  kTextTryAgain = 976,
  kTextToManyUsers = 1008,
  kTextActionNotPermitted = 1108,
  kTextWrongUser = 1208,
  kTextWrongPassword = 1308,
  kTextSessionDenied = 1408,
  kTextSessionClosed = 1508,
};

// Index of the table of language `name`, loaded first when needed.
int load_language_table(const char* name);
// The table at `index` (the first one for an unknown index).
const char16_t* language_table(int index);

// Stand-in only: the last name asked for, a test's own text in every table,
// and the English defaults again.
std::string last_language_asked();
void set_language_text(LanguageText slot, const std::u16string& text);
void reset_language_tables();

}  // namespace qe


namespace qe {

// Display events reported to browsers; the stand-in sends the commands of
// PING (41), EXIT 0 to 2 (42 to 44) and the greeting (47) only.
int httpd_msg(intptr_t window_or_object, int32_t code, intptr_t argument);
// Throttling by unacknowledged commands: nothing yet.
void httpd_throttle(int flag);
// A browser's command text: nothing is done with it yet.
void httpd_command(const char* text);
// Forgets the commands that wait for acknowledgements.
void discard_pending_commands();

}  // namespace qe
