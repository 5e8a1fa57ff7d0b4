// The language table, its lookups, the task's cached language and the
// language-change callback.
#include "library/resources/languages.h"

#include <strings.h>

#include <cstring>

#include "library/transport/client_state.h"
#include "library/connection/connect.h"
#include "library/resources/resources.h"
#include "library/objects/dialog_state.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/trace/trace.h"
#include "library/transport/transport.h"

namespace {

struct LangRow {
  int id;
  const char* code;
};

// Table order matters: the first row of an id names its directory (de before
// de_CH, cs before CZ, es before ESP).
constexpr LangRow kLanguages[] = {
    {20, "af"}, {19, "sq"}, {18, "ar"}, {37394, "ar_SA"}, {22802, "ar_IQ"}, {15122, "ar_EG"},
    {27410, "ar_LY"}, {14354, "ar_DZ"}, {27666, "ar_MA"}, {42002, "ar_TN"}, {34066, "ar_OM"},
    {45330, "ar_YE"}, {39954, "ar_SY"}, {23826, "ar_JO"}, {25618, "ar_LB"}, {25106, "ar_KW"},
    {4882, "ar_AE"}, {8466, "ar_BH"}, {36370, "ar_QA"}, {6930, "ar_AZ"}, {21, "hy"}, {22, "as"},
    {23, "az"}, {273, "az_LAT"}, {274, "az_CYR"}, {24, "eu"}, {25, "be"}, {26, "bn"}, {27, "bg"},
    {28, "ca"}, {29, "zh"}, {6, "cht"}, {7, "chs"}, {20509, "zh_HK"}, {38173, "zh_SG"},
    {29469, "zh_MO"}, {30, "hr"}, {12, "cs"}, {17, "da"}, {31, "dv"}, {32, "nl"}, {7968, "nl_BE"},
    {1, "en"}, {43777, "en_US"}, {17409, "en_GB"}, {6657, "en_AU"}, {11009, "en_CA"},
    {33793, "en_NZ"}, {22017, "en_IE"}, {45825, "en_ZA"}, {23553, "en_JM"}, {46337, "en_ZW"},
    {34817, "en_PH"}, {33, "et"}, {34, "fo"}, {35, "fa"}, {36, "fi"}, {2, "fr"}, {7938, "fr_BE"},
    {11010, "fr_CA"}, {11778, "fr_CH"}, {26882, "fr_LU"}, {37, "gl"}, {38, "ka"}, {0, "de"},
    {0, "de_CH"}, {6400, "de_AT"}, {26880, "de_LU"}, {13, "el"}, {39, "gu"}, {40, "he"},
    {41, "hi"}, {42, "hu"}, {43, "is"}, {44, "id"}, {3, "it"}, {11779, "it_CH"}, {5, "jp"},
    {45, "kn"}, {46, "ks"}, {47, "kk"}, {48, "kok"}, {8, "ko"}, {49, "ky"}, {50, "lv"}, {51, "lt"},
    {52, "mk"}, {53, "ms"}, {9525, "ms_BN"}, {54, "ml"}, {55, "mni"}, {56, "mr"}, {57, "mn"},
    {58, "ne"}, {22586, "ne_IN"}, {59, "no"}, {60, "or"}, {10, "pl"}, {9, "pt"}, {9993, "pt_BR"},
    {61, "pa"}, {62, "ro"}, {14, "ru"}, {63, "sa"}, {64, "sr"}, {64064, "sr_LAT"},
    {64320, "sr_CYR"}, {65, "sd"}, {66, "sk"}, {67, "sl"}, {4, "es"}, {31236, "es_MX"},
    {19460, "es_GT"}, {13060, "es_CR"}, {34308, "es_PA"}, {14084, "es_DO"}, {44548, "es_VE"},
    {12804, "es_CO"}, {34564, "es_PE"}, {6148, "es_AR"}, {14596, "es_EC"}, {12036, "es_CL"},
    {44036, "es_UY"}, {36100, "es_PY"}, {9732, "es_BO"}, {39684, "es_SV"}, {20740, "es_HN"},
    {33028, "es_NI"}, {35332, "es_PR"}, {68, "sw"}, {15, "sv"}, {16143, "sv_FI"}, {69, "syr"},
    {70, "ta"}, {71, "tt"}, {72, "te"}, {73, "th"}, {16, "tr"}, {74, "uk"}, {75, "ur"},
    {35147, "ur_PK"}, {22603, "ur_IN"}, {76, "uz"}, {64076, "uz_LAT"}, {64332, "uz_CYR"},
    {77, "vi"}, {250, "LAT"}, {251, "CYR"}, {12, "CZ"}, {4, "ESP"},
};
static_assert(sizeof kLanguages / sizeof kLanguages[0] == 150);

constexpr int32_t kGetLanguage = 39, kGetRscInfo = 90;
constexpr int kNoLanguage = -2;  // cache empty
int g_cached_language = kNoLanguage;

// Byte offset of the `mode` field in a Qe_event (the 18th int32).
constexpr size_t kEventModeOffset = 68;

// Origin bits 1..2 of a resource: created empty or loaded quietly; such
// resources have no file to reload.
bool has_no_file(int32_t rsc) {
  int32_t origin = _qe_set_fkt(kGetRscInfo, 2, intptr_t{rsc}, intptr_t{0});
  return origin != QE_FAILURE && origin != -1 && (origin & 6) != 0;
}

}  // namespace

