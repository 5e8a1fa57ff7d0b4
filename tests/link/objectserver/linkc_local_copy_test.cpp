// QeLinkC's local copy of its clients' objects: what the station's answers
// change in it, the rows that compare icons before they travel, and the
// input method's text handed out without a round trip. A resource of the
// client lives in this process; the station is the other end of a socket pair.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "library/core/modules.h"
#include "library/qe_types.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_connect.h"
#include "link/objectserver/linkc_events.h"
#include "link/objectserver/linkc_forward.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_local.h"
#include "link/objectserver/linkc_local_copy.h"
#include "link/objectserver/linkc_tables.h"
#include "link/objectserver/linkc_tasks.h"
#include "server/core/api_area_server.h"
#include "server/core/command_table.h"
#include "server/core/request_loop.h"
#include "server/core/tasks.h"
#include "server/objects/image_setters.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/objects/set_handlers.h"
#include "server/objects/task_registration.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"
#include "server/core/memory.h"
#include "server/render/pictures/vector_images.h"

namespace {

using namespace qe;
using namespace qe::link;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kClientPid = 0x5433;

Bytes i32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes i16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
Bytes units(const std::u16string& t) {
  Bytes b;
  for (char16_t c : t) b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8));
  b.push_back(0), b.push_back(0);
  return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// The server's empty 32 x 32 icon: headers and palette, then pixels.
Bytes& icon_template() {
  static Bytes b;
  return b;
}
constexpr size_t kIconPixels = 126;
// A valid icon whose pixels differ from those of another seed.
Bytes icon_image(uint8_t seed) {
  Bytes b = icon_template();
  for (size_t i = kIconPixels; i < b.size(); ++i) b[i] = uint8_t(seed + i * 7);
  return b;
}

