#include "server/objects/language_tables.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "library/core/heap.h"
#include "library/files/files.h"
#include "library/resources/languages.h"
#include "library/trace/debug_channel.h"
#include "server/core/request_loop.h"
#include "server/core/server.h"
#include "server/objects/config_keys.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/rsc_text.h"
#include "server/objects/text_queries.h"

namespace qe {
namespace {

struct Slot {
  uint16_t offset;
  const char* key;
  const char* english;
};

// In table order; each slot reaches to the next one's offset.
constexpr Slot kSlots[] = {
    {kTextYes, "YES", "yes"},
    {kTextNo, "NO", "no"},
    {kTextOk, "OK", "ok"},
    {kTextCancel, "CANCEL", "cancel"},
    {kTextContinue, "CONTINUE", "continue"},
    {kTextRestore, "RESTORE", "Restore\tALT+F5"},
    {kTextMinimise, "MINIMIZE", "Minimize\tALT+F9"},
    {kTextMaximise, "MAXIMIZE", "Maximize\tALT+F10"},
    {kTextMove, "MOVE", "Move\tALT+F7"},
    {kTextSize, "SIZE", "Size\tALT+F8"},
    {kTextClose, "CLOSE", "Close\tALT+F4"},
    {kTextSwitch, "SWITCH", nullptr},
    {kTextStart, "START", "Start"},
    {kTextCut, "CUT", "Cut"},
    {kTextCopy, "COPY", "Copy"},
    {kTextPaste, "PASTE", "Paste"},
    {kTextDelete, "DELETE", "Delete"},
    {kTextSelectAll, "SELECTALL", "Select all"},
    {kTextUndo, "UNDO", "Undo"},
    {kTextRedo, "REDO", "Redo"},
    {kTextUsername, "USERNAME", "Username"},
    {kTextPassword, "PASSWORD", "Password"},
    {kTextRunFullScreen, "RUN FULL SCREEN", "Run full screen"},
    {kTextAttachLocalDisplay, "ATTACH LOCAL DISPLAY", "Attach local display"},
    {kTextCommandLine, "COMMAND LINE", "Command line"},
    {kTextPleaseSelect, "PLEASE SELECT", "Please select ..."},
    {kTextStartTask, "START TASK", "Run"},
    {kTextLogin, "LOGIN", "Login"},
    {kTextTryAgain, "TRY AGAIN", "Try again"},
    {kTextToManyUsers, "TO MANY USERS", "To many users"},
    {kTextActionNotPermitted, "ACTION NOT PERMITTED", "Action not permitted"},
    {kTextWrongUser, "WRONG USER", "Wrong user name"},
    {kTextWrongPassword, "WRONG PASSWORD", "Wrong password"},
    {kTextSessionDenied, "SESSION DENIED", "Session denied"},
    {kTextSessionClosed, "SESSION CLOSED", "Session closed"},
};

// Only the head of a language file is read.
constexpr int32_t kFileBytes = 1000;
// Names shorter than this are tried in upper case too.
constexpr size_t kUpperCaseNames = 20;

struct Tables {
  char16_t* block = nullptr;  // `count` tables back to back
  int count = 0;
  int current = -1;
  int32_t language = -1;      // the current language
  bool replaced = false;      // a client replaced system texts
};

Tables& tables() {
  static Tables t;
  return t;
}

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The table's name against `name` over its length and terminator, A to Z without case.
bool same_name(const char16_t* table, const char* name) {
  for (size_t i = 0;; ++i) {
    const char16_t t = i < language_slot_width(kTextName) ? table[i] : 0;
    const char16_t n = char16_t(static_cast<unsigned char>(name[i]));
    const char16_t tu = t < 128 ? char16_t(ascii_upper(char(t))) : t;
    const char16_t nu = n < 128 ? char16_t(ascii_upper(char(n))) : n;
    if (tu != nu) return false;
    if (!n) return true;
  }
}

// A directory name of RSC, never a way out of it.
bool plain_name(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name != "." && name != "..";
}

// The file's head as 16-bit text; null without a file.
char16_t* read_language_file(const std::string& name) {
  const std::string& home = get_rscpath();
  if (home.empty() || !plain_name(name)) return nullptr;
  int fd = qe_openA((home + "/RSC/" + name + "/language.cfg").c_str(), QE_FILE_READ);
  if (fd < 0 && name.size() < kUpperCaseNames) {
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), ascii_upper);
    fd = qe_openA((home + "/RSC/" + upper + "/language.cfg").c_str(), QE_FILE_READ);
  }
  if (fd < 0) return nullptr;
  uint8_t bytes[kFileBytes];
  int32_t got = 0;
  while (got < kFileBytes) {
    const int n = qe_read(fd, bytes + got, kFileBytes - got);
    if (n <= 0) break;
    got += n;
  }
  qe_close(fd);
  return decode_text_buffer(bytes, got, nullptr);
}

