#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "library/connection/error_report.h"
#include "library/files/files.h"
#include "library/files/files_internal.h"
#include "library/core/heap.h"
#include "library/connection/last_error.h"
#include "library/text/text.h"
#include "tests/support/fixtures.h"

using qe::test::read_file;
using qe::test::TempDir;
using qe::test::write_file;

namespace {

std::u16string W(const std::string& utf8) { return qe::wide_from_native(utf8).value(); }

struct IdError {
  std::string function, message;
};
std::vector<IdError>& id_errors() {
  static std::vector<IdError> seen;
  return seen;
}
void record_id_error(const char* function, const char* message) { id_errors().push_back({function, message}); }

time_t local_time(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900, tm.tm_mon = month - 1, tm.tm_mday = day, tm.tm_hour = hour, tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

time_t mtime_of(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mtime;
}

mode_t mode_of(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    id_errors().clear();
    qe::set_file_id_error_hook(record_id_error);
  }
  void TearDown() override { qe::set_file_id_error_hook(qe::file_id_error_dialog); }

  // A file with `text`, opened with `mode`; the test closes the id.
  int open_with(const std::string& name, const std::string& text, int mode = QE_FILE_READ | QE_FILE_WRITE) {
    write_file(dir.file(name), text);
    return qe_openW(W(dir.file(name)).c_str(), mode);
  }

  TempDir dir;
};

TEST_F(FilesTest, IdsStartAt16AndTheLowestFreeIsReused) {
  const int a = qe_creatW(W(dir.file("a")).c_str(), 0x600);
  const int b = qe_creatW(W(dir.file("b")).c_str(), 0x600);
  EXPECT_EQ(a, 16);
  EXPECT_EQ(b, 17);
  EXPECT_EQ(qe_close(a), 16);
  const int c = qe_creatW(W(dir.file("c")).c_str(), 0x600);
  EXPECT_EQ(c, 16);
  EXPECT_EQ(qe_close(b), 17);
  EXPECT_EQ(qe_close(c), 16);
  EXPECT_TRUE(id_errors().empty());
}

TEST_F(FilesTest, SecondCloseSaysAlreadyClosed) {
  const int id = open_with("twice", "x");
  ASSERT_GE(id, 16);
  ASSERT_EQ(qe_close(id), id);
  EXPECT_EQ(qe_close(id), -1);
  ASSERT_EQ(id_errors().size(), 1u);
  EXPECT_EQ(id_errors()[0].function, "qe_close(ID=" + std::to_string(id) + ")");
  EXPECT_EQ(id_errors()[0].message, "\"" + dir.file("twice") + "\" is already closed");
  EXPECT_EQ(qe_get_last_error(), QE_ERR_INVALID_HANDLE);

  EXPECT_EQ(qe_close(200), -1);
  ASSERT_EQ(id_errors().size(), 2u);
  EXPECT_EQ(id_errors()[1].message, "invalid ID");
}

// Ids that are not open local files: never a descriptor of the process.
TEST_F(FilesTest, ForeignAndClosedIdsFailWithoutTouchingAnything) {
  const std::string victim = dir.file("victim");
  write_file(victim, "keep");
  const int raw = ::open(victim.c_str(), O_RDWR);  // a descriptor the library does not know
  ASSERT_GE(raw, 0);
  const int closed = open_with("closed", "abc");
  ASSERT_EQ(qe_close(closed), closed);

  for (int id : {-1, 0, 1, 2, raw, 15, 256, 0x7f000010, closed}) {
    SCOPED_TRACE(id);
    char buffer[4] = {};
    int32_t size = 7;
    EXPECT_EQ(qe_read(id, buffer, 4), -1);
    // An id with a connection's bits goes to that station, which fails.
    EXPECT_EQ(qe_write(id, "XXXX", 4), id == 0x7f000010 ? -1 : 0);
    EXPECT_EQ(qe_lseek(id, 0, 0), -1);
    EXPECT_EQ(qe_get_size(id), -1);
    EXPECT_EQ(qe_getfstat(id, &size, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr),
              -1);
    EXPECT_EQ(size, 7);
    if (id != -1) {  // -1 sets by path
      EXPECT_EQ(qe_setfstatW(id, W(victim).c_str(), 0x400, 0, 0, 2000, 1, 1, 0, 0), -1);
    }
    EXPECT_EQ(qe_close(id), -1);
  }
  ::close(raw);
  auto bytes = read_file(victim);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "keep");
  EXPECT_EQ(mode_of(victim) & S_IWUSR, static_cast<mode_t>(S_IWUSR));
}

