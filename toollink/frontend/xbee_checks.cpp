// The RF 15.4 module's settings as the console program read them (list 59)
// against the record of the form: illegal values and differences are asked
// about before the record changes.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "Sarvint9.h"
#include "objects/dialogs.h"
#include "toollink/frontend/tool_actions.h"
#include "toollink/textparse.h"

namespace {

constexpr int kSymbolAttention = 0x8000;
constexpr int kNoButton = -1;
constexpr char kEncryptions[] = "off;on";
constexpr char kPowers[] = "lowest;low;medium;high;highest";
constexpr int kDefaultChannel = 21, kDefaultPanId = 0xC007, kDefaultEncryption = 0, kDefaultPower = 4;

int box(int symbol, int b1, int b2, const char* format, ...) __attribute__((format(printf, 4, 5)));
int box(int symbol, int b1, int b2, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return qe_text_formatingA("%s") ? qe_dialogboxA("%s", symbol, b1, b2, kNoButton, text)
                                  : qe_dialogboxA(text, symbol, b1, b2, kNoButton);
}

bool question(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool question(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return box(0, QE_BOX_YES, QE_BOX_NO, "%s", text) == QE_YES;
}

// Token `index` (from 0) of `tokens`, "" outside them.
std::string token(const char* tokens, int index) {
  char buffer[32] = "";
  if (index < 0 || GetToken(tokens, ";", index + 1, buffer, sizeof buffer) == FEHLER) return "";
  return buffer;
}

void check_channel(ST_XBEE* x, int value) {
  if (!OvtCheckXBeeChannel(x, value)) {
    box(kSymbolAttention, QE_BOX_OK, kNoButton, "The Channel is illegal: %d", value);
    if (question("Change the current Channel (%d) to the default value(%d)?", x->ubChannel, kDefaultChannel))
      x->ubChannel = kDefaultChannel;
  } else if (value != x->ubChannel &&
             question("The Channel is different from the current setting!\nOverwrite the current Channel (%d) with "
                      "(%d)?",
                      x->ubChannel, value)) {
    x->ubChannel = uint8_t(value);
  }
}

void check_pan_id(ST_XBEE* x, int value) {
  if (!OvtCheckXBeePanId(x, value)) {
    box(kSymbolAttention, QE_BOX_OK, kNoButton, "The PAN id is illegal: %04X\nThe valid range is from %04X - %04X",
        value, 0, 0xFFFE);
    if (question("Change the current PAN id (%04X) to the default value(%04X)?", x->usPanId, kDefaultPanId))
      x->usPanId = kDefaultPanId;
  } else if (value != x->usPanId &&
             question("The PAN id is different from the current setting!\nOverwrite the current PAN id (%04X) with "
                      "(%04X)?",
                      x->usPanId, value)) {
    x->usPanId = uint16_t(value);
  }
}

// Encryption and power: token settings with their texts in the questions.
void check_token(ST_XBEE* x, uint32_t* field, int value, const char* name, const char* tokens, int max,
                 int fallback, int (*valid)(const ST_XBEE*, int)) {
  const std::string current = token(tokens, int(*field));
  if (!valid(x, value)) {
    box(kSymbolAttention, QE_BOX_OK, kNoButton, "The %s setting is illegal: %d\nThe valid range is from %d - %d", name,
        value, 0, max);
    if (question("Change the %s setting (%s) to the default value(%s)?", name, current.c_str(),
                 token(tokens, fallback).c_str()))
      *field = uint32_t(fallback);
  } else if (uint32_t(value) != *field &&
             question("The %s setting is different from the current setting!\nOverwrite the current %s setting (%s) "
                      "with (%s)?",
                      name, name, current.c_str(), token(tokens, value).c_str())) {
    *field = uint32_t(value);
  }
}

// The console program writes "PAN Id: ": names are taken in any case.
bool starts(const char* line, const char* prefix, const char** rest) {
  const size_t n = strlen(prefix);
  if (strncasecmp(line, prefix, n) != 0) return false;
  *rest = line + n;
  return true;
}

int token_value(const char* text, const char* tokens) {
  std::string word(text);
  while (!word.empty() && (word.back() == ' ' || word.back() == '\t')) word.pop_back();
  return GetTokenNr(word.c_str(), tokens, ";") - 1;
}

}  // namespace

namespace qe::frontend {

void OvtCheckXBeeInfo(ST_XBEE* x, int window, int list) {
  if (!x) return;
  int count = 0;
  char** lines = qe_get_textlistA(window, list, &count);
  if (!lines) return;
  for (int i = count - 1; i >= 0; --i) {
    const char* line = lines[i] ? lines[i] : "";
    const char* rest = nullptr;
    if (starts(line, "PAN id: ", &rest)) check_pan_id(x, int(strtol(rest, nullptr, 16)));
    else if (starts(line, "Channel: ", &rest)) check_channel(x, int(strtol(rest, nullptr, 10)));
    else if (starts(line, "Encryption: ", &rest))
      check_token(x, &x->eEncryption, token_value(rest, kEncryptions), "Encryption", kEncryptions, 1,
                  kDefaultEncryption, OvtCheckXBeeEncryption);
    else if (starts(line, "Power: ", &rest))
      check_token(x, &x->ePower, token_value(rest, kPowers), "Power", kPowers, 4, kDefaultPower, OvtCheckXBeePower);
  }
  qe_free_list(lines, count);
}

}  // namespace qe::frontend
