// Design files: round trips, the other byte order, version differences, sizes and
// damaged input. Fixtures are made here; old versions are put together byte by byte.
#include "library/resources/design_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "tests/support/design_bytes.h"
#include "tests/support/fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
void put_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void swap4(uint8_t* p) {
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}

struct DesignPtr {
  qe_design* d;
  explicit DesignPtr(qe_design* p) : d(p) {}
  ~DesignPtr() { qe_design_destroy(d); }
  DesignPtr(const DesignPtr&) = delete;
  qe_design* operator->() const { return d; }
  explicit operator bool() const { return d != nullptr; }
};

Bytes write(const qe_design* d, int version = 0) { return qe::test::design_bytes(d, version); }

// Reads from a block of exactly the data's size, so that ASan sees any read beyond it.
int check(const Bytes& b, qe_design_reader reader, qe_design_status* st) {
  std::vector<uint8_t> exact(b);
  exact.shrink_to_fit();
  return qe_design_check(exact.empty() ? nullptr : exact.data(), long(exact.size()), reader, st);
}

// A 766-byte 16-colour icon, header written here independently of the library.
Bytes make_icon(uint8_t seed) {
  Bytes icon(QE_DESIGN_ICON_SIZE, 0);
  icon[2] = 1;
  icon[4] = 1;
  icon[6] = 32;
  icon[7] = 32;
  icon[8] = 16;
  icon[10] = 1;
  icon[12] = 4;
  put_le32(&icon[14], 744);
  put_le32(&icon[18], 22);
  put_le32(&icon[22], 40);
  for (size_t i = 126; i < icon.size(); ++i) icon[i] = uint8_t(seed + i);
  return icon;
}

void set_symbol(qe_design* d, int i, const Bytes& image) {
  if (d->symbols[i].data) qe_free(d->symbols[i].data);
  d->symbols[i].data = static_cast<uint8_t*>(qe_alloc(long(image.size())));
  std::memcpy(d->symbols[i].data, image.data(), image.size());
  d->symbols[i].size = int32_t(image.size());
}

// The default design with n icons as its symbols.
qe_design* icon_design(int n) {
  qe_design* d = qe_design_create_default();
  for (int i = 0; i < QE_DESIGN_MAX_SYMBOLS; ++i) {
    if (i < n) {
      set_symbol(d, i, make_icon(uint8_t(i)));
    } else if (d->symbols[i].data) {
      qe_free(d->symbols[i].data);
      d->symbols[i] = {};
    }
  }
  d->symbol_count = n;
  d->header.symbol_count = n;
  return d;
}

// An old file put together by hand: header, n icons, pad, mouse forms, font table.
Bytes old_file(int version, int n) {
  Bytes f(QE_DESIGN_HEADER_SIZE, 0);
  put_le32(&f[0], uint32_t(version));
  put_le32(&f[220], 12);          // font_height
  put_le32(&f[3676], 0xDEADBEEF);  // not a count before version 13
  for (int i = 0; i < n; ++i) {
    Bytes icon = make_icon(uint8_t(40 + i));
    f.insert(f.end(), icon.begin(), icon.end());
  }
  f.insert(f.end(), 2, 0);
  for (int i = 0; i < QE_DESIGN_MOUSE_BLOCK_SIZE; ++i) f.push_back(uint8_t(i * 7));
  Bytes table(QE_DESIGN_FONT_TABLE_SIZE, 0);
  std::memcpy(table.data(), "SansSerif", 9);
  f.insert(f.end(), table.begin(), table.end());
  return f;
}

// The file as a machine of the other byte order writes it: every header word but bytes
// 308..323, and inside each vector symbol the fields its own format swaps.
void swap_vector_object(uint8_t* p) {
  uint32_t lists = le32(p + 40), flags = le32(p + 24);
  for (int w = 0; w < 13; ++w) swap4(p + 4 * w);
  uint8_t* q = p + 52;
  for (uint32_t l = 0; l < lists; ++l) {
    uint32_t count = le32(q + 40);
    for (int w = 0; w < 12; ++w) swap4(q + 4 * w);
    uint8_t* e = q + 48;
    uint8_t* payload = e + count * 12;
    for (uint32_t i = 0; i < count; ++i, e += 12) {
      int kind = e[0] & 0x3F;
      if (kind == 6 || kind == 29 || kind == 37) {
        payload += std::strlen(reinterpret_cast<char*>(payload)) + 1;
        swap4(e + 8);
      } else if (kind == 25) {
        payload += le32(e + 8);
        swap4(e + 8);
      } else {
        swap4(e + 4);
        swap4(e + 8);
      }
    }
    q = payload;
  }
  if (flags & 1)
    for (int w = 0; w < 7; ++w) swap4(q + 4 * w);
}

