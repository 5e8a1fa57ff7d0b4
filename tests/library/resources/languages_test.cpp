// The language table and its lookups.
#include <gtest/gtest.h>

#include <string>

#include "library/resources/languages.h"

namespace {

TEST(Languages, CodesAndIdsBothWays) {
  struct Case {
    const char* code;
    int id;
  };
  const Case by_code[] = {{"EN_us", 43777}, {"de", 0}, {"de_CH", 0}, {"af", 20}, {"CZ", 12}, {"esp", 4},
                          {"uz_CYR", 64332}, {"vi", 77}, {"xx", -1}, {"", -1}};
  for (const Case& c : by_code) EXPECT_EQ(qe_get_lang_id(c.code), c.id) << c.code;
  EXPECT_EQ(qe_get_lang_id(nullptr), -1);
  // The first row of an id names its directory.
  const Case by_id[] = {{"de", 0}, {"cs", 12}, {"es", 4}, {"en_US", 43777}, {"LAT", 250}, {"az_LAT", 273}};
  for (const Case& c : by_id) EXPECT_STREQ(qe_get_lang_dir(c.id), c.code) << c.id;
  EXPECT_EQ(qe_get_lang_dir(99999), nullptr);
  EXPECT_EQ(qe_get_lang_dir(-1), nullptr);
}

TEST(Languages, WithoutConnectionTheLanguageIsUnknown) {
  qe::forget_cached_language();
  EXPECT_EQ(qe_get_language(-1), -1);
  EXPECT_EQ(qe::language_change_callback(), &qe_default_language_proc);
}

}  // namespace
