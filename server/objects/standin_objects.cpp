// Stand-ins for what later parts of the server (and the library) provide to
// the object model; each keeps the name and contract of the function it stands for.
#include "standin_objects.h"

#include <cstring>

#include "heap.h"
#include "server/core/request_loop.h"
#include "text.h"

namespace qe {

std::vector<StackWindow>& window_stack() {
  static std::vector<StackWindow> stack;
  return stack;
}

StackWindow* find_window_of_obj(const obj_rec* rec) {
  if (!rec) return nullptr;
  while (rec->typ != QE_FIRSTOBJECT) --rec;
  auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 0;)
    if (stack[i].tree == rec) return &stack[i];
  return nullptr;
}

bool is_ime_task(int32_t) { return false; }

// The .rsc reader comes with the resource file formats.
int32_t rs_load(const char*, int32_t, int32_t, int32_t, int32_t) {
  error_word = (0x0F << 24) | ((__LINE__ & 0xffff) << 8) | 7;  // can't open
  return -1;
}

void _obj_draw(obj_rec*) {}

void free_rsc_fonts() {}

char16_t* decode_text_buffer(const uint8_t* data, int32_t size, int32_t* units) {
  if (size < 0) size = 0;
  auto* out = static_cast<char16_t*>(qe_alloc(static_cast<long>(size + 2) * 2));
  if (!out) return nullptr;
  int32_t n = 0;
  out[n++] = 0xFEFF;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    for (int32_t i = 2; i + 1 < size; i += 2) out[n++] = static_cast<char16_t>(data[i] | data[i + 1] << 8);
  } else if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
    for (int32_t i = 2; i + 1 < size; i += 2) out[n++] = static_cast<char16_t>(data[i] << 8 | data[i + 1]);
  } else if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    // UTF-8 never needs more units than bytes.
    n += utf8_to_wcs(reinterpret_cast<const char*>(data) + 3, reinterpret_cast<qe_wchar*>(out + 1));
  } else {
    for (int32_t i = 0; i < size; ++i) out[n++] = data[i];
  }
  out[n] = 0;
  if (units) *units = n;
  return out;
}

}  // namespace qe

namespace {
struct LangRow {
  int id;
  const char* code;
};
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
}  // namespace

extern "C" const char* qe_get_lang_dir(int id) {
  for (const LangRow& r : kLanguages)
    if (r.id == id) return r.code;
  return nullptr;
}
