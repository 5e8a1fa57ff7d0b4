// The station's resource cache in one process: where names from the object
// server land, which parts a load asks for against hand-made cache states,
// the load request's fields, and the resource name table.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "library/connection/connect.h"
#include "link/frames/frame_fields.h"
#include "link/station/links_frames.h"
#include "link/station/links_resources.h"
#include "tests/server/objects/rsc_fixture.h"
#include "tests/support/fixtures.h"

namespace qe::link {
namespace {

using Bytes = std::vector<uint8_t>;

bool is_dir(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(StationCache, NamesFromTheObjectServerStayInsideTheCache) {
  test::TempDir dir;
  const std::string cache = dir.path();
  struct Case {
    const char* path;
    const char* language;
    std::string expect;  // empty: refused
  } cases[] = {
      {"form", "", cache + "/form"},
      {"C:\\apps\\forms\\form", "", cache + "/form"},
      {"/home/app/forms/form", "", cache + "/form"},
      {"../../x", "", cache + "/x"},
      {"..", "", ""},
      {"a/..", "", ""},
      {"a/.", "", ""},
      {"forms/", "", ""},
      {"", "", ""},
      {"form", "../..", cache + "/form"},
      {"form", "EN/../..", cache + "/form"},
      {"form", "xx", cache + "/form"},
      {"form", "EN", cache + "/EN/form"},
      {"form", "de", cache + "/de/form"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " | " + c.language);
    std::string p = c.path;
    links_cache_path(p, c.language, true, cache);
    EXPECT_EQ(p, c.expect);
  }
  EXPECT_TRUE(is_dir(cache + "/EN"));
  // The language directory is made once; later paths find it.
  std::string again = "form";
  EXPECT_FALSE(links_cache_path(again, "EN", true, cache));
  std::string fresh = "form";
  EXPECT_TRUE(links_cache_path(fresh, "fr", true, cache));
}

TEST(StationCache, TheParentDirectoryNamesTheLanguageOnlyWhenKnown) {
  EXPECT_EQ(links_parent_language("/apps/forms/EN/form"), "EN");
  EXPECT_EQ(links_parent_language("C:\\apps\\de\\form"), "de");
  EXPECT_EQ(links_parent_language("/apps/forms/form"), "");
  EXPECT_EQ(links_parent_language("../../form"), "");
  EXPECT_EQ(links_parent_language("form"), "");
}

TEST(StationCache, TheConnectionNamesOneDirectoryBelowRemote) {
  test::TempDir user;
  setenv("USER_PATH", user.path().c_str(), 1);
  qe_set_displayname("cache");
  const std::string com = links_cache_dir("COM3", true);
  ASSERT_FALSE(com.empty());
  EXPECT_EQ(com.substr(com.size() - 13), "/REMOTE/COM_3");
  EXPECT_TRUE(is_dir(com));
  EXPECT_EQ(com.rfind(user.path(), 0), 0u);
  const std::string host = links_cache_dir("objects.example", true);
  EXPECT_EQ(host.substr(host.size() - 23), "/REMOTE/objects.example");
  // Without the making, only a directory that exists is the cache.
  EXPECT_EQ(links_cache_dir("com9", false), "");
  const std::string com9 = links_cache_dir("com9", true);
  EXPECT_EQ(com9.substr(com9.size() - 13), "/REMOTE/COM_9");
  for (const char* bad : {"", ".", "..", "../up", "a/b"}) EXPECT_EQ(links_cache_dir(bad, true), "") << bad;
  unsetenv("USER_PATH");
}

// A cache directory holding the fixture's four parts as "form.*".
class CacheState : public ::testing::Test {
 public:
  void SetUp() override {
    f_ = test::make_rsc_fixture();
    put(".rsc", f_.rsc);
    put(".txt", f_.txt);
    put(".hin", f_.hin);
    put(".def", f_.def);
  }
  void put(const char* ext, const Bytes& b) { ASSERT_TRUE(test::write_file(base() + ext, b)); }
  std::string base() const { return dir_.path() + "/form"; }
  LinksLoadRequest request() const {
    LinksLoadRequest r;
    r.rsc_size = int32_t(f_.rsc.size());
    r.txt_size = int32_t(f_.txt.size());
    r.hin_size = int32_t(f_.hin.size());
    r.def_size = int32_t(f_.def.size());
    r.edition = 7;
    return r;
  }
  int status(const LinksLoadRequest& r, bool separate) { return links_load_status(r, base(), base(), base(), separate); }

  test::TempDir dir_;
  test::RscFixture f_;
};

TEST_F(CacheState, TheStatusByteNamesThePartsTheCacheLacks) {
  struct Case {
    const char* what;
    std::function<void(CacheState&, LinksLoadRequest&)> change;
    int separate, together;  // status with separate names and without
  } cases[] = {
      {"all current", [](CacheState&, LinksLoadRequest&) {}, 1, 1},
      {"a changed .txt alone", [](CacheState&, LinksLoadRequest& r) { r.txt_size += 2; }, 0x60, 0},
      {"a changed .hin alone", [](CacheState&, LinksLoadRequest& r) { r.hin_size += 2; }, 0x40, 0},
      {"a changed .rsc", [](CacheState&, LinksLoadRequest& r) { r.rsc_size += 4; }, 0x70, 0},
      {"another edition", [](CacheState&, LinksLoadRequest& r) { r.edition = 8; }, 0x70, 0},
      {"an edition of 0 is not compared",
       [](CacheState& s, LinksLoadRequest& r) {
         Bytes other = s.f_.rsc;
         other[84] = 99;  // the cached edition differs
         s.put(".rsc", other);
         r.edition = 0;
       },
       1, 1},
      {"a cached .rsc of the other byte order",
       [](CacheState& s, LinksLoadRequest& r) {
         const Bytes swapped = test::make_rsc_fixture(40, true).rsc;
         s.put(".rsc", swapped);
         r.rsc_size = int32_t(swapped.size());
       },
       1, 1},
      {"nothing cached", [](CacheState& s, LinksLoadRequest&) { std::remove((s.base() + ".rsc").c_str()); }, 0x70, 0},
      {"no sizes at all",
       [](CacheState&, LinksLoadRequest& r) { r.rsc_size = r.txt_size = r.hin_size = r.def_size = r.edition = 0; }, 1,
       1},
      {"only a .def size", [](CacheState&, LinksLoadRequest& r) { r.rsc_size = r.txt_size = r.hin_size = 0; }, 1, 1},
      {"expert mode 1 loading always transfers", [](CacheState&, LinksLoadRequest& r) { r.expert = 1; }, 0x70, 0},
      {"expert mode 1 loading without a .def",
       [](CacheState&, LinksLoadRequest& r) {
         r.expert = 1;
         r.def_size = 0;
       },
       0, 0},
      {"expert mode 1 sharing with another .def",
       [](CacheState&, LinksLoadRequest& r) {
         r.expert = 1;
         r.share = 1;
         r.def_size += 1;
       },
       0x70, 0},
      {"expert mode 1 sharing a current cache",
       [](CacheState&, LinksLoadRequest& r) {
         r.expert = 1;
         r.share = 1;
       },
       1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    LinksLoadRequest r = request();
    c.change(*this, r);
    EXPECT_EQ(status(r, true), c.separate);
    EXPECT_EQ(status(r, false), c.together);
  }
}

TEST_F(CacheState, TheEditionIsReadInEitherByteOrder) {
  EXPECT_EQ(links_cached_edition(base() + ".rsc"), 7);
  put(".rsc", test::make_rsc_fixture(40, true).rsc);
  EXPECT_EQ(links_cached_edition(base() + ".rsc"), 7);
  put(".rsc", Bytes(99, 1));
  EXPECT_EQ(links_cached_edition(base() + ".rsc"), 0);
  EXPECT_EQ(links_compare_cached_file(base() + ".none", false, 10), -10);
  EXPECT_EQ(links_compare_cached_file(base() + ".txt", false, long(f_.txt.size())), 0);
}

Bytes text8(const std::string& s) {
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}
Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

LinksLoadRequest read_request(Bytes body, uint32_t flags) {
  static Bytes held;
  held = std::move(body);
  links().in = FrameCursor{held.data(), long(held.size()), 0, false};
  return links_read_load_request(flags);
}

TEST(StationLoadRequest, FieldsFollowTheConnectionFlags) {
  Bytes ints;
  for (uint32_t v : {1u, 2u, 300u, 40u, 50u, 6u, 0u}) {
    const Bytes w = le32(v);
    ints.insert(ints.end(), w.begin(), w.end());
  }
  Bytes full;
  for (const Bytes& p : {text8("form"), text8("/a/form.rsc"), text8("/a/EN/form.txt"), text8("/a/form.hin"),
                         text8("EN"), ints, le32(9)})
    full.insert(full.end(), p.begin(), p.end());
  LinksLoadRequest r = read_request(full, kSeparateNames | kLanguageField);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.name, "form");
  EXPECT_EQ(r.rsc, "/a/form.rsc");
  EXPECT_EQ(r.txt, "/a/EN/form.txt");
  EXPECT_EQ(r.hin, "/a/form.hin");
  EXPECT_EQ(r.language, "EN");
  EXPECT_EQ(r.expert, 1);
  EXPECT_EQ(r.share, 2);
  EXPECT_EQ(r.rsc_size, 300);
  EXPECT_EQ(r.txt_size, 40);
  EXPECT_EQ(r.hin_size, 50);
  EXPECT_EQ(r.def_size, 6);
  EXPECT_EQ(r.edition, 9);

  // Without names and language; a trailing edition only when exactly 4 bytes remain.
  Bytes plain = text8("form");
  plain.insert(plain.end(), ints.begin(), ints.end());
  plain.insert(plain.end(), {9, 0});
  r = read_request(plain, 0);
  EXPECT_EQ(r.name, "form");
  EXPECT_TRUE(r.rsc.empty());
  EXPECT_EQ(r.def_size, 6);
  EXPECT_EQ(r.edition, 0);

  // An over-long name is not taken.
  Bytes huge = text8(std::string(5000, 'a'));
  huge.insert(huge.end(), ints.begin(), ints.end());
  EXPECT_FALSE(read_request(huge, 0).ok);
}

TEST(StationNameTable, RecordsLiveAsLongAsTheirUses) {
  links_free_rs_names();
  links_remember_resource(3, u"shared", nullptr);
  links_remember_resource(3, u"shared", nullptr);
  EXPECT_EQ(links_rs_uses(3), 2);
  EXPECT_EQ(links_rs_cache_name(3), nullptr);
  links_forget_resource(3);
  ASSERT_NE(links_rs_name(3), nullptr);
  EXPECT_EQ(std::u16string(links_rs_name(3)), u"shared");
  links_forget_resource(3);
  EXPECT_EQ(links_rs_name(3), nullptr);

  // A cache name replaces the record and starts its count again.
  links_remember_resource(5, u"form", nullptr);
  links_remember_resource(5, u"form", u"/cache/form");
  EXPECT_EQ(links_rs_uses(5), 1);
  EXPECT_EQ(std::u16string(links_rs_cache_name(5)), u"/cache/form");
  links_remember_resource(5, u"other", nullptr);
  EXPECT_EQ(std::u16string(links_rs_name(5)), u"other");
  EXPECT_EQ(links_rs_cache_name(5), nullptr);
  EXPECT_EQ(links_rs_name(4), nullptr);
  EXPECT_EQ(links_rs_name(-1), nullptr);
  links_forget_resource(99);
  links_free_rs_names();
  EXPECT_EQ(links_rs_name(5), nullptr);
}

// One frame as either end writes it: digits, two bytes, the body.
Bytes frame_of(const Bytes& body) {
  char head[16];
  std::snprintf(head, sizeof head, "%06zu", body.size() + 2);
  Bytes f(head, head + 6);
  f.insert(f.end(), {0, 0});
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

// The copy-back against an object server on a socket pair that records each
// request and answers it.
TEST(StationUpload, PartsGoBackInPiecesAndAMissingOneIsSkipped) {
  test::TempDir dir;
  Bytes rsc(25000);
  for (size_t i = 0; i < rsc.size(); ++i) rsc[i] = uint8_t(i * 13);
  ASSERT_TRUE(test::write_file(dir.file("form.rsc"), rsc));
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  links_setup(sv[0], sv[0], nullptr);
  std::vector<std::pair<int32_t, Bytes>> seen;  // command, fields
  std::thread object_server([&] {
    for (;;) {
      char head[8];
      if (::recv(sv[1], head, 8, MSG_WAITALL) != 8) return;
      Bytes body(size_t(std::stol(std::string(head, 6)) - 2));
      if (::recv(sv[1], body.data(), body.size(), MSG_WAITALL) != ssize_t(body.size()) || body.size() < 8) return;
      const int32_t command = int32_t(body[4] | body[5] << 8 | body[6] << 16 | uint32_t(body[7]) << 24);
      if (command == 219) continue;  // a keep-alive of a slow run
      seen.emplace_back(command, Bytes(body.begin() + 8, body.end()));
      const int32_t reply = command == 241 ? 21 : command == 242 ? int32_t(seen.back().second.size() - 8) : 0;
      Bytes answer = le32(0);
      for (const Bytes& w : {le32(uint32_t(command)), le32(uint32_t(reply))}) answer.insert(answer.end(), w.begin(), w.end());
      const Bytes f = frame_of(answer);
      ::send(sv[1], f.data(), f.size(), MSG_NOSIGNAL);
      if (command == 243) return;
    }
  });
  const std::string base = dir.path() + "/form";
  EXPECT_EQ(links_upload_file(base, "/os/form", ".txt"), 0);
  EXPECT_EQ(links_upload_file(base, "/os/form", ".rsc"), 1);
  object_server.join();
  links_setup(-1, -1, nullptr);
  ::close(sv[0]);
  ::close(sv[1]);

  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].first, 241);
  Bytes create;
  for (char c : std::string("/os/form.rsc")) create.insert(create.end(), {uint8_t(c), 0});
  create.insert(create.end(), {0, 0});
  for (const Bytes& w : {le32(1536), le32(1)}) create.insert(create.end(), w.begin(), w.end());
  EXPECT_EQ(seen[0].second, create);
  Bytes back;
  const size_t pieces[] = {10000, 10000, 5000};
  for (size_t k = 0; k < 3; ++k) {
    const auto& [command, fields] = seen[1 + k];
    EXPECT_EQ(command, 242);
    ASSERT_EQ(fields.size(), 8 + pieces[k]);
    EXPECT_EQ(Bytes(fields.begin(), fields.begin() + 8), [&] {
      Bytes h = le32(21);
      const Bytes n = le32(uint32_t(pieces[k]));
      h.insert(h.end(), n.begin(), n.end());
      return h;
    }());
    back.insert(back.end(), fields.begin() + 8, fields.end());
  }
  EXPECT_EQ(back, rsc);
  EXPECT_EQ(seen[4].first, 243);
  EXPECT_EQ(seen[4].second, le32(21));
}

}  // namespace
}  // namespace qe::link