Bytes other_byte_order(const Bytes& native) {
  Bytes f = native;
  qe_design_status st;
  EXPECT_EQ(check(native, QE_DESIGN_READ_PLAIN, &st), QE_DESIGN_OK);
  for (size_t at = 0; at < QE_DESIGN_HEADER_SIZE; at += 4)
    if (at < 308 || at >= 324) swap4(&f[at]);
  size_t pos = QE_DESIGN_HEADER_SIZE;
  for (int i = 0; i < st.facts.symbol_count; ++i) {
    long len = qe_design_image_size(&native[pos], long(native.size() - pos));
    if (native[pos + 2] != 1) swap_vector_object(&f[pos]);  // icons are .ico bytes everywhere
    pos += size_t(len);
  }
  return f;
}

void expect_same_design(const qe_design* a, const qe_design* b) {
  EXPECT_EQ(0, std::memcmp(&a->header, &b->header, sizeof a->header));
  ASSERT_EQ(a->symbol_count, b->symbol_count);
  for (int i = 0; i < a->symbol_count; ++i) EXPECT_EQ(a->symbols[i].size, b->symbols[i].size) << i;
  EXPECT_EQ(a->has_mouse_forms, b->has_mouse_forms);
  EXPECT_EQ(0, std::memcmp(a->mouse_forms, b->mouse_forms, sizeof a->mouse_forms));
  EXPECT_EQ(a->has_font_table, b->has_font_table);
  EXPECT_EQ(0, std::memcmp(&a->font_table, &b->font_table, sizeof a->font_table));
}

TEST(DesignFile, DefaultDesignRoundTrip) {
  DesignPtr def(qe_design_create_default());
  ASSERT_TRUE(def);
  Bytes file = write(def.d);
  EXPECT_EQ(le32(&file[0]), 13u);
  EXPECT_EQ(le32(&file[3676]), 37u);
  long symbols = 0;
  for (int i = 0; i < 37; ++i) symbols += def->symbols[i].size;
  // Filled up to the server's minimum behind the font table.
  EXPECT_EQ(long(file.size()), std::max<long>(QE_DESIGN_FIXED_SIZE + symbols, QE_DESIGN_SERVER_MIN_SIZE));
  EXPECT_EQ(Bytes(file.begin() + QE_DESIGN_FIXED_SIZE + symbols, file.end()),
            Bytes(file.size() - size_t(QE_DESIGN_FIXED_SIZE + symbols), 0));
  EXPECT_EQ(0, std::memcmp(&file[308], "\x64\x1c\x04\x01\x00\x00\x01\x00", 8));

  qe_design_status st;
  DesignPtr back(qe_design_read(file.data(), long(file.size()), QE_DESIGN_READ_PLAIN, &st));
  ASSERT_TRUE(back) << st.message;
  expect_same_design(def.d, back.d);
  for (int i = 0; i < 37; ++i) {
    EXPECT_EQ(back->symbols[i].repaired, 0);
    EXPECT_EQ(0, std::memcmp(def->symbols[i].data, back->symbols[i].data, size_t(back->symbols[i].size)));
  }
  EXPECT_EQ(write(back.d), file);  // nothing lost or added on the way
}

