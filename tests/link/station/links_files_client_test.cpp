// The station's files for the object server: the test plays QeLinkC for a
// real QeLinkS at a Sarvint9 on the memory display and sends raw records of
// the resource load and save and of the file service, as the library's
// remote functions would.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "library/connection/connect.h"

#include "link/station/links_files.h"
#include "tests/link/station/qelinks_peer.h"
#include "tests/server/objects/rsc_fixture.h"
#include "tests/support/poll.h"

namespace qe::link {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kClientPid = 6161;
constexpr uint32_t kAnsweredTasks = 0x80, kSeparate = 0x4000, kLanguage = 0x400, kNumbering = 0x10000000;

void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) append(b, p);
  return b;
}
Bytes text8(const std::string& t) {
  Bytes b(t.begin(), t.end());
  b.push_back(0);
  return b;
}
Bytes units(const std::string& t) {
  Bytes b;
  for (char c : t) append(b, {uint8_t(c), 0});
  append(b, {0, 0});
  return b;
}
Bytes frame_of(const Bytes& body) {
  char head[16];
  std::snprintf(head, sizeof head, "%06zu", body.size() + 2);
  return cat({Bytes(head, head + 6), Bytes{0, 0}, body});
}
Bytes records(const std::vector<Bytes>& recs) {
  Bytes body = le32(uint32_t(kClientPid));
  for (const Bytes& r : recs) append(body, r);
  return frame_of(body);
}
Bytes record(int32_t command, std::initializer_list<Bytes> fields = {}) {
  Bytes r = le32(uint32_t(command));
  for (const Bytes& f : fields) append(r, f);
  return r;
}
Bytes i32(int32_t v) { return le32(uint32_t(v)); }

struct Item {
  int32_t command = -1;
  Bytes values;  // after the command
  int32_t word(size_t k) const { return values.size() >= 4 * k + 4 ? int32_t(get32(&values[4 * k])) : 0; }
};

Item next_item(int s) {
  for (;;) {
    const Bytes head = take(s, 8);
    if (head.size() != 8) return {};
    const Bytes body = take(s, size_t(std::stol(std::string(head.begin(), head.begin() + 6)) - 2));
    if (body.size() < 8) return {};
    const int32_t command = int32_t(get32(&body[4]));
    if (command != 219 && command != 63) return {command, Bytes(body.begin() + 8, body.end())};
  }
}

// The data of the station's chunk frames up to the last one.
Bytes chunks(int s) {
  Bytes data;
  for (Item i = next_item(s); i.command == 216; i = next_item(s)) {
    append(data, Bytes(i.values.begin() + 4, i.values.end()));
    if (i.word(0) == 0) break;
  }
  return data;
}

std::string text16(const Bytes& b, size_t at = 0) {
  std::string t;
  for (size_t i = at; i + 1 < b.size() && (b[i] | b[i + 1]); i += 2) t += char(b[i]);
  return t;
}

class StationFiles : public ::testing::Test {
 protected:
  explicit StationFiles(uint32_t flags = kAnsweredTasks | kSeparate | kLanguage | kNumbering)
      : flags_(flags), display_(test::unique_display("lkf")), server_(display_) {}

  void SetUp() override {
    ASSERT_TRUE(area_.open(display_));
    port_.listen();
    log_ = dir_.file("station.txt");
    user_ = dir_.path() + "/user";
    fs::create_directories(user_);
    station_ = test::start_process({station_binary(), "-host=127.0.0.1", port_arg(port_), "-debug"},
                                   {{"QEDISPLAY", display_}, {"SARVINT9", dir_.path()}, {"USER_PATH", user_}}, log_);
    s_ = port_.take();
    ASSERT_GE(s_, 0);
    read_request(s_);
    give(s_, cat({Bytes{'o', 'k'}, le32(7406), le32(flags_)}));
    give(s_, records({record(173, {text8("client"), i32(kClientPid), i32(-1)})}));
    ASSERT_EQ(next_item(s_).command, 173) << test::slurp(log_);
  }
  void TearDown() override {
    if (s_ >= 0) {
      give(s_, frame(217));
      EXPECT_EQ(test::exit_code(test::wait_child(station_, kSafetyMs)), 0) << test::slurp(log_);
      ::close(s_);
    }
  }