TEST_F(FilesTest, SeekTable) {
  const int id = open_with("seek", "0123456789");
  ASSERT_GE(id, 16);
  struct Case {
    long offset;
    int whence;
    long expected;
  } cases[] = {
      {5, 2, 5},    // from the end a positive offset counts backwards
      {-2, 2, 8},   {0, 2, 10}, {3, 0, 3}, {2, 1, 5}, {-1, 1, 2},
      {-1, 0, -1},  // before the start
      {0, 3, -1},   // no such whence
  };
  for (const auto& c : cases) {
    qe_lseek(id, 0, 0);
    if (c.whence == 1) qe_lseek(id, 3, 0);
    EXPECT_EQ(qe_lseek(id, c.offset, c.whence), c.expected) << c.offset << "," << c.whence;
  }
  ASSERT_EQ(qe_lseek(id, 5, 2), 5);
  char tail[8] = {};
  EXPECT_EQ(qe_read(id, tail, 8), 5);
  EXPECT_STREQ(tail, "56789");
  EXPECT_EQ(qe_close(id), id);
}

TEST_F(FilesTest, ReadWriteAndSize) {
  const std::string path = dir.file("data");
  const int id = qe_creatW(W(path).c_str(), QE_FILE_READ | QE_FILE_WRITE);
  ASSERT_GE(id, 16);
  std::vector<char> data(250000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  EXPECT_EQ(qe_write(id, data.data(), static_cast<int>(data.size())), 250000);
  EXPECT_EQ(qe_get_size(id), 250000);
  EXPECT_EQ(qe_lseek(id, 0, 0), 0);
  std::vector<char> back(data.size() + 10);
  EXPECT_EQ(qe_read(id, back.data(), static_cast<int>(back.size())), 250000);
  back.resize(data.size());
  EXPECT_EQ(back, data);
  EXPECT_EQ(qe_read(id, back.data(), 10), 0);  // at the end
  EXPECT_EQ(qe_read(id, back.data(), -1), -1);
  EXPECT_EQ(qe_read(id, nullptr, 10), -1);
  EXPECT_EQ(qe_write(id, nullptr, 10), 0);
  EXPECT_EQ(qe_get_size(id), 250000);

  int32_t size = 0;
  int mode = 0, owner = -1, is_dir = -1, year = 0;
  EXPECT_EQ(qe_getfstat(id, &size, &mode, &owner, nullptr, &year, nullptr, nullptr, nullptr, nullptr, &is_dir), 0);
  EXPECT_EQ(size, 250000);
  EXPECT_EQ(mode, 0x600);
  EXPECT_EQ(owner, 0);
  EXPECT_EQ(is_dir, 0);
  EXPECT_GE(year, 2020);
  EXPECT_EQ(qe_close(id), id);
}

TEST_F(FilesTest, OpenModesAndFailures) {
  const std::string path = dir.file("m");
  write_file(path, "abc");
  // Any bit of a group counts.
  int id = qe_openW(W(path).c_str(), 0x004);
  char c = 0;
  EXPECT_EQ(qe_read(id, &c, 1), 1);
  EXPECT_EQ(qe_write(id, "z", 1), 0);  // not opened for writing
  EXPECT_EQ(qe_close(id), id);
  id = qe_openW(W(path).c_str(), 0x020);
  EXPECT_EQ(qe_write(id, "z", 1), 1);
  EXPECT_EQ(qe_close(id), id);
  EXPECT_EQ(read_file(path)[0], 'z');

  EXPECT_EQ(qe_openW(W(dir.file("missing")).c_str(), QE_FILE_READ), -1);
  EXPECT_EQ(qe_get_last_error(), QE_ERR_FILE_NOT_FOUND);
  EXPECT_EQ(qe_openW(W(dir.path()).c_str(), QE_FILE_READ), -1);  // a directory is no file
  EXPECT_EQ(qe_get_last_error(), QE_ERR_ACCESS_DENIED);

  // Created without write bit: a read-only file.
  id = qe_creatW(W(dir.file("ro")).c_str(), QE_FILE_READ);
  ASSERT_GE(id, 16);
  EXPECT_EQ(qe_close(id), id);
  EXPECT_EQ(mode_of(dir.file("ro")) & 0222, 0u);
}

TEST_F(FilesTest, WhenAllIdsAreTakenOpenFails) {
  std::vector<int> ids;
  for (int i = QE_FIRST_FILE_ID; i <= QE_LAST_FILE_ID; ++i) {
    ids.push_back(qe_creatW(W(dir.file("f" + std::to_string(i))).c_str(), 0x600));
    ASSERT_EQ(ids.back(), i);
  }
  const int before = ::open("/dev/null", O_RDONLY);
  ::close(before);
  EXPECT_EQ(qe_creatW(W(dir.file("one-more")).c_str(), 0x600), -1);
  EXPECT_EQ(qe_get_last_error(), QE_ERR_TOO_MANY_OPEN_FILES);
  const int after = ::open("/dev/null", O_RDONLY);  // the refused descriptor was closed
  EXPECT_EQ(after, before);
  ::close(after);
  for (int id : ids) EXPECT_EQ(qe_close(id), id);
}

TEST_F(FilesTest, TimeSetOnAnOpenFileAppearsAtClose) {
  const std::string path = dir.file("timed");
  const int id = open_with("timed", "old");
  ASSERT_GE(id, 16);
  const time_t before = mtime_of(path);
  EXPECT_EQ(qe_setfstatW(id, W(path).c_str(), -1, 0, 0, 2001, 2, 3, 4, 5), 0);
  EXPECT_EQ(qe_write(id, "new", 3), 3);
  EXPECT_GE(mtime_of(path), before);  // not yet applied
  EXPECT_NE(mtime_of(path), local_time(2001, 2, 3, 4, 5));
  EXPECT_EQ(qe_close(id), id);
  EXPECT_EQ(mtime_of(path), local_time(2001, 2, 3, 4, 5));

  // A number freed without qe_close does not hand its time to the next file.
  const int serial = open_with("freed", "");
  ASSERT_EQ(qe_setfstatW(serial, W(dir.file("freed")).c_str(), -1, 0, 0, 1999, 1, 1, 0, 0), 0);
  ::close(GET_COMM(serial));
  ASSERT_EQ(_qe_path_free(serial, -1), 0);
  const int next = open_with("next", "");
  ASSERT_EQ(next, serial);
  EXPECT_EQ(qe_close(next), next);
  EXPECT_NE(mtime_of(dir.file("next")), local_time(1999, 1, 1, 0, 0));
}

TEST_F(FilesTest, YearsOfSetfstat) {
  const std::string path = dir.file("years");
  struct Case {
    int year, expected;
  } cases[] = {{2001, 2001}, {101, 2001}, {1, 2001}, {99, 1999}, {1999, 1999}};
  for (const auto& c : cases) {
    const int id = open_with("years", "");
    ASSERT_EQ(qe_setfstatW(id, W(path).c_str(), -1, 0, 0, c.year, 6, 7, 8, 9), 0) << c.year;
    ASSERT_EQ(qe_close(id), id);
    EXPECT_EQ(mtime_of(path), local_time(c.expected, 6, 7, 8, 9)) << c.year;
  }
}

TEST_F(FilesTest, SetfstatRefusesBadInput) {
  const std::string path = dir.file("s");
  const int id = open_with("s", "x");
  const time_t before = mtime_of(path);
  EXPECT_EQ(qe_setfstatW(id, nullptr, 0x400, 0, 0, -1, 0, 0, 0, 0), -1);
  EXPECT_EQ(qe_setfstatW(id, W(path).c_str(), -1, 0, 0, 2001, 13, 1, 0, 0), -1);
  EXPECT_EQ(qe_setfstatW(id, W(path).c_str(), -1, 0, 0, 2001, 1, 1, 24, 0), -1);
  EXPECT_EQ(qe_close(id), id);
  EXPECT_EQ(mtime_of(path), before);
  EXPECT_EQ(mode_of(path) & S_IWUSR, static_cast<mode_t>(S_IWUSR));

  // By path the mode is set, a time is not taken.
  EXPECT_EQ(qe_setfstatW(-1, W(path).c_str(), QE_FILE_READ, 0, 0, 2001, 1, 1, 0, 0), 0);
  EXPECT_EQ(mode_of(path) & 0222, 0u);
  EXPECT_EQ(mtime_of(path), before);
  EXPECT_EQ(qe_setfstatW(-1, W(path).c_str(), QE_FILE_READ | QE_FILE_WRITE, 0, 0, -1, 0, 0, 0, 0), 0);
  EXPECT_EQ(mode_of(path) & S_IWUSR, static_cast<mode_t>(S_IWUSR));
}

TEST_F(FilesTest, StatusByPath) {
  const std::string path = dir.file("prog");
  write_file(path, "12345");
  ::chmod(path.c_str(), 0755);
  ::mkdir(dir.file("sub").c_str(), 0755);
  struct Case {
    std::string path;
    int mode, is_dir;
  } cases[] = {{path, 0x700, 0}, {dir.file("sub"), 0x40600, 1}};
  for (const auto& c : cases) {
    int32_t size = -1;
    int mode = 0, owner = -1, group = -1, year = 0, month = 0, day = 0, hour = -1, minute = -1, is_dir = -1;
    ASSERT_EQ(qe_getstatW(W(c.path).c_str(), &size, &mode, &owner, &group, &year, &month, &day, &hour, &minute,
                          &is_dir),
              0);
    EXPECT_EQ(mode, c.mode) << c.path;
    EXPECT_EQ(is_dir, c.is_dir);
    EXPECT_EQ(owner, static_cast<int>(::getuid()));
    EXPECT_EQ(group, static_cast<int>(::getgid()));
    EXPECT_EQ(local_time(year, month, day, hour, minute), mtime_of(c.path) / 60 * 60);
  }
  int32_t size = 0;
  EXPECT_EQ(qe_getstatA(path.c_str(), &size, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr),
            0);
  EXPECT_EQ(size, 5);
  EXPECT_EQ(qe_getstatW(W(dir.file("none")).c_str(), &size, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr),
            -1);
}

TEST_F(FilesTest, AccessTable) {
  write_file(dir.file("plain"), "x");
  write_file(dir.file("tool"), "x");
  ::chmod(dir.file("tool").c_str(), 0755);
  ::mkdir(dir.file("d").c_str(), 0755);
  struct Case {
    std::string name;
    int mode, expected;
  } cases[] = {
      {"plain", 0, 0},
      {"plain", QE_FILE_READ | QE_FILE_WRITE, 0},
      {"missing", 0, -1},
      {"d", QE_FILE_DIRECTORY, 0},
      {"plain", QE_FILE_DIRECTORY, -1},
      {"tool", QE_FILE_EXECUTE, 0},
      {"plain", QE_FILE_EXECUTE, -1},
      {"d", QE_FILE_EXECUTE, -1},  // a directory is no program
      {"plain", QE_ACCESS_REMOTE_ONLY, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qe_accessW(W(dir.file(c.name)).c_str(), c.mode), c.expected) << c.name << " " << std::hex << c.mode;
}

TEST_F(FilesTest, CopyKeepsBytesModeAndTime) {
  const std::string from = dir.file("from"), to = dir.file("to");
  std::string data(250001, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
  write_file(from, data);
  ::chmod(from.c_str(), 0700);
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ::utimensat(AT_FDCWD, from.c_str(), times, 0);

  EXPECT_EQ(qe_copy_fileW(W(from).c_str(), W(to).c_str(), 0), 250001);
  auto bytes = read_file(to);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), data);
  EXPECT_EQ(mode_of(to) & 0700, 0700u);
  EXPECT_EQ(mtime_of(to), 1000000000);
  EXPECT_EQ(qe_copy_fileA(dir.file("empty-missing").c_str(), dir.file("x").c_str(), 0), -1);
}

TEST_F(FilesTest, CopyOntoAnExistingFileNeedsTheOverwriteFlag) {
  const std::string from = dir.file("from"), to = dir.file("to");
  write_file(from, "source");
  write_file(to, "target");
  EXPECT_EQ(qe_copy_fileW(W(from).c_str(), W(to).c_str(), 0), -1);
  EXPECT_EQ(qe_get_last_error(), QE_ERR_ALREADY_EXISTS);
  auto a = read_file(from), b = read_file(to);
  EXPECT_EQ(std::string(a.begin(), a.end()), "source");
  EXPECT_EQ(std::string(b.begin(), b.end()), "target");

  EXPECT_EQ(qe_copy_fileW(W(from).c_str(), W(to).c_str(), QE_COPY_OVERWRITE), 6);
  b = read_file(to);
  EXPECT_EQ(std::string(b.begin(), b.end()), "source");
}

// Every failing copy says so, leaves its source alone and no partial file behind.
TEST_F(FilesTest, FailedCopiesAreFailures) {
  const std::string from = dir.file("from");
  write_file(from, std::string(300000, 'q'));
  ::mkdir(dir.file("d").c_str(), 0755);
  struct Case {
    const char* what;
    std::string source, destination;
    int flags;
    int32_t error;
  } cases[] = {
      {"source missing", dir.file("none"), dir.file("a"), 0, QE_ERR_FILE_NOT_FOUND},
      {"source is a directory", dir.file("d"), dir.file("b"), 0, QE_ERR_ACCESS_DENIED},
      {"target directory missing", from, dir.file("no/such"), 0, QE_ERR_FILE_NOT_FOUND},
      {"target is a directory", from, dir.file("d"), QE_COPY_OVERWRITE, QE_ERR_ACCESS_DENIED},
      {"disk full", from, "/dev/full", QE_COPY_OVERWRITE, QE_ERR_DISK_FULL},
      {"onto itself", from, from, QE_COPY_OVERWRITE, QE_ERR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(qe_copy_fileW(W(c.source).c_str(), W(c.destination).c_str(), c.flags), -1);
    EXPECT_EQ(qe_get_last_error(), c.error);
    EXPECT_EQ(read_file(from).size(), 300000u);
  }
  EXPECT_TRUE(exists("/dev/full"));
  std::vector<std::string> left;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"d", "from"}));
  EXPECT_EQ(qe_copy_fileW(nullptr, W(from).c_str(), 0), -1);
  EXPECT_EQ(qe_copy_fileW(W(from).c_str(), reinterpret_cast<const qe_wchar*>(12), 0), -1);
}