// Version 13 with vector symbols and version 12 with icons (and its pad bytes).
TEST(DesignFile, OtherByteOrderLoadsLikeNative) {
  DesignPtr icons(icon_design(37));
  for (const Bytes& native : {write(DesignPtr(qe_design_create_default()).d), write(icons.d, 12)}) {
    Bytes swapped = other_byte_order(native);
    ASSERT_NE(swapped, native);
    EXPECT_EQ(0, std::memcmp(&swapped[308], &native[308], 16));
    qe_design_status a, b;
    DesignPtr n(qe_design_read(native.data(), long(native.size()), QE_DESIGN_READ_SERVER, &a));
    DesignPtr s(qe_design_read(swapped.data(), long(swapped.size()), QE_DESIGN_READ_SERVER, &b));
    ASSERT_TRUE(n) << a.message;
    ASSERT_TRUE(s) << b.message;
    EXPECT_EQ(a.facts.byte_swapped, 0);
    EXPECT_EQ(b.facts.byte_swapped, 1);
    EXPECT_EQ(0, std::memcmp(&a.facts.symbol_count, &b.facts.symbol_count,
                             sizeof a.facts - offsetof(qe_design_size_facts, symbol_count)));
    expect_same_design(n.d, s.d);
    // The symbols keep their own order; the vector parser reads either.
    EXPECT_EQ(0, std::memcmp(s->symbols[0].data, &swapped[QE_DESIGN_HEADER_SIZE], size_t(s->symbols[0].size)));
  }
}

struct VersionCase {
  int version;
  int symbols;
  int pad;
};

TEST(DesignFile, VersionsDecideImageCountAndPad) {
  const VersionCase cases[] = {{1, 20, 2}, {9, 20, 2}, {10, 37, 2}, {12, 37, 2}};
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.version);
    Bytes f = old_file(c.version, c.symbols);
    for (qe_design_reader reader : {QE_DESIGN_READ_SERVER, QE_DESIGN_READ_EDITOR}) {
      qe_design_status st;
      DesignPtr d(qe_design_read(f.data(), long(f.size()), reader, &st));
      ASSERT_TRUE(d) << st.message;
      EXPECT_EQ(d->symbol_count, c.symbols);
      EXPECT_EQ(st.facts.pad_bytes, c.pad);
      EXPECT_EQ(st.facts.mouse_form_offset, QE_DESIGN_HEADER_SIZE + c.symbols * 766 + c.pad);
      EXPECT_EQ(0, std::memcmp(d->symbols[c.symbols - 1].data, make_icon(uint8_t(40 + c.symbols - 1)).data(), 766));
      ASSERT_TRUE(d->has_mouse_forms);
      EXPECT_EQ(0, std::memcmp(d->mouse_forms, &f[st.facts.mouse_form_offset], QE_DESIGN_MOUSE_BLOCK_SIZE));
      EXPECT_STREQ(d->font_table.face[0][0], "SansSerif");
    }
  }
  // From version 13 the header counts the images, without pad bytes.
  DesignPtr few(icon_design(5));
  Bytes f13 = write(few.d, 13);
  qe_design_status st;
  ASSERT_EQ(check(f13, QE_DESIGN_READ_PLAIN, &st), QE_DESIGN_OK);
  EXPECT_EQ(st.facts.symbol_count, 5);
  EXPECT_EQ(st.facts.pad_bytes, 0);
  EXPECT_EQ(st.facts.complete_size, QE_DESIGN_FIXED_SIZE + 5 * 766);
  EXPECT_EQ(st.facts.file_size, QE_DESIGN_SERVER_MIN_SIZE);
}

TEST(DesignFile, WriterKeepsOlderVersionsReadable) {
  DesignPtr d(icon_design(20));
  Bytes v9 = write(d.d, 9);
  EXPECT_EQ(le32(&v9[0]), 9u);
  EXPECT_EQ(v9[QE_DESIGN_HEADER_SIZE + 20 * 766] | v9[QE_DESIGN_HEADER_SIZE + 20 * 766 + 1], 0);
  EXPECT_EQ(v9.size(), size_t(QE_DESIGN_FIXED_SIZE + 20 * 766 + 2));
  qe_design_status st;
  DesignPtr back(qe_design_read(v9.data(), long(v9.size()), QE_DESIGN_READ_EDITOR, &st));
  ASSERT_TRUE(back) << st.message;
  EXPECT_EQ(0, std::memcmp(back->mouse_forms, d->mouse_forms, sizeof d->mouse_forms));
}