  // Sends the records and the flush 4 behind them; the items before 4's answer.
  std::vector<Item> exchange(const std::vector<Bytes>& recs) {
    std::vector<Bytes> all = recs;
    all.push_back(record(4));
    give(s_, records(all));
    std::vector<Item> got;
    for (Item i = next_item(s_); i.command != 4 && i.command != -1; i = next_item(s_)) got.push_back(i);
    return got;
  }
  // One answered request: its answer.
  Item ask(const Bytes& rec) {
    const std::vector<Item> got = exchange({rec});
    EXPECT_EQ(got.size(), 1u) << test::slurp(log_);
    return got.empty() ? Item{} : got[0];
  }
  // Bulk chunk records as QeLinkC sends a block, then its acknowledgement.
  void send_bulk(int32_t command, const Bytes& data, size_t piece) {
    for (size_t at = 0; at < data.size(); at += piece) {
      const size_t n = std::min(piece, data.size() - at);
      give(s_, records({cat({i32(command), i32(int32_t(n)), i32(at + n < data.size()),
                             Bytes(data.begin() + long(at), data.begin() + long(at + n))})}));
    }
    EXPECT_EQ(take(s_, 1), Bytes{0});
  }
  void send_chunks(const Bytes& data) {
    give(s_, records({cat({i32(216), i32(0), data})}));
  }
  // The station's cache of this connection.
  std::string cache_dir() {
    for (const auto& e : fs::recursive_directory_iterator(user_))
      if (e.is_directory() && e.path().filename() == "127.0.0.1" && e.path().parent_path().filename() == "REMOTE")
        return e.path().string();
    return {};
  }

  uint32_t flags_;
  test::TempDir dir_;
  std::string display_;
  ServerGuard server_;
  AreaView area_;
  Port port_;
  std::string log_, user_;
  pid_t station_ = -1;
  int s_ = -1;
};

Bytes bytes_of(const std::string& path) { return test::read_file(path); }