void fill_table(char16_t* table, const char* name, const char16_t* text) {
  std::fill(table, table + kLanguageTableUnits, u'\0');
  put_language_text(table, kTextName, std::u16string(name, name + std::strlen(name)));
  std::u16string value;
  for (const Slot& s : kSlots) {
    if (text)
      read_config_key(&value, s.english, text, s.key);
    else
      value = s.english ? std::u16string(s.english, s.english + std::strlen(s.english)) : std::u16string();
    put_language_text(table, s.offset, value);
  }
}

}  // namespace

size_t language_slot_width(uint16_t slot) {
  if (slot == kTextName) return kTextYes;
  const size_t n = sizeof kSlots / sizeof kSlots[0];
  for (size_t i = 0; i < n; ++i)
    if (kSlots[i].offset == slot) return (i + 1 < n ? kSlots[i + 1].offset : kLanguageTableUnits) - slot;
  return 0;
}

void put_language_text(char16_t* table, uint16_t slot, std::u16string_view text) {
  const size_t width = language_slot_width(slot);
  if (!table || !width) return;
  const size_t n = std::min(text.size(), width - 1);
  std::copy_n(text.data(), n, table + slot);
  std::fill(table + slot + n, table + slot + width, u'\0');
}

int load_language_table(const char* name) {
  Tables& t = tables();
  if (!name) name = "";
  for (int i = 0; i < t.count; ++i)
    if (same_name(t.block + size_t(i) * kLanguageTableUnits, name)) return i;
  const long old_bytes = long(size_t(t.count) * kLanguageTableUnits * 2);
  const long bytes = old_bytes + long(kLanguageTableUnits * 2);
  auto* block = static_cast<char16_t*>(t.block ? qe_realloc(t.block, old_bytes, bytes) : qe_alloc(bytes));
  if (!block) {
    qe_dll_printf("Sarvint9: calloc(size=%ld) failed\n", bytes);
    error_word = kAllocErrorWord;
    return t.count > 0 ? t.current : -1;
  }
  t.block = block;
  if (t.current < 0 || t.current >= t.count) t.current = 0;
  char16_t* text = read_language_file(name);
  fill_table(t.block + size_t(t.count) * kLanguageTableUnits, name, text);
  qe_free(text);
  return t.count++;
}

char16_t* language_table(int index) {
  const Tables& t = tables();
  if (t.count == 0) {
    // Before start-up loads a language: English, read from no file.
    static char16_t english[kLanguageTableUnits];
    fill_table(english, "en", nullptr);
    return english;
  }
  if (index < 0 || index >= t.count) index = 0;
  return t.block + size_t(index) * kLanguageTableUnits;
}

int language_table_count() { return tables().count; }

char16_t* current_language_table() { return language_table(tables().current); }
int current_language_index() { return tables().current; }

char16_t* server_language_table() {
  const char* dir = qe_get_lang_dir(server_state().language);
  return dir ? language_table(load_language_table(dir)) : current_language_table();
}

const char16_t* language_text(const char* key) {
  const char16_t* table = current_language_table();
  for (const Slot& s : kSlots)
    if (table && std::strcmp(s.key, key) == 0) return table + s.offset;
  return u"";
}

void change_language(int32_t language) {
  Tables& t = tables();
  const char* dir = language != t.language && language != -1 ? qe_get_lang_dir(language) : nullptr;
  if (dir) {
    const int loaded = t.replaced ? -1 : load_language_table(dir);
    if (rsc_rec* r = current_rsc_rec()) r->language = int16_t(language);
    t.language = language;
    if (loaded >= 0) t.current = loaded;
  }
  if (t.count == 0) (void)load_language_table(qe_get_lang_dir(1));
  if (t.current < 0 || t.current >= t.count) t.current = 0;
}

void note_system_texts_replaced() { tables().replaced = true; }

void reset_language_tables() {
  qe_free(tables().block);
  tables() = Tables{};
}

}  // namespace qe
