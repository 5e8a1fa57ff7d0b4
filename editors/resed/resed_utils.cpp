#include "editors/resed/resed_utils.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "editors/resed/resed_state.h"
#include "editors/shared/hmi/hmi_editor.h"
#include "library/Sarvint9.h"

namespace qe::resed {
namespace {

constexpr int kStatusTree = 31, kStatusLine = 247;
constexpr size_t kIconUnits = 8;

int wide_compare(const qe_wchar* a, const qe_wchar* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (!*a) return 0;
  }
}

size_t wide_length(const qe_wchar* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

std::string designer_text(int number) {
  std::vector<char> buffer(4096, 0);
  CurrentRsc form(designer().form_rsc);
  qe_get_textA(QE_TEXT_POOL, number, buffer.data(), 0);
  buffer.back() = 0;
  return buffer.data();
}

qe_wchar* wide_dup(const qe_wchar* text) {
  if (!text) return nullptr;
  const size_t n = wide_length(text);
  auto* copy = static_cast<qe_wchar*>(qe_alloc_wcs(static_cast<long>(n + 1)));
  if (copy) std::memcpy(copy, text, (n + 1) * sizeof(qe_wchar));
  return copy;
}

int window_entry_compare(const WindowEntry& a, const WindowEntry& b) {
  const bool dialog_a = a.kind >= 3, dialog_b = b.kind >= 3;
  if (dialog_a != dialog_b) return dialog_a ? 1 : -1;
  return std::strcmp(a.name.c_str(), b.name.c_str());
}

int ansi_text_compare(const char* a, const char* b) { return std::strcmp(a, b); }

int icon_text_compare(const qe_wchar* a, const qe_wchar* b) {
  const qe_wchar* x = wide_length(a) >= kIconUnits ? a + kIconUnits : a + wide_length(a);
  const qe_wchar* y = wide_length(b) >= kIconUnits ? b + kIconUnits : b + wide_length(b);
  return wide_compare(x, y);
}

int language_compare(const LanguageEntry& a, const LanguageEntry& b) {
  return a.readable == b.readable ? 0 : (a.readable < b.readable ? -1 : 1);
}

int named_record_compare(const void* a, const void* b) {
  const qe_wchar* x = nullptr;
  const qe_wchar* y = nullptr;
  std::memcpy(&x, static_cast<const char*>(a) + 24, sizeof x);
  std::memcpy(&y, static_cast<const char*>(b) + 24, sizeof y);
  return wide_compare(x ? x : u"", y ? y : u"");
}

int ansi_equal_nocase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return 1;
  return *a == *b ? 0 : 1;
}

void status_append(const char* text) {
  CurrentRsc form(designer().form_rsc);
  char line[4096] = {};
  qe_get_textA(kStatusTree, kStatusLine, line, 0);
  const std::string joined = std::string(line) + text;
  qe_set_text_unformatedA(kStatusTree, kStatusLine, joined.c_str(), 0);
}

void hmi_embed_resolve(program_action* actions, int32_t count) {
  for (int32_t i = 0; actions && i < count; ++i) {
    const char* call = HMI_GetActionArgument(&actions[i], "call");
    const char* embed = call ? std::strstr(call, "-embed=") : nullptr;
    if (!embed) continue;
    hmied::hmi_embed_ids(designer().edited_rsc, embed + 7, &actions[i].window_id, &actions[i].object_id);
  }
}

void hmi_retrieve_gui_properties() {
  hmi_project* model = designer().hmi_model;
  if (!model) return;
  for (int32_t w = 0; w < model->window_count; ++w) {
    hmi_window& window = model->windows[w];
    for (int32_t o = 0; o < window.object_count; ++o) {
      hmi_object& object = window.objects[o];
      for (int32_t n = 0; n < object.reference_count; ++n) HMI_RetrieveGUIProperties(&object.references[n]);
    }
  }
}

}  // namespace qe::resed
