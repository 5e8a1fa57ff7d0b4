// The built-in face table: per script row, field 0 the diacritical face,
// 1..4 the bitmap faces {sans proportional, serif proportional, sans fixed,
// serif fixed}, 5..9 system faces. The server falls back on it and the
// design editor writes its first rows as a design's default font table.
#ifndef QE_LIBRARY_RESOURCES_BUILTIN_FACES_H
#define QE_LIBRARY_RESOURCES_BUILTIN_FACES_H

namespace qe {

inline constexpr int kBuiltinFaceRows = 13;
inline constexpr int kBuiltinFaceFields = 10;

inline constexpr const char* kBuiltinFaces[kBuiltinFaceRows][kBuiltinFaceFields] = {
    {"SansSerif", "SansSerif", "Serif", "DeReded", "Courier", "Arial", "Tahoma", "Times New Roman", "DeReded",
     "Courier New"},
    {"SansSerif", "SansSerif", "Serif", "DeReded", "Courier", "Arial", "Tahoma", "Times New Roman", "DeReded",
     "Courier New"},
    {"HelveticaGreek", "HelveticaGreek", "TimesGreek", "CourierGreek", "CourierGreek", "Arial", "Tahoma",
     "Times New Roman", "Courier New", "Courier New"},
    {"HelveticaCyrillic", "HelveticaCyrillic", "TimesCyrillic", "CourierCyrillic", "CourierCyrillic", "Arial",
     "Tahoma", "Times New Roman", "Courier New", "Courier New"},
    {"", "", "", "", "", "Arial", "Tahoma", "Times New Roman", "Courier New", "Courier New"},
    {"ArabicTransparent", "ArabicTransparent", "Andalus", "CourierArabic", "CourierArabic", "Arial", "Tahoma",
     "Times New Roman", "Courier New", "Courier New"},
    {"Gothic", "Gothic", "Mincho", "Gothic", "Mincho", "MS PGothic", "MS PGothic", "MS PMincho", "MS Gothic",
     "MS Mincho"},
    {"ARPLSungtiLGB2312", "ARPLSungtiLGB2312", "ARPLKaitiMGB2312", "ARPLSungtiLGB2312", "ARPLKaitiMGB2312", "SimSun",
     "SimSun", "SimSun", "NSimSun", "NSimSun"},
    {"ARPLMingti2LBig5", "ARPLMingti2LBig5", "ARPLKaitiMBig5", "ARPLMingti2LBig5", "ARPLKaitiMBig5", "PMingLiU",
     "PMingLiU", "PMingLiU", "MingLiU", "MingLiU"},
    {"BaekmukGulim", "BaekmukGulim", "BaekmukBatang", "BaekmukGulim", "BaekmukBatang", "Gulim", "Gulim", "Batang",
     "GulimChe", "BatangChe"},
    {"Mangal", "Mangal", "Mangal", "Mangal", "Mangal", "Mangal", "Mangal", "Mangal", "Mangal", "Mangal"},
    {"Vrinda", "Vrinda", "Vrinda", "Vrinda", "Vrinda", "Vrinda", "Vrinda", "Vrinda", "Vrinda", "Vrinda"},
    {"Thai", "Thai", "Thai", "Thai", "Thai", "Tahoma", "Tahoma", "Tahoma", "Tahoma", "Tahoma"},
};

}  // namespace qe

#endif