TEST_F(StationFiles, FileRequestsWorkOnTheStationsFiles) {
  const std::string work = dir_.path() + "/work";
  fs::create_directories(work + "/sub");
  ASSERT_TRUE(test::write_file(work + "/old.txt", std::string("old")));
  ASSERT_TRUE(test::write_file(work + "/b.dat", std::string("12345")));

  // 185: a file of 70,000 bytes from bulk records.
  Bytes big(70000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
  give(s_, records({record(185, {i32(70000), i32(0), i32(0), i32(0), i32(0), i32(0), i32(0), i32(0), i32(0),
                                 units(work + "/big.bin")})}));
  send_bulk(185, big, 30000);
  EXPECT_TRUE(exchange({}).empty());
  EXPECT_EQ(bytes_of(work + "/big.bin"), big);

  struct Case {
    const char* what;
    Bytes rec;
    std::vector<int32_t> answer;  // the result and what follows
  } cases[] = {
      {"create over an existing file without leave", record(231, {units(work + "/old.txt"), i32(1536), i32(0)}), {-2}},
      {"a missing file", record(235, {units(work + "/none")}), {-1, 5}},
      {"a directory that is no file", record(236, {units(work + "/none/x"), i32(0)}), {-1, 5}},
      {"rename onto a missing directory", record(204, {units(work + "/old.txt"), units(work + "/no/new.txt")}), {-1, 5}},
      {"mkdir", record(230, {units(work + "/made")}), {0}},
      {"rmdir", record(239, {units(work + "/made")}), {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Item a = ask(c.rec);
    EXPECT_EQ(a.command, get32(c.rec.data()));
    std::vector<int32_t> got;
    for (size_t k = 0; k < a.values.size() / 4; ++k) got.push_back(a.word(k));
    EXPECT_EQ(got, c.answer);
  }
  EXPECT_EQ(test::slurp(work + "/old.txt"), "old");

  // An operation not permitted (1) arrives as 2, a refused access (13) as 100.
  const Item proc = ask(record(239, {units("/proc/1")}));
  EXPECT_EQ(proc.word(0), -1);
  EXPECT_EQ(proc.word(1), 2);
  const Item run = ask(record(236, {units(work + "/b.dat"), i32(0x100)}));
  EXPECT_EQ(run.word(0), -1);
  EXPECT_EQ(run.word(1), 100);

  // 234 with -n sets the status of file n and closes it.
  const int32_t id = ask(record(251, {units(work + "/b.dat"), i32(0x400)})).word(0);
  ASSERT_GE(id, 16);
  EXPECT_EQ(ask(record(214, {i32(id), i32(2), i32(0)})).word(0), 2);
  const Item read = ask(record(237, {i32(id), i32(10)}));
  EXPECT_EQ(read.word(0), 3);
  EXPECT_EQ(Bytes(read.values.begin() + 4, read.values.end()), (Bytes{'3', '4', '5'}));
  EXPECT_EQ(ask(record(234, {i32(-id), i32(-1), i32(0), i32(0), i32(-1), i32(0), i32(0), i32(0), i32(0), i32(0)}))
                .word(0),
            0);
  const Item closed_again = ask(record(233, {i32(id)}));
  EXPECT_EQ(closed_again.word(0), -1);
  EXPECT_EQ(closed_again.word(1), 100);

  // 231 with leave 1 creates; 232 writes from bulk records.
  const int32_t fresh = ask(record(231, {units(work + "/new.bin"), i32(1536), i32(1)})).word(0);
  ASSERT_GE(fresh, 16);
  give(s_, records({record(232, {i32(fresh), i32(4)})}));
  send_bulk(232, Bytes{9, 8, 7, 6}, 4);
  const std::vector<Item> wrote = exchange({});
  ASSERT_EQ(wrote.size(), 1u);
  EXPECT_EQ(wrote[0].word(0), 4);
  EXPECT_EQ(ask(record(233, {i32(fresh)})).word(0), fresh);
  EXPECT_EQ(bytes_of(work + "/new.bin"), (Bytes{9, 8, 7, 6}));

  // 205 by path: nine values.
  const Item stat = ask(record(205, {i32(-1), units(work + "/b.dat")}));
  EXPECT_EQ(stat.word(0), 0);
  EXPECT_EQ(stat.values.size(), 40u);
  EXPECT_EQ(stat.word(1), 5);

  // 237 with a device-table number: 16,384 bytes, the first entry's path an
  // offset into the block.
  const Item table = ask(record(237, {i32(int32_t(0x7FFFFF00u | 2)), i32(0)}));
  EXPECT_EQ(table.word(0), 16384);
  ASSERT_EQ(table.values.size(), 4u + 16384);
  const Bytes block(table.values.begin() + 4, table.values.end());
  const uint32_t path_at = get32(block.data());
  ASSERT_GT(path_at, 0u);
  ASSERT_LT(path_at, 16384u);
  EXPECT_EQ(text16(block, path_at).back(), '/');

  // 238: its own frame without a leading result word.
  const Item device = ask(record(238, {units(work)}));
  EXPECT_EQ(device.command, 238);
  const int32_t kind = device.word(0);
  EXPECT_TRUE(kind == 1024 || kind == 5120 || kind == 9216) << kind;
  EXPECT_GT(device.word(1), 0);
  EXPECT_GE(device.word(2), 0);
  EXPECT_LE(device.word(2), device.word(1));
  EXPECT_GE(device.values.size(), 14u);
  EXPECT_EQ(device.values[device.values.size() - 1] | device.values[device.values.size() - 2], 0);

  // 229: directories, then files matching either pattern, as text lines.
  give(s_, records({record(229, {i32(2), i32(-1), i32(-1), i32(0), i32(1), units(work), units("*.dat *.bin ")}),
                    record(4)}));
  const Item list = next_item(s_);
  ASSERT_EQ(list.command, 229) << test::slurp(log_);
  EXPECT_EQ(list.word(0), 1);
  EXPECT_EQ(list.word(1), 1);  // sub
  EXPECT_EQ(list.word(2), 3);  // b.dat, big.bin, new.bin
  const Bytes text = chunks(s_);
  EXPECT_EQ(int32_t(text.size()), 2 * list.word(3));
  const std::string lines = text16(text);
  EXPECT_NE(lines.find("sub,,2,"), std::string::npos) << lines;
  EXPECT_NE(lines.find("b.dat,,1,"), std::string::npos) << lines;
  EXPECT_NE(lines.find(",5,"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("old.txt"), std::string::npos) << lines;
  EXPECT_EQ(lines.back(), '\n');
  EXPECT_EQ(next_item(s_).command, 4);
}

// The test program: its directory and each argument, one a line.
std::string write_program(const std::string& dir) {
  const std::string path = dir + "/testprog";
  test::write_file(path, std::string("#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > \"") + dir +
                             "/ran.txt\"\n");
  ::chmod(path.c_str(), 0700);
  return path;
}

std::string cwd_of(pid_t pid) { return fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd").string(); }

TEST_F(StationFiles, OnlyListedProgramsStartAndNeverThroughAShell) {
  const std::string bin = dir_.path() + "/bin", run = dir_.path() + "/run";
  fs::create_directories(bin);
  fs::create_directories(run);
  const std::string prog = write_program(bin);
  const std::string own_dir = cwd_of(station_);
  auto exec = [&](const std::string& command) {
    return ask(record(207, {units(command), units(run), i32(1)})).word(0);
  };
  // The station's user directory, as its library names it.
  setenv("USER_PATH", user_.c_str(), 1);
  qe_set_displayname(display_.c_str());
  const std::string setting = links_program_list();
  unsetenv("USER_PATH");

  // No setting file: nothing starts.
  EXPECT_EQ(exec(prog + " x"), -1);
  // A setting file that others may read: refused.
  ASSERT_TRUE(test::write_file(setting, "program:" + prog + "\n"));
  ::chmod(setting.c_str(), 0644);
  EXPECT_EQ(exec(prog + " x"), -1);
  ::chmod(setting.c_str(), 0600);
  EXPECT_EQ(exec("/bin/true"), -1);
  EXPECT_EQ(exec("QeLinkS -host=10.0.0.1"), -1);
  EXPECT_FALSE(fs::exists(bin + "/ran.txt"));

  // The listed program, with an unbalanced quote and shell characters.
  EXPECT_GT(exec(prog + " \"a b"), 0);
  ASSERT_TRUE(test::poll_for([&] { return test::slurp(bin + "/ran.txt").find("]\n") != std::string::npos; }, std::chrono::seconds(30)));
  EXPECT_EQ(test::slurp(bin + "/ran.txt"), run + "\n[a b]\n");
  fs::remove(bin + "/ran.txt");
  EXPECT_GT(exec(prog + " $HOME;id `id` |x"), 0);
  ASSERT_TRUE(test::poll_for([&] { return test::slurp(bin + "/ran.txt").find("|x]") != std::string::npos; }, std::chrono::seconds(30)));
  EXPECT_EQ(test::slurp(bin + "/ran.txt"), run + "\n[$HOME;id]\n[`id`]\n[|x]\n");
  EXPECT_EQ(cwd_of(station_), own_dir);
}

// The fixture's resource in a directory of the object server's machine, its
// dialogue text long enough to travel back in several pieces.
test::RscFixture long_dialogue() {
  test::RscFixture f = test::make_rsc_fixture();
  for (int i = 0; i < 7000; ++i) f.hin.insert(f.hin.end() - 4, {uint8_t('a' + i % 26), 0});
  return f;
}
struct ObjectServerFiles {
  test::RscFixture f = long_dialogue();
  std::string dir;
  std::map<std::string, Bytes> parts() const {
    return {{".rsc", f.rsc}, {".txt", f.txt}, {".hin", f.hin}, {".def", f.def}};
  }
};

// A load request as QeLinkC sends it with separate names.
Bytes load_record(const std::string& name, const std::string& base, const test::RscFixture& f, int32_t share = 0,
                  int32_t expert = 0) {
  return record(43, {text8(name), text8(base + ".rsc"), text8(base + ".txt"), text8(base + ".hin"), text8(""),
                     i32(expert), i32(share), i32(int32_t(f.rsc.size())), i32(int32_t(f.txt.size())),
                     i32(int32_t(f.hin.size())), i32(int32_t(f.def.size())), i32(0), i32(7)});
}

TEST_F(StationFiles, ResourcesLoadFromTheCacheAndSaveBack) {
  const ObjectServerFiles os;
  const std::string base = "/apps/forms/form";
  // First load, of the dialogue kind that reads the .hin: everything travels.
  give(s_, records({load_record(base, base, os.f, 0, 2)}));
  EXPECT_EQ(chunks(s_), Bytes{0x70});
  for (const Bytes* part : {&os.f.rsc, &os.f.txt, &os.f.def, &os.f.hin}) send_chunks(*part);
  const Item loaded = next_item(s_);
  ASSERT_EQ(loaded.command, 43) << test::slurp(log_);
  EXPECT_GE(loaded.word(0), 0) << test::slurp(log_);
  const std::string cache = cache_dir();
  ASSERT_FALSE(cache.empty());
  for (const auto& [ext, bytes] : os.parts()) EXPECT_EQ(bytes_of(cache + "/form" + ext), bytes) << ext;

  // Again, by the name with and without ".rsc": the cache is current.
  for (const std::string& name : {base, base + ".rsc"}) {
    give(s_, records({load_record(name, base, os.f, 1, 2)}));
    EXPECT_EQ(chunks(s_), Bytes{1});
    const Item again = next_item(s_);
    EXPECT_EQ(again.command, 43);
    EXPECT_GE(again.word(0), 0) << test::slurp(log_);
  }

  // Saving: the station saves into its cache and sends each part back in
  // pieces of at most 10,000 bytes.
  give(s_, records({record(168, {text8("/apps/saved/form.rsc")}), record(4)}));
  std::map<std::string, Bytes> back;
  int pieces = 0;  // full ones
  std::string current;
  int32_t file = 100;
  for (Item i = next_item(s_); i.command != -1; i = next_item(s_)) {
    if (i.command == 241) {
      current = text16(i.values);
      const size_t end = 2 * current.size() + 2;
      ASSERT_EQ(i.values.size(), end + 8);
      EXPECT_EQ(get32(&i.values[end]), 1536u);
      EXPECT_EQ(get32(&i.values[end + 4]), 1u);
      give(s_, records({record(241, {i32(++file)})}));
    } else if (i.command == 242) {
      EXPECT_EQ(i.word(0), file);
      const int32_t n = i.word(1);
      EXPECT_LE(n, 10000);
      pieces += n == 10000;
      EXPECT_EQ(i.values.size(), 8u + size_t(n));
      append(back[current], Bytes(i.values.begin() + 8, i.values.end()));
      give(s_, records({record(242, {i32(n)})}));
    } else if (i.command == 243) {
      EXPECT_EQ(i.word(0), file);
      give(s_, records({record(243, {i32(0)})}));
    } else if (i.command == 4) {
      break;
    } else {
      ADD_FAILURE() << "unexpected " << i.command;
      break;
    }
  }
  ASSERT_FALSE(back.empty());
  for (const auto& [path, bytes] : back) {
    ASSERT_EQ(path.rfind("/apps/saved/form.", 0), 0u) << path;
    EXPECT_EQ(bytes, bytes_of(cache + "/form" + path.substr(path.size() - 4))) << path;
  }
  EXPECT_TRUE(back.count("/apps/saved/form.rsc"));
  EXPECT_TRUE(back.count("/apps/saved/form.txt"));
  ASSERT_TRUE(back.count("/apps/saved/form.hin"));
  EXPECT_GT(back["/apps/saved/form.hin"].size(), 14000u);
  EXPECT_GE(pieces, 1);

  // Sharing looks for a resource the station's server holds by that name and
  // loads nothing.
  struct Share {
    std::string name;
    bool found;
  } shares[] = {{base, true}, {"/apps/forms/other", false}};
  for (const Share& c : shares) {
    SCOPED_TRACE(c.name);
    give(s_, records({record(43, {text8(c.name), text8(""), text8(""), text8(""), text8(""), i32(0), i32(2), i32(0),
                                  i32(0), i32(0), i32(0), i32(0), i32(0)})}));
    EXPECT_EQ(chunks(s_), Bytes{1});
    const Item shared = next_item(s_);
    EXPECT_EQ(shared.command, 43);
    EXPECT_EQ(shared.word(0) >= 0, c.found) << test::slurp(log_);
  }
  EXPECT_FALSE(fs::exists(cache + "/other.rsc"));
}

// Without separate names: the language comes as a field.
class StationFilesOneName : public StationFiles {
 protected:
  StationFilesOneName() : StationFiles(kAnsweredTasks | kLanguage | kNumbering) {}
};

Bytes one_name_record(const std::string& name, const std::string& language, const test::RscFixture& f) {
  return record(43, {text8(name), text8(language), i32(0), i32(0), i32(int32_t(f.rsc.size())),
                     i32(int32_t(f.txt.size())), i32(int32_t(f.hin.size())), i32(int32_t(f.def.size())), i32(0),
                     i32(7)});
}

TEST_F(StationFilesOneName, NamesFromOutsideWriteNothingOutsideTheCache) {
  const ObjectServerFiles os;
  struct Case {
    const char* what;
    std::string name, language;
    Bytes status;
    bool loads;
  } cases[] = {
      {"a parent directory", "..", "", {1}, false},
      {"a climbing path", "../../x", "", {0}, true},
      {"a climbing language", "form", "../..", {0}, true},
      {"a known language", "form", "EN", {0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    give(s_, records({one_name_record(c.name, c.language, os.f)}));
    EXPECT_EQ(chunks(s_), c.status);
    if (c.status == Bytes{0})
      for (const Bytes* part : {&os.f.rsc, &os.f.txt, &os.f.def, &os.f.hin}) send_chunks(*part);
    const Item a = next_item(s_);
    EXPECT_EQ(a.command, 43);
    EXPECT_EQ(a.word(0) >= 0, c.loads) << test::slurp(log_);
  }
  const std::string cache = cache_dir();
  ASSERT_FALSE(cache.empty());
  for (const auto& e : fs::recursive_directory_iterator(user_))
    if (e.is_regular_file()) EXPECT_EQ(e.path().string().rfind(cache + "/", 0), 0u) << e.path();
  EXPECT_TRUE(fs::exists(cache + "/x.rsc"));
  EXPECT_TRUE(fs::exists(cache + "/EN/form.rsc"));
  EXPECT_TRUE(fs::exists(cache + "/form.rsc"));

  // A cache file that cannot be made: the parts are taken all the same and
  // the load fails.
  fs::create_directories(cache + "/blocked.txt");
  give(s_, records({one_name_record("blocked", "", os.f)}));
  EXPECT_EQ(chunks(s_), Bytes{0});
  for (const Bytes* part : {&os.f.rsc, &os.f.txt, &os.f.def, &os.f.hin}) send_chunks(*part);
  const Item failed = next_item(s_);
  EXPECT_EQ(failed.command, 43);
  EXPECT_EQ(failed.word(0), -1);
  EXPECT_TRUE(exchange({}).empty());
}

}  // namespace
}  // namespace qe::link