TEST(DesignFile, ImageWithoutLengthBecomesDefaultIcon) {
  Bytes f = old_file(12, 37);
  uint8_t* sym3 = &f[QE_DESIGN_HEADER_SIZE + 3 * 766];
  std::memset(sym3, 0x55, 126);  // no header of any known image
  qe_design_status st;
  DesignPtr d(qe_design_read(f.data(), long(f.size()), QE_DESIGN_READ_SERVER, &st));
  ASSERT_TRUE(d) << st.message;
  EXPECT_EQ(d->symbols[3].repaired, 1);
  EXPECT_EQ(d->symbols[3].size, 766);
  EXPECT_EQ(qe_design_image_size(d->symbols[3].data, 766), 766);
  EXPECT_EQ(0, std::memcmp(d->symbols[3].data + 126, sym3 + 126, 640));  // pixels stay
  EXPECT_EQ(d->symbols[3].data[62 + 4 * 15], 255);                       // white in the palette
}

TEST(DesignFile, WriterRefusesWhatReadersCouldNotFollow) {
  struct Case {
    const char* what;
    int version;
    void (*change)(qe_design*);
    int result;
  };
  const Case cases[] = {
      {"vector symbol in version 12", 12, [](qe_design*) {}, QE_DESIGN_BAD_IMAGE},
      {"too few symbols for version 12", 12, [](qe_design* d) { d->symbol_count = 20; }, QE_DESIGN_BAD_COUNT},
      {"version 14", 14, [](qe_design*) {}, QE_DESIGN_BAD_VERSION},
      {"missing symbol", 13,
       [](qe_design* d) {
         qe_free(d->symbols[4].data);
         d->symbols[4] = {};
       },
       QE_DESIGN_BAD_IMAGE},
      {"header longer than the image", 13, [](qe_design* d) { d->symbols[2].size -= 1; }, QE_DESIGN_BAD_IMAGE},
      {"41 symbols", 13, [](qe_design* d) { d->symbol_count = 41; }, QE_DESIGN_BAD_COUNT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DesignPtr d(qe_design_create_default());
    c.change(d.d);
    long size = 1;
    qe_design_status st;
    EXPECT_EQ(qe_design_write(d.d, c.version, &size, &st), nullptr);
    EXPECT_EQ(st.result, c.result) << st.message;
    EXPECT_EQ(size, 0);
  }
  // An icon kept in a 768-byte buffer is written with its own length.
  DesignPtr d(icon_design(37));
  Bytes icon = make_icon(9);
  icon.resize(768);
  set_symbol(d.d, 0, icon);
  EXPECT_EQ(write(d.d, 12).size(), size_t(QE_DESIGN_FIXED_SIZE + 37 * 766 + 2));
}

// Each damaged file gives its error and nothing is read outside the data.
TEST(DesignFile, DamagedFilesGiveErrors) {
  const Bytes good = write(DesignPtr(qe_design_create_default()).d);
  const size_t sym0 = QE_DESIGN_HEADER_SIZE;
  struct Case {
    const char* what;
    Bytes file;
    int result;
  };
  auto with = [&](auto change) {
    Bytes f = good;
    change(f);
    return f;
  };
  Bytes bmp = with([&](Bytes& f) {
    f[sym0] = 'B';
    f[sym0 + 1] = 'M';
    put_le32(&f[sym0 + 10], 54);
    put_le32(&f[sym0 + 18], 0x7FFFFFFF);
    put_le32(&f[sym0 + 22], 0x7FFFFFFF);
    f[sym0 + 28] = 32;
  });
  const Case cases[] = {
      {"empty", {}, QE_DESIGN_BAD_ARGUMENT},
      {"shorter than the header", Bytes(good.begin(), good.begin() + 3679), QE_DESIGN_TRUNCATED},
      {"version 0", with([](Bytes& f) { put_le32(&f[0], 0); }), QE_DESIGN_BAD_VERSION},
      {"version 14", with([](Bytes& f) { put_le32(&f[0], 14); }), QE_DESIGN_BAD_VERSION},
      {"version 14 swapped", with([](Bytes& f) { put_le32(&f[0], 0x0E000000); }), QE_DESIGN_BAD_VERSION},
      {"negative symbol count", with([](Bytes& f) { put_le32(&f[3676], 0xFFFFFFFF); }), QE_DESIGN_BAD_COUNT},
      {"41 symbols", with([](Bytes& f) { put_le32(&f[3676], 41); }), QE_DESIGN_BAD_COUNT},
      {"huge symbol count", with([](Bytes& f) { put_le32(&f[3676], 0x7FFFFFFF); }), QE_DESIGN_BAD_COUNT},
      {"cut inside the symbols", Bytes(good.begin(), good.begin() + long(sym0) + 37 * 124 - 10),
       QE_DESIGN_TRUNCATED},
      {"element count beyond the file", with([&](Bytes& f) { put_le32(&f[sym0 + 92], 0x10000000); }),
       QE_DESIGN_TRUNCATED},
      {"list count beyond the file", with([&](Bytes& f) {
         const size_t last = sym0 + 36 * 124;
         put_le32(&f[last + 40], 0x7FFFFFFF);
         put_le32(&f[last + 92], 0);
         f.resize(last + 124);
       }),
       QE_DESIGN_TRUNCATED},
      {"image payload beyond the file", with([&](Bytes& f) {
         f[sym0 + 100] = 25;
         put_le32(&f[sym0 + 108], 0x7FFFFFF0);
       }),
       QE_DESIGN_TRUNCATED},
      {"bitmap of 2^31 x 2^31 pixels", bmp, QE_DESIGN_TRUNCATED},
      {"icon entry beyond the file", with([&](Bytes& f) {
         std::memcpy(&f[sym0], make_icon(0).data(), 22);
         put_le32(&f[sym0 + 14], 0x00FFFFF0);
       }),
       QE_DESIGN_TRUNCATED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qe_design_status st;
    std::vector<uint8_t> exact(c.file);
    exact.shrink_to_fit();
    EXPECT_EQ(qe_design_read(exact.empty() ? nullptr : exact.data(), long(exact.size()), QE_DESIGN_READ_PLAIN,
                             &st),
              nullptr);
    EXPECT_EQ(st.result, c.result) << st.message;
    EXPECT_NE(st.message[0], 0);
  }
}

// Every prefix of a file is either read or refused, never read beyond.
TEST(DesignFile, EveryPrefixIsSafe) {
  DesignPtr icons(icon_design(37));
  for (const Bytes& full : {write(DesignPtr(qe_design_create_default()).d), write(icons.d, 12)}) {
    qe_design_status all;
    ASSERT_EQ(check(full, QE_DESIGN_READ_PLAIN, &all), QE_DESIGN_OK);
    const size_t symbols_end = size_t(all.facts.mouse_form_offset - all.facts.pad_bytes);
    for (size_t n = 0; n <= full.size(); n += (n < 3700 ? 97 : 13)) {
      Bytes cut(full.begin(), full.begin() + long(n));
      qe_design_status st;
      int r = check(cut, QE_DESIGN_READ_PLAIN, &st);
      EXPECT_EQ(r == QE_DESIGN_OK, n >= symbols_end) << n << ": " << st.message;
      if (r == QE_DESIGN_OK) {
        EXPECT_EQ(st.facts.has_mouse_forms, n >= size_t(all.facts.font_table_offset));
        EXPECT_EQ(st.facts.has_font_table, n >= size_t(all.facts.complete_size));
      }
    }
  }
}

// The size rules of both readers: the server refuses files below 32,001 bytes, the
// editor below 19,000. The facts show a complete file below the server's minimum.
TEST(DesignFile, SizeFacts) {
  const Bytes vec = write(DesignPtr(qe_design_create_default()).d);  // filled up to 32,001
  DesignPtr icons(icon_design(37));
  const Bytes big = write(icons.d, 12);  // 51,384 bytes
  DesignPtr none(icon_design(0));
  const Bytes empty13 = write(none.d, 13);  // whole at 23,040 bytes: no symbols at all
  auto cut = [](const Bytes& f, size_t n) { return Bytes(f.begin(), f.begin() + long(n)); };
  qe_design_status whole;
  ASSERT_EQ(check(vec, QE_DESIGN_READ_PLAIN, &whole), QE_DESIGN_OK);
  const size_t complete = size_t(whole.facts.complete_size);
  ASSERT_LT(complete, 32000u);
  struct Case {
    const char* what;
    Bytes file;
    qe_design_reader reader;
    int result;
    int has_mouse_forms, has_font_table;
  };
  const Case cases[] = {
      {"server: 32,000 bytes", cut(vec, 32000), QE_DESIGN_READ_SERVER, QE_DESIGN_TOO_SMALL, 1, 1},
      {"server: 32,001 bytes", vec, QE_DESIGN_READ_SERVER, QE_DESIGN_OK, 1, 1},
      {"server: 32,000 bytes cut inside the symbols", cut(big, 32000), QE_DESIGN_READ_SERVER,
       QE_DESIGN_TOO_SMALL, 0, 0},
      {"server: large design", big, QE_DESIGN_READ_SERVER, QE_DESIGN_OK, 1, 1},
      {"server: whole small design", cut(vec, complete), QE_DESIGN_READ_SERVER, QE_DESIGN_TOO_SMALL, 1, 1},
      {"plain: whole small design", cut(vec, complete), QE_DESIGN_READ_PLAIN, QE_DESIGN_OK, 1, 1},
      {"plain: without its font table", cut(vec, complete - 4000), QE_DESIGN_READ_PLAIN, QE_DESIGN_OK, 1, 0},
      {"plain: font table one byte short", cut(vec, complete - 1), QE_DESIGN_READ_PLAIN, QE_DESIGN_OK, 1, 0},
      {"editor: 18,999 bytes", cut(empty13, 18999), QE_DESIGN_READ_EDITOR, QE_DESIGN_TOO_SMALL, 0, 0},
      {"editor: 19,000 bytes", cut(empty13, 19000), QE_DESIGN_READ_EDITOR, QE_DESIGN_OK, 0, 0},
      {"editor: 19,040 bytes", cut(empty13, 19040), QE_DESIGN_READ_EDITOR, QE_DESIGN_OK, 1, 0},
      {"server: 19,040 bytes", cut(empty13, 19040), QE_DESIGN_READ_SERVER, QE_DESIGN_TOO_SMALL, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qe_design_status st;
    EXPECT_EQ(check(c.file, c.reader, &st), c.result) << st.message;
    EXPECT_EQ(st.facts.file_size, long(c.file.size()));
    EXPECT_EQ(st.facts.has_mouse_forms, c.has_mouse_forms);
    EXPECT_EQ(st.facts.has_font_table, c.has_font_table);
    EXPECT_EQ(st.facts.min_size, c.reader == QE_DESIGN_READ_SERVER   ? 32001
                                 : c.reader == QE_DESIGN_READ_EDITOR ? 19000
                                                                     : 0);
  }
  qe_design_status st;
  ASSERT_EQ(check(big, QE_DESIGN_READ_PLAIN, &st), QE_DESIGN_OK);
  EXPECT_EQ(st.facts.symbol_bytes, 37 * 766);
  EXPECT_EQ(st.facts.mouse_form_offset, 3680 + 37 * 766 + 2);
  EXPECT_EQ(st.facts.complete_size, 51384);
}

TEST(DesignFile, Files) {
  qe::test::TempDir dir;
  DesignPtr def(qe_design_create_default());
  qe_design_status st;
  const std::string path = dir.file("qe.conf");
  ASSERT_EQ(qe_design_write_file(def.d, 0, path.c_str(), &st), QE_DESIGN_OK) << st.message;
  DesignPtr back(qe_design_read_file(path.c_str(), QE_DESIGN_READ_SERVER, &st));
  ASSERT_TRUE(back) << st.message;
  expect_same_design(def.d, back.d);

  const std::string small = dir.file("small.conf");
  ASSERT_TRUE(qe::test::write_file(small, Bytes(31000, 0)));
  EXPECT_EQ(qe_design_read_file(small.c_str(), QE_DESIGN_READ_SERVER, &st), nullptr);
  EXPECT_EQ(st.result, QE_DESIGN_TOO_SMALL);
  EXPECT_EQ(std::string(st.message), "Configuration file \"" + small + "\" to new or damaged\n");

  EXPECT_EQ(qe_design_read_file(dir.file("missing.conf").c_str(), QE_DESIGN_READ_SERVER, &st), nullptr);
  EXPECT_EQ(st.result, QE_DESIGN_NO_FILE);
  EXPECT_EQ(qe_design_write_file(def.d, 0, dir.file("no/such/dir.conf").c_str(), &st), QE_DESIGN_NO_FILE);
}

}  // namespace
