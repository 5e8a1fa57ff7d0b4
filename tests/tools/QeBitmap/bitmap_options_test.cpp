// QeBitmap's command line.
#include "tools/QeBitmap/bitmap_options.h"

#include <gtest/gtest.h>

namespace qe::bitmap {
namespace {

TEST(BitmapOptions, FileNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.bmp", "/w/a.bmp"},     {"\"b c.bmp\"", "/w/b c.bmp"}, {"/x/y.png", "/x/y.png"},
      {"\\x\\y.png", "\\x\\y.png"}, {"c:/p.bmp", "/w/c:/p.bmp"},  // no drive letters here
      {"host>/d/p.bmp", "host>/d/p.bmp"},                      // remote names stay as given
  };
  for (const auto& [arg, file] : cases) EXPECT_EQ(parse_options({arg}, "/w").file, file) << arg;
  EXPECT_EQ(parse_options({"-n", "a", "b"}, "/w").file, "/w/a");
}

TEST(BitmapOptions, Table) {
  Options o = parse_options({"dir/x.bmp", "-creat", "-kx=100", "-ky=50", "-T=Title", "-n"}, "/w");
  EXPECT_TRUE(o.create && o.no_frame && !o.usage);
  EXPECT_EQ(o.module_name, "x.bmp");
  EXPECT_EQ(o.file, "/w/dir/x.bmp");
  EXPECT_EQ(o.x, 100);
  EXPECT_EQ(o.y, 50);
  EXPECT_EQ(o.title, "Title");
  EXPECT_FALSE(parse_options({"a"}, "/w").x);
  EXPECT_FALSE(parse_options({"-kx=1x"}, "/w").x);

  o = parse_options({"-m=\"Font Editor\""}, "/w");
  EXPECT_TRUE(o.glyph_mode());
  EXPECT_EQ(parse_options({"-m=" + std::string(150, 'm')}, "/w").main_name.size(), 99u);
  EXPECT_TRUE(parse_options({"-?"}, "/w").usage);
}

TEST(BitmapOptions, ModuleNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/b/c.bmp", "c.bmp"}, {"a\\b.bmp", "b.bmp"}, {"plain", "plain"}, {"/a/", ""}};
  for (const auto& [path, name] : cases) EXPECT_EQ(module_name_of(path), name) << path;
}

}  // namespace
}  // namespace qe::bitmap
