// The editor programs played by this test executable: stand-ins named
// QeWrite, QeIconEd and QeVecEdit first on PATH record their arguments and
// change what they are handed.
#include "library/desktop/editors.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/files/dirs.h"
#include "library/images/icon.h"
#include "tests/library/images/image_fixtures.h"
#include "tests/library/vectors/vector_fixtures.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

namespace {

using Lines = std::vector<std::string>;
using qe::test::element;
using qe::test::make_icon_image;
using qe::test::make_object;
using qe::test::write_to_memory;

std::string out_file(const std::string& name) { return std::string(std::getenv("QE_TEST_EDIT_DIR")) + "/" + name; }

long module_size(const char* name) {
  char full[QE_MODULE_NAME_MAX + 1];
  qe_make_modul_name(name, full, nullptr);
  int32_t count = 0;
  qe_module_record* dir = qe_get_modul_dir(&count);
  for (int32_t i = 0; dir && i < QE_MAX_MODULES; ++i)
    if (strcasecmp(dir[i].name, full) == 0) return dir[i].size;
  return 0;
}

// Texts: what arrived behind the mark goes to "<name>.text"; the editor
// upper-cases it and fills the rest of the module without a terminator.
void edit_text(const std::string& name, uint8_t* view, long size, bool wide) {
  std::string seen;
  if (wide) {
    auto* u = reinterpret_cast<char16_t*>(view);
    std::ofstream(out_file(name + ".mark")) << std::hex << unsigned(u[0]);
    for (long i = 1; i < size / 2 && u[i]; ++i) seen += char(u[i]);
    for (long i = 1; i < size / 2; ++i) u[i] = i - 1 < long(seen.size()) ? char16_t(std::toupper(seen[i - 1])) : u'z';
  } else {
    for (long i = 0; i < size && view[i]; ++i) seen += char(view[i]);
    for (long i = 0; i < size; ++i) view[i] = i < long(seen.size()) ? uint8_t(std::toupper(seen[i])) : 'z';
  }
  std::ofstream(out_file(name + ".text")) << seen;
}

// argv: program name, then its arguments.
QE_CHILD(editor) {
  const std::string name = argv[0];
  {
    std::ofstream args(out_file(name + ".args"));
    for (int i = 1; i < argc; ++i) args << argv[i] << "\n";
  }
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.starts_with("-temp=\"")) {
      if (std::string(std::getenv("QE_TEST_EDIT_MODE")) == "change") std::ofstream(a.substr(7, a.size() - 8), std::ios::app) << "xyz";
      return 0;
    }
    if (!a.starts_with("-dm=")) continue;
    if (InitAppl() != 1) return 2;
    const std::string module = a.substr(4);
    auto* view = static_cast<uint8_t*>(qe_shared_memory_open(module.c_str()));
    const long size = module_size(module.c_str());
    if (!view || size <= 0) return 3;
    if (name == "QeWrite")
      edit_text(name, view, size, std::string(argv[argc - 1]) == "-u");
    else
      view[size - 1] ^= 0xff;
    qe_shared_memory_close(module.c_str());
    return 0;
  }
  return 1;
}

class Editors : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitAppl(), 1);
    bin_ = dir_.file("bin");
    mkdir(bin_.c_str(), 0700);
    for (const char* name : {"QeWrite", "QeIconEd", "QeVecEdit"}) {
      const std::string file = bin_ + "/" + name;
      ASSERT_TRUE(qe::test::write_file(
          file, "#!/bin/sh\nexec '" + qe::test::self_exe() + "' --qe-child=editor " + name + " \"$@\"\n"));
      chmod(file.c_str(), 0700);
    }
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    setenv("PATH", (bin_ + ":" + saved_path_).c_str(), 1);
    setenv("QE_TEST_EDIT_DIR", dir_.path().c_str(), 1);
    setenv("QE_TEST_EDIT_MODE", "keep", 1);
  }
  void TearDown() override { setenv("PATH", saved_path_.c_str(), 1); }

  Lines args(const std::string& name) {
    Lines l = qe::test::read_lines(dir_.file(name + ".args"));
    std::remove(dir_.file(name + ".args").c_str());
    return l;
  }
  std::string seen(const std::string& name) {
    const Lines l = qe::test::read_lines(dir_.file(name + ".text"));
    return l.empty() ? "" : l[0];
  }
  std::string module_name() const { return "m" + std::to_string(getpid()); }
  std::string pid() const { return std::to_string(getpid()); }

  qe::test::TempDir dir_;
  std::string bin_, saved_path_;
};