TEST_F(FilesTest, NamesAndDirectories) {
  const std::string a = dir.file("a"), b = dir.file("b"), sub = dir.file("sub");
  write_file(a, "A");
  write_file(b, "B");
  EXPECT_EQ(qe_renameW(W(a).c_str(), W(b).c_str()), -1);  // never replaces
  EXPECT_EQ(qe_get_last_error(), QE_ERR_ALREADY_EXISTS);
  EXPECT_EQ(read_file(b)[0], 'B');
  EXPECT_EQ(qe_renameA(a.c_str(), dir.file("c").c_str()), 0);
  EXPECT_FALSE(exists(a));

  EXPECT_EQ(qe_mkdirW(W(sub).c_str()), 0);
  EXPECT_EQ(qe_mkdirW(W(sub).c_str()), 0);  // already there
  EXPECT_EQ(qe_mkdirW(W(b).c_str()), -1);   // a file is in the way
  EXPECT_EQ(qe_mkdirA((sub + "\\deeper").c_str()), 0);  // '\' separates too
  EXPECT_TRUE(exists(sub + "/deeper"));
  EXPECT_EQ(qe_rmdirW(W(sub).c_str()), -1);
  EXPECT_EQ(qe_get_last_error(), QE_ERR_DIR_NOT_EMPTY);
  EXPECT_EQ(qe_rmdirA((sub + "/deeper").c_str()), 0);
  EXPECT_EQ(qe_unlinkW(W(sub).c_str()), -1);  // files only
  EXPECT_EQ(qe_rmdirW(W(sub).c_str()), 0);
  EXPECT_EQ(qe_unlinkA(b.c_str()), 0);
  EXPECT_EQ(qe_unlinkA(b.c_str()), -1);
  EXPECT_EQ(qe_get_last_error(), QE_ERR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, CurrentDirectory) {
  char* saved = ::getcwd(nullptr, 0);
  ASSERT_NE(saved, nullptr);
  const std::string real = std::filesystem::canonical(dir.path());
  ASSERT_EQ(qe_chdirW(W(dir.path()).c_str()), 0);
  qe_wchar wide[4096];
  ASSERT_EQ(qe_getcwdW(wide, 4096), wide);
  EXPECT_EQ(std::u16string(wide), W(real));
  char narrow[4096];
  ASSERT_EQ(qe_getcwdA(narrow, 4096), narrow);
  EXPECT_EQ(std::string(narrow), real);
  EXPECT_EQ(qe_getcwdA(narrow, static_cast<int>(real.size())), nullptr);  // no room for the terminator
  EXPECT_EQ(qe_get_last_error(), QE_ERR_INSUFFICIENT_BUFFER);
  qe_wchar* block = qe_getcwdW(nullptr, 0);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::u16string(block), W(real));
  qe_free(block);
  EXPECT_EQ(qe_chdirW(W(dir.file("none")).c_str()), -1);
  ASSERT_EQ(::chdir(saved), 0);
  std::free(saved);
}