class LinkcLocalCopy : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("QEDISPLAY", ("linkcopy" + std::to_string(getpid())).c_str(), 1);
    std::vector<char*> argv{const_cast<char*>("QeLinkC")};
    linkc_create_api_area(int(argv.size()), argv.data());
    // As the session does: the local copy is worked on with the server's handlers.
    if (!command_handler(65)) init_api_table();
  }
  static void TearDownTestSuite() {
    qe_shared_memory_close("qeapi");
    qe_free_shared_memory("qeapi");
  }

  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
    link_keep_running(true);
    link_log_capture(true);
    linkc_setup(fd[0], nullptr);
    linkc().answer_mode = true;
    linkc_forward_state() = ForwardState();
    register_task("client", kClientPid, -1);
    for (int32_t i = 1; i < server_area().tasks() && slot < 0; ++i)
      if (server_area().entry(i)->pid == kClientPid) slot = i;
    ASSERT_GT(slot, 0);
    rs_map_clear();
    std::memset(area(), 0, size_t(server_area().data_size()));
    set_current_task(slot);
    error_word = -1;
    rsc_ = rs_creat("copy", slot, 0);
    ASSERT_GE(rsc_, 0);
    server_area().entry(slot)->current_resource = rsc_;
    tree = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
    const int16_t types[] = {QE_ICON, QE_SWITCH, QE_SWITCH, QE_TEXT, QE_I_BOX};
    for (int32_t n = 0; n < 5; ++n) ASSERT_EQ(obj_insert(tree, types[n], 0, n, nullptr, -1, -1), n);
    if (icon_template().empty()) {
      // An image of unknown form leaves the empty icon in place.
      const Bytes garbage(kIconImageSize, 0xee);
      ASSERT_EQ(set_icon(tree, kIcon, garbage.data(), nullptr, garbage.size()), 0);
      icon_template() = object_icon(kIcon);
      ASSERT_EQ(icon_template().size(), size_t(kIconImageSize));
    }
    const Bytes first = icon_image(1);
    ASSERT_EQ(set_icon(tree, kIcon, first.data(), nullptr, first.size()), 0);
    next = 1000;
  }
  void TearDown() override {
    rs_free(rsc_, slot);
    linkc_free_task(slot);
    slot = -1;
    rs_map_clear();
    link_event_reset();
    link_log_capture(false);
    ::close(fd[0]), ::close(fd[1]);
  }
  static void link_event_reset() { linkc_event_state().key_text.clear(); }

 public:
  static constexpr int32_t kIcon = 0, kSwitchA = 1, kSwitchB = 2, kText = 3, kElement = 4;

  char* area() const { return server_area().arguments(slot); }
  intptr_t place(const Bytes& b) {
    char* p = area() + next;
    std::memcpy(p, b.data(), b.size());
    next += long(b.size() + 3) / 4 * 4 + 4;
    return server_area().pseudo(p);
  }
  Bytes at(intptr_t pseudo, size_t n) const {
    const char* p = server_area().base() + (pseudo - QE_PSEUDO_BASE);
    return Bytes(p, p + n);
  }
  obj_rec* object(int32_t n) { return find_obj(tree, n); }
  Bytes object_icon(int32_t n) {
    long size = 0;
    uint8_t* image = copy_object_image(tree, n, &size);
    Bytes b(image, image + std::min<long>(size, kIconImageSize));
    mem_free(image);
    return b;
  }

  // The next frame QeLinkC sent, its records.
  Bytes sent() {
    char digits[7] = {};
    EXPECT_EQ(::read(fd[1], digits, 6), 6);
    Bytes body(size_t(std::atol(digits)));
    size_t got = 0;
    while (got < body.size()) {
      const ssize_t k = ::read(fd[1], body.data() + got, body.size() - got);
      if (k <= 0) break;
      got += size_t(k);
    }
    return body.size() > 6 ? Bytes(body.begin() + 6, body.end()) : Bytes();
  }
  // A frame of the station answering the command.
  void station(uint32_t command, const Bytes& fields) {
    const Bytes body = cat({{0, 0}, i32(kClientPid), i32(command), fields});
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06ld", long(body.size()));
    ASSERT_EQ(::write(fd[1], digits, 6), 6);
    ASSERT_EQ(::write(fd[1], body.data(), body.size()), ssize_t(body.size()));
  }
  int32_t forward(int32_t command, std::vector<intptr_t> slots) {
    return linkc_forward_request(command, slot, int32_t(slots.size()), slots.data());
  }
  // The table's decision on a request whose arguments lie in the client's area.
  LocalRequest table(int32_t command, std::vector<int32_t> args) {
    LocalRequest r;
    r.command = command;
    r.task = slot;
    r.count = int32_t(args.size());
    r.args = area();
    r.room = 900;  // the places start behind the arguments
    std::memcpy(area(), args.data(), args.size() * 4);
    for (size_t k = 0; k < args.size(); ++k) r.arg[k] = args[k], r.words[k] = args[k];
    error_word = -1;
    linkc_local_handling(r);
    return r;
  }

  int fd[2] = {-1, -1};
  int32_t slot = -1, rsc_ = -1, tree = -1;
  long next = 1000;
};

struct AnswerCase {
  const char* what;
  int32_t command;
  std::function<std::vector<intptr_t>(LinkcLocalCopy&)> slots;
  std::function<Bytes(LinkcLocalCopy&)> answer;  // result and fields; empty: nothing answers
  std::function<void(LinkcLocalCopy&)> check;
};

Bytes description(LinkcLocalCopy& t, int32_t n, uint32_t attr) {
  Object o;
  std::memcpy(&o, static_cast<const Object*>(t.object(n)), sizeof o);
  o.attr = attr;
  Bytes b(sizeof o);
  std::memcpy(b.data(), &o, sizeof o);
  return b;
}