namespace qe {
void forget_cached_language() { g_cached_language = kNoLanguage; }
}  // namespace qe

extern "C" {

QE_API int qe_get_lang_id(const char* code) {
  if (!code) return -1;
  for (const LangRow& r : kLanguages)
    if (strcasecmp(r.code, code) == 0) return r.id;
  return -1;
}

QE_API const char* qe_get_lang_dir(int id) {
  for (const LangRow& r : kLanguages)
    if (r.id == id) return r.code;
  return nullptr;
}

QE_API int qe_get_language(int rsc) {
  if (rsc == -1 && g_cached_language != kNoLanguage) {
    qe_write_protoA("qe_get_language(-1) = %ld", static_cast<long>(g_cached_language));
    return g_cached_language;
  }
  int32_t language = _qe_set_fkt(kGetLanguage, 1, intptr_t{rsc});
  if (language == QE_FAILURE) return -1;
  if (rsc == -1) g_cached_language = language;
  return language;
}

QE_API int qe_default_language_proc(const void* event) {
  qe_write_protoA("\x0c" "qe_default_language_proc()");
  qe::forget_cached_language();
  int old_language = qe_get_language(-1);
  int new_language = old_language;
  if (event) std::memcpy(&new_language, static_cast<const char*>(event) + kEventModeOffset, sizeof new_language);
  qe_set_language(-1, new_language, 5);
  qe::ClientState& c = qe::client();
  if (c.connected && c.own_entry) {
    int current = qe_rs_name();
    for (int slot = 0; slot < 24; ++slot) {
      int rsc = c.own_entry->resources[slot];
      if (rsc == 255 || has_no_file(rsc)) continue;
      char name[1024];
      if (qe_get_rsc_string(rsc, name) < 0) continue;
      bool differ = new_language != old_language;
      if (differ) qe_set_language(-1, new_language, 1);
      int expert = qe_set_expert_mode(3);
      int loaded = qe_rs_loadA(name);
      qe_set_expert_mode(expert);
      if (loaded < 0) {
        qe__rs_change(rsc);
        qe_set_language(-1, old_language, 3);
      } else {
        qe_set_language(rsc, loaded, 4);
        qe_rs_free(loaded);
      }
      if (differ) qe_set_language(-1, old_language, 1);
      if (current >= 0) qe__rs_change(current);
    }
  }
  qe::forget_cached_language();
  qe::note_dialog_language_change();
  qe_get_language(-1);
  qe_write_protoA("\x9d" "qe_default_language_proc() done");
  return 0;
}

}  // extern "C"