TEST_F(Editors, TextsGoThroughTheModuleAndComeBackWithinMax) {
  std::u16string wide = u"hello world";
  wide.resize(20);
  EXPECT_EQ(qe_edit_textW(wide.data(), 5), 0);
  EXPECT_EQ(args("QeWrite"), (Lines{"-dm=" + module_name(), "-ns", "-rs=" + pid(), "-u"}));
  EXPECT_EQ(seen("QeWrite"), "hello");
  EXPECT_EQ(qe::test::read_lines(dir_.file("QeWrite.mark")), Lines{"feff"});
  EXPECT_EQ(std::u16string(wide.c_str()), u"HELLO");
  EXPECT_EQ(qe_shared_memory_open(module_name().c_str()), nullptr);  // deleted

  char narrow[8] = "abcdefg";
  EXPECT_EQ(qe_edit_textA(narrow, 8), 0);
  EXPECT_EQ(args("QeWrite"), (Lines{"-dm=" + module_name(), "-ns", "-rs=" + pid()}));
  EXPECT_EQ(seen("QeWrite"), "abcdefg");
  EXPECT_STREQ(narrow, "ABCDEFG");  // the editor left no terminator

  char shorter[8] = "ab";
  EXPECT_EQ(qe_edit_textA(shorter, 8), 0);
  EXPECT_STREQ(shorter, "ABzzzzz");

  EXPECT_EQ(qe_edit_textW(nullptr, 5), -1);
  EXPECT_EQ(qe_edit_textA(nullptr, 5), -1);
}

TEST_F(Editors, IconsAndVectorObjectsGoToTheirEditors) {
  icon_image icon = make_icon_image();
  std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(&icon), reinterpret_cast<uint8_t*>(&icon) + 766);
  EXPECT_EQ(qe_edit_icon(&icon), 0);
  EXPECT_EQ(args("QeIconEd"), (Lines{"-dm=" + module_name(), "-rs=" + pid()}));
  EXPECT_EQ(icon.mask[127], uint8_t(before[765] ^ 0xff));

  std::unique_ptr<vector_object, int (*)(vector_object*)> object(make_object({{element(QE_GRECT, 1, 2)}}),
                                                                   qe_vector_object_free);
  std::vector<uint8_t> qvo = write_to_memory(object.get());
  const uint8_t last = qvo.back();
  EXPECT_EQ(qe_edit_icon(qvo.data()), 0);
  EXPECT_EQ(args("QeVecEdit"), (Lines{"-dm=" + module_name(), "-rs=" + pid()}));
  EXPECT_EQ(qvo.back(), uint8_t(last ^ 0xff));
  EXPECT_EQ(qe_edit_icon(nullptr), -1);
}

TEST_F(Editors, ImagesGoThroughATemporaryFile) {
  std::vector<uint8_t> png = qe::test::read_file(qe::test::fixture("library/fixtures/tiny.png"));
  ASSERT_FALSE(png.empty());
  char user[QE_USER_PATH_BUFFER];
  ASSERT_GT(qe_get_sarvint9_user_pathA(user), 0);
  std::string temp = user;
  if (temp.back() == '/') temp.pop_back();
  temp += "/temp" + pid() + ".png";

  long size = long(png.size());
  EXPECT_EQ(qe_edit_image(png.data(), 0, &size), nullptr);  // unchanged
  EXPECT_EQ(args("QeVecEdit"), Lines{"-temp=\"" + temp + "\""});
  EXPECT_EQ(qe::test::read_file(temp), png);

  setenv("QE_TEST_EDIT_MODE", "change", 1);
  size = long(png.size());
  void* edited = qe_edit_image(png.data(), 0, &size);
  EXPECT_EQ(args("QeVecEdit"), Lines{"-temp=\"" + temp + "\""});
  ASSERT_NE(edited, nullptr);
  ASSERT_EQ(size, long(png.size()) + 3);
  EXPECT_EQ(std::memcmp(edited, png.data(), png.size()), 0);
  EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(edited) + png.size(), "xyz", 3), 0);
  qe_free(edited);
  std::remove(temp.c_str());

  // An icon record is edited in place and comes back in a new block.
  icon_image icon = make_icon_image();
  size = 12345;
  void* block = qe_edit_image(&icon, 0, &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::memcmp(block, &icon, 766), 0);
  EXPECT_EQ(icon.mask[127], 0xff);
  EXPECT_EQ(size, 12345);
  EXPECT_EQ(args("QeIconEd").size(), 2u);
  EXPECT_TRUE(args("QeVecEdit").empty());
  qe_free(block);
}

TEST_F(Editors, NoModuleNoEditor) {
  // A full registry leaves no record for the exchange module.
  std::vector<std::string> filled;
  for (int i = 0; i < QE_MAX_MODULES + 1; ++i) {
    const std::string name = "fill" + std::to_string(i);
    if (!qe_create_shared_memory(name.c_str(), 16, 0)) break;
    filled.push_back(name);
  }
  std::u16string wide = u"abc";
  char narrow[4] = "abc";
  icon_image icon = make_icon_image();
  EXPECT_EQ(qe_edit_textW(wide.data(), 3), -1);
  EXPECT_EQ(qe_edit_textA(narrow, 4), -1);
  EXPECT_EQ(qe_edit_icon(&icon), -1);
  EXPECT_TRUE(args("QeWrite").empty());
  EXPECT_TRUE(args("QeIconEd").empty());
  for (const std::string& name : filled) {
    qe_shared_memory_close(name.c_str());
    qe_free_shared_memory(name.c_str());
  }
}

}  // namespace