// The station's answers are what the client saw: the copy here follows them,
// so that later questions answered here agree with the station.
TEST_F(LinkcLocalCopy, AnswersChangeTheLocalCopy) {
  const std::vector<AnswerCase> cases = {
      {"1: the event mode of the tree the station names", 1,
       [](LinkcLocalCopy& t) { return std::vector<intptr_t>{t.tree, 0x103}; },
       [](LinkcLocalCopy& t) { return i32(uint32_t(t.tree)); },
       [](LinkcLocalCopy& t) { EXPECT_EQ(find_obj(t.tree, -1)->event_mode, 3); }},
      {"49: position and size", 49,
       [](LinkcLocalCopy& t) {
         return std::vector<intptr_t>{t.tree, kText, t.place(Bytes(4)), t.place(Bytes(4)), t.place(Bytes(4)),
                                      t.place(Bytes(4))};
       },
       [](LinkcLocalCopy&) { return cat({i32(0), i32(11), i32(22), i32(333), i32(44)}); },
       [](LinkcLocalCopy& t) {
         const obj_rec* o = t.object(kText);
         EXPECT_EQ((std::vector<int32_t>{o->x, o->y, o->width, o->height}), (std::vector<int32_t>{11, 22, 333, 44}));
       }},
      {"75: the description", 75,
       [](LinkcLocalCopy& t) { return std::vector<intptr_t>{t.tree, kText, t.place(Bytes(80))}; },
       [](LinkcLocalCopy& t) { return cat({i32(1), description(t, kText, 0x4400)}); },
       [](LinkcLocalCopy& t) { EXPECT_EQ(t.object(kText)->attr, 0x4400u); }},
      {"87: the description of the object after the one asked for", 87,
       [](LinkcLocalCopy& t) { return std::vector<intptr_t>{t.tree, kSwitchB, t.place(Bytes(80))}; },
       [](LinkcLocalCopy& t) { return cat({i32(1), description(t, kText, 0x4800)}); },
       [](LinkcLocalCopy& t) {
         EXPECT_EQ(t.object(kText)->attr, 0x4800u);
         EXPECT_NE(t.object(kSwitchB)->attr, 0x4800u);
       }},
      {"76: a description set travels and is kept", 76,
       [](LinkcLocalCopy& t) { return std::vector<intptr_t>{t.tree, kText, t.place(description(t, kText, 0x4c00))}; },
       nullptr, [](LinkcLocalCopy& t) { EXPECT_EQ(t.object(kText)->attr, 0x4c00u); }},
      {"176: one switch's state", 176,
       [](LinkcLocalCopy& t) { return std::vector<intptr_t>{t.tree, kSwitchB}; },
       [](LinkcLocalCopy&) { return i32(1); },
       [](LinkcLocalCopy& t) { EXPECT_TRUE(t.object(kSwitchB)->stat & kStatChecked); }},
      {"131: the group's active switch", 131,
       [](LinkcLocalCopy& t) { return std::vector<intptr_t>{t.tree, 0}; },
       [](LinkcLocalCopy&) { return i32(kSwitchA); },
       [](LinkcLocalCopy& t) { EXPECT_TRUE(t.object(kSwitchA)->stat & kStatChecked); }},
      {"187: the object's icon", 187,
       [](LinkcLocalCopy& t) { return std::vector<intptr_t>{t.tree, kIcon, t.place(Bytes(kIconImageSize))}; },
       [](LinkcLocalCopy&) { return cat({i32(0), icon_image(9)}); },
       [](LinkcLocalCopy& t) { EXPECT_EQ(t.object_icon(kIcon), icon_image(9)); }},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    const std::vector<intptr_t> slots = c.slots(*this);
    if (c.answer) station(uint32_t(c.command), c.answer(*this));
    else linkc().answer_mode = false;
    forward(c.command, slots);
    sent();
    EXPECT_EQ(error_word, -1);
    c.check(*this);
  }
}

// An answer the station refused leaves the copy as it was.
TEST_F(LinkcLocalCopy, AFailedAnswerChangesNothing) {
  const intptr_t out = place(Bytes(16));
  station(49, cat({i32(uint32_t(-1)), i32(11), i32(22), i32(333), i32(44)}));
  const int32_t width = object(kText)->width;
  forward(49, {tree, kText, out, out + 4, out + 8, out + 12});
  EXPECT_EQ(object(kText)->width, width);
}

