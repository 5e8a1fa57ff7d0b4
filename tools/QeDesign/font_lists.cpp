// Font dialog choices.
#include "tools/QeDesign/font_lists.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

namespace qe::qedesign {
namespace {

constexpr const char* kBitmapFamilies[] = {
    "Andalus", "ArabicTransparent", "ARPLKaitiMGB2312", "ARPLKaitiMBig5", "ARPLMingti2LBig5",
    "ARPLSungtiLGB2312", "BaekmukGulim", "BaekmukBatang", "Courier", "CourierArabic",
    "CourierGreek", "Gothic", "Mincho", "SansSerif", "Serif",
    "Times", "TimesArabic", "TimesGreek", "DeReded"};
// Code-page bit of each group: 1252, 1250, 1253, 1251, 1255, 1256, 932, 936, 950, 949.
constexpr int kGroupBits[10] = {0, 1, 3, 2, 5, 6, 17, 18, 20, 19};
constexpr size_t kMaxName = 39;
constexpr uint8_t kFixedPitch = 1;

// "Times12.qef" -> "Times"; empty when not a family file.
std::string family_of_file(const std::string& file) {
  constexpr size_t kExt = 4;
  if (file.size() <= kExt || file.compare(file.size() - kExt, kExt, ".qef") != 0) return {};
  std::string name = file.substr(0, file.size() - kExt);
  for (int i = 0; i < 2 && !name.empty() && std::isdigit(static_cast<unsigned char>(name.back())); ++i)
    name.pop_back();
  return name;
}

}  // namespace

std::vector<std::string> bitmap_families(const std::string& fonts_dir) {
  std::vector<std::string> names(std::begin(kBitmapFamilies), std::end(kBitmapFamilies));
  if (DIR* dir = ::opendir(fonts_dir.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = family_of_file(e->d_name);
      if (!name.empty() && name.size() <= kMaxName) names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());  // std::string compares bytes as unsigned
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<Face> system_faces(const std::vector<qe::platform::FontFamily>& families) {
  std::map<std::string, Face> by_name;
  for (const qe::platform::FontFamily& f : families) {
    std::string name = f.name;
    if (name.empty() || name[0] == '@') continue;
    if (name.rfind("DeReded", 0) == 0) {
      if (name != "DeReded12") continue;
      name = "DeReded";
    }
    if (name.size() > kMaxName) continue;  // the table cannot name it
    Face& face = by_name[name];
    face.name = name;
    face.code_pages |= f.code_pages[0];
    face.fixed_pitch = face.fixed_pitch || (f.pitch_and_family & 3) == kFixedPitch;
  }
  std::vector<Face> out;
  for (auto& [name, face] : by_name) out.push_back(face);
  return out;
}

std::vector<std::string> faces_for(const std::vector<Face>& faces, int group, int kind) {
  std::vector<std::string> out;
  if (group < 0 || group >= 10) return out;
  const uint32_t bit = 1u << kGroupBits[group];
  for (const Face& f : faces)
    if ((f.code_pages & bit) && (kind < 3 || f.fixed_pitch)) out.push_back(f.name);
  return out;
}

void set_face_name(char (&slot)[40], const std::string& name) {
  std::memset(slot, 0, sizeof slot);
  std::memcpy(slot, name.data(), std::min(name.size(), kMaxName));
}

}  // namespace qe::qedesign
