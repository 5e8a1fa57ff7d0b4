#include "server/web/web_codecs.h"

#include <gtest/gtest.h>

#include <string>


namespace {

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += {kDigits[c >> 4], kDigits[c & 15]};
  return out;
}

TEST(Sha1, DigestsOfTheStandardMessages) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      // 56 bytes: the length no longer fits the first block's padding.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : cases) {
    std::string text = c.message;
    ASSERT_TRUE(qe::websocket_accept_key(text));
    EXPECT_EQ(hex(text), c.digest) << c.message.size() << " bytes";
  }
}

TEST(Base64, EncodesWithPadding) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"},
  };
  for (auto [in, out] : cases) {
    std::string text = in;
    qe::base64_encode(text);
    EXPECT_EQ(text, out) << in;
  }
}

TEST(AcceptKey, SampleKeyOfTheWebSocketProtocol) {
  std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
  key += qe::kWebSocketGuid;
  ASSERT_TRUE(qe::websocket_accept_key(key));
  qe::base64_encode(key);
  EXPECT_EQ(key, "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(Utf8, UnitsBecomeSequences) {
  const struct {
    std::u16string units;
    std::string bytes;
  } cases[] = {
      {u"A", "A"},
      {u"\u00e9", "\xc3\xa9"},
      {u"\u20ac", "\xe2\x82\xac"},
      {u"\U0001F600", "\xf0\x9f\x98\x80"},        // a surrogate pair is one character
      {std::u16string(1, u'\xd83d'), "\xef\xbf\xbd"},  // a lone high surrogate
      {std::u16string(1, u'\xde00') + u"x", "\xef\xbf\xbdx"},  // a lone low one
      {std::u16string(1, u'\xd83d') + u"x", "\xef\xbf\xbdx"},  // a high one without its partner
  };
  for (const auto& c : cases) {
    char out[16];
    size_t n = qe::utf8_put_char(out, c.units.data(), c.units.size());
    EXPECT_EQ(std::string(out, n), c.bytes) << c.bytes;
    EXPECT_EQ(qe::utf8_from_wide(c.units.c_str()), c.bytes);
  }
  EXPECT_EQ(qe::utf8_from_wide(nullptr), "");
}

}  // namespace