// 117 tells the station the name numbers of the objects it copies.
TEST_F(LinkcLocalCopy, ACopyCarriesTheLocalNameNumbers) {
  linkc().answer_mode = false;
  forward(117, {-1, tree, -1, -1, -1, 1});
  const Bytes whole = sent();
  const Bytes names = cat({i16(7), i16(uint16_t(find_obj(tree, -1)->name)), i16(0), i16(1), i16(2), i16(3), i16(4),
                           i16(uint16_t(find_obj(tree, kElement)[1].name))});
  ASSERT_GE(whole.size(), names.size());
  EXPECT_EQ(Bytes(whole.end() - long(names.size()), whole.end()), names);
  forward(117, {-1, tree, kSwitchB, -1, -1, 1});
  const Bytes one = sent();
  EXPECT_EQ(Bytes(one.end() - 2, one.end()), i16(kSwitchB));
  EXPECT_TRUE(linkc_local_names(-1, tree, 77).empty());
}

// 186: an icon the copy already shows costs no round trip; a new one is kept
// here and travels without asking the station to report it back.
TEST_F(LinkcLocalCopy, IconsTravelOnlyWhenTheyChange) {
  const intptr_t same = place(icon_image(1)), other = place(icon_image(5));
  const intptr_t label = place(units(u"new"));
  const struct {
    const char* what;
    std::vector<int32_t> args;
    bool forwarded;
  } cases[] = {
      {"the same image", {tree, kIcon, int32_t(same), -1, 1}, false},
      {"another image", {tree, kIcon, int32_t(other), -1, 1}, true},
      {"the same image with a new label", {tree, kIcon, int32_t(same), int32_t(label), 1}, true},
      {"the server's icon slots", {-1, 3, int32_t(same), -1, 1}, true},
      {"an object unknown here", {tree, 77, int32_t(same), -1, 1}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes before = object_icon(kIcon);
    LocalRequest r = table(186, c.args);
    EXPECT_EQ(r.forward, c.forwarded);
    EXPECT_EQ(error_word, -1);
    if (c.forwarded && c.args[0] == tree && c.args[1] == kIcon) {
      EXPECT_EQ(r.words[4], 0);
      EXPECT_EQ(object_icon(kIcon), icon_image(c.args[2] == int32_t(same) ? 1 : 5));
    } else {
      EXPECT_EQ(object_icon(kIcon), before);
    }
    ASSERT_EQ(set_icon(tree, kIcon, icon_image(1).data(), nullptr, kIconImageSize), 0);
  }
}

// 187: answered here unless the station may know better.
TEST_F(LinkcLocalCopy, IconQueriesAreAnsweredHereWhenTheCopyHoldsThem) {
  const intptr_t out = place(Bytes(kIconImageSize));
  LocalRequest r = table(187, {tree, kIcon, int32_t(out)});
  EXPECT_EQ(error_word, -1);
  EXPECT_FALSE(r.forward);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(at(out, kIconImageSize), icon_image(1));
  object(kIcon)->event_mode = 1;
  r = table(187, {tree, kIcon, int32_t(out)});
  EXPECT_TRUE(r.forward) << "an object with an event mode may have changed at the station";
  for (const std::vector<int32_t>& args :
       {std::vector<int32_t>{-1, 2, int32_t(out)}, {-5, 1, int32_t(out)}, {-3, 0x7fff, int32_t(out)},
        {tree, kElement, int32_t(out)}}) {
    SCOPED_TRACE(args[0]);
    EXPECT_TRUE(table(187, args).forward);
    EXPECT_EQ(error_word, -1);
  }
}

// 91 for the input method's pseudo object: the text the station last
// committed, or an empty one, and never a round trip.
TEST_F(LinkcLocalCopy, TheInputMethodsTextIsHandedOutHere) {
  const intptr_t out = place(Bytes(64, 0xee));
  LocalRequest r = table(91, {0x8000FF, 0, int32_t(out), 60});
  EXPECT_FALSE(r.forward);
  EXPECT_EQ(r.result, -1);
  EXPECT_EQ(at(out, 2), (Bytes{0, 0}));
  linkc_event_state().key_text = u"\u6f22\u5b57";
  r = table(91, {0x8000FF, 0, int32_t(out), 60});
  EXPECT_FALSE(r.forward);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(at(out, 6), units(u"\u6f22\u5b57"));
  r = table(91, {0x8000FF, 0, int32_t(0x7fffff00), 60});
  EXPECT_FALSE(r.forward);
  EXPECT_NE(error_word, -1) << "an address outside the client's module";
}

}  // namespace