// Names that cannot be used: each call fails with its error and creates nothing.
TEST_F(FilesTest, BadNamesFailAndCreateNothing) {
  const std::u16string base = W(dir.path() + "/");
  std::u16string long_path;
  for (int i = 0; i < 500; ++i) long_path += u"directory/";
  struct Case {
    const char* what;
    std::u16string name;
    const qe_wchar* raw;  // instead of name when set
    int32_t error;
  } cases[] = {
      {"null", {}, nullptr, QE_ERR_INVALID_ADDRESS},
      {"small id", {}, reinterpret_cast<const qe_wchar*>(7), QE_ERR_INVALID_ADDRESS},
      {"unpaired surrogate", base + u"a\xD800" u"b", nullptr, QE_ERR_INVALID_NAME},
      {"lone trail surrogate", base + u"\xDC00", nullptr, QE_ERR_INVALID_NAME},
      {"over-long path", base + long_path, nullptr, QE_ERR_FILENAME_TOO_LONG},
      {"over-long name", base + std::u16string(300, u'n'), nullptr, QE_ERR_FILENAME_TOO_LONG},
      {"remote", u"station>/tmp/x", nullptr, 10051},
      {"remote drive", u"station>c:/x", nullptr, 10051},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const qe_wchar* name = c.raw || c.name.empty() ? c.raw : c.name.c_str();
    qe_set_last_error(0);
    EXPECT_EQ(qe_creatW(name, 0x600), -1);
    EXPECT_EQ(qe_get_last_error(), c.error);
    EXPECT_EQ(qe_openW(name, QE_FILE_READ), -1);
    EXPECT_EQ(qe_mkdirW(name), -1);
    EXPECT_EQ(qe_accessW(name, 0), -1);
    EXPECT_EQ(qe_unlinkW(name), -1);
    EXPECT_EQ(qe_getstatW(name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr),
              -1);
    EXPECT_EQ(qe_setfstatW(-1, name, 0x600, 0, 0, -1, 0, 0, 0, 0), -1);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// 8-bit names go through the file-name conversion; a name it would change is refused.
TEST_F(FilesTest, EightBitNames) {
  const int utf8 = qe_set_utf8(0);
  struct Case {
    int utf8_mode;
    std::string name;
    std::string on_disk;  // empty: refused
  } cases[] = {
      {0, "\xe4", "\xc3\xa4"},          // Latin-1 byte -> U+00E4 -> UTF-8 on disk
      {1, "\xc3\xa4" "b", "\xc3\xa4" "b"},  // UTF-8 name as it is
      {1, "a\x80" "b", ""},             // a stray continuation byte would be skipped
      {1, "a\xc3", ""},                 // a cut sequence
      {1, "\xf0\x9f\x98\x80", ""},      // four bytes would not come back the same
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qe_set_utf8(c.utf8_mode);
    const int id = qe_creatA((dir.path() + "/" + c.name).c_str(), 0x600);
    if (c.on_disk.empty()) {
      EXPECT_EQ(id, -1);
      EXPECT_EQ(qe_get_last_error(), QE_ERR_INVALID_NAME);
    } else {
      ASSERT_GE(id, 16);
      EXPECT_EQ(qe_close(id), id);
      EXPECT_TRUE(exists(dir.path() + "/" + c.on_disk));
      EXPECT_EQ(qe_accessA((dir.path() + "/" + c.name).c_str(), 0), 0);
      ::unlink((dir.path() + "/" + c.on_disk).c_str());
    }
  }
  qe_set_utf8(utf8);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(FileAttributes, ConversionTable) {
  struct Case {
    int st_mode, mode;
  } cases[] = {
      {S_IFREG | 0644, 0x600}, {S_IFREG | 0444, 0x400},          {S_IFREG | 0755, 0x700},
      {S_IFDIR | 0755, 0x40700}, {S_IFREG | 0200, 0x200},
  };
  for (const auto& c : cases) EXPECT_EQ(qe_mkvirtual_attr(c.st_mode), c.mode) << std::oct << c.st_mode;
  EXPECT_EQ(qe_mksystem_attr(0x40600), S_IFDIR | S_IRUSR | S_IWUSR);
  EXPECT_EQ(qe_mksystem_attr(0x500), S_IRUSR | S_IXUSR);
  EXPECT_EQ(qe::merged_mode(0664, QE_FILE_READ), 0444u);  // read-only for everyone
  EXPECT_EQ(qe::merged_mode(0640, QE_FILE_READ | QE_FILE_WRITE | QE_FILE_EXECUTE), 0740u);
  EXPECT_EQ(support_unicode(), 1);
  EXPECT_EQ(qe_check_filesystem(), 0);
}

}  // namespace
