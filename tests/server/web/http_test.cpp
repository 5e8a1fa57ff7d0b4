#include "server/web/http.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "server/core/server.h"
#include "server/objects/language_tables.h"
#include "server/web/web_codecs.h"
#include "server/web/web_state.h"
#include "tests/server/web/web_support.h"

namespace {

// The name of the language table loaded last, "(none)" when none is.
std::string last_table_loaded() {
  const int n = qe::language_table_count();
  if (n == 0) return "(none)";
  const char16_t* t = qe::language_table(n - 1);
  return std::string(t, t + std::char_traits<char16_t>::length(t));
}

using qe::test::Answer;
using qe::test::body_of;
using qe::test::Loopback;
using qe::test::WebInstallation;

constexpr char kSampleKey[] = "dGhlIHNhbXBsZSBub25jZQ==";
constexpr char kSampleAnswer[] =
    "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n";

std::string upgrade(const std::string& path, const std::string& more = "") {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
         "Sec-WebSocket-Key: " + kSampleKey + "\r\n" + more + "Sec-WebSocket-Version: 13\r\n\r\n";
}

std::string page_request(const std::string& path, const std::string& more = "") {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n" + more + "\r\n";
}

std::string requested() {
  const auto& p = qe::web_state().requested_program;
  return p ? *p : "(none)";
}

class Http : public testing::Test {
 protected:
  void SetUp() override { qe::server_state().language = -1; }
  void TearDown() override { qe::server_state().language = -1; }
  WebInstallation install_;
  Loopback net_;
};

TEST_F(Http, WebSocketUpgrade) {
  const struct {
    const char* name;
    std::string request;
    int result;
    std::string answer;
  } cases[] = {
      {"sample key", upgrade("/"), 2, std::string(kSampleAnswer) + "\r\n"},
      {"protocol echoed", upgrade("/", "Sec-WebSocket-Protocol: \t chat\r\n"), 2,
       std::string(kSampleAnswer) + "Sec-WebSocket-Protocol: chat\r\n\r\n"},
      {"same origin", upgrade("/", "Origin: http://127.0.0.1:8080\r\n"), 2, std::string(kSampleAnswer) + "\r\n"},
      {"same origin, host in capitals, default port",
       "GET / HTTP/1.1\r\nhost: LOCALHOST\r\nSec-WebSocket-Key: " + std::string(kSampleKey) +
           "\r\norigin: http://localhost\r\n\r\n",
       2, std::string(kSampleAnswer) + "\r\n"},
      {"foreign origin", upgrade("/", "Origin: http://evil.example\r\n"), 0, ""},
      {"other port", upgrade("/", "Origin: http://127.0.0.1:9090\r\n"), 0, ""},
      {"origin without host", "GET / HTTP/1.1\r\nSec-WebSocket-Key: x\r\nOrigin: http://a\r\n\r\n", 0, ""},
      {"origin null", upgrade("/", "Origin: null\r\n"), 0, ""},
  };
  for (const auto& c : cases) {
    Answer a = net_.exchange(c.request);
    EXPECT_EQ(a.result, c.result) << c.name;
    EXPECT_EQ(a.text, c.answer) << c.name;
  }
}

TEST_F(Http, LongKeysAreCutAt99Characters) {
  std::string key(500, 'k');
  Answer a = net_.exchange("GET / HTTP/1.1\r\nSec-WebSocket-Key: " + key + "\r\n\r\n");
  std::string expected = key.substr(0, 99) + std::string(qe::kWebSocketGuid);
  ASSERT_TRUE(qe::websocket_accept_key(expected));
  qe::base64_encode(expected);
  EXPECT_EQ(a.result, 2);
  EXPECT_NE(a.text.find("Sec-WebSocket-Accept: " + expected + "\r\n"), std::string::npos);
}

TEST_F(Http, WebSocketRequestNamesTheProgram) {
  net_.exchange(upgrade("/x?DeDovu"));
  EXPECT_EQ(requested(), "DeDovu");
  // An earlier one of the same browser's address stays.
  net_.exchange(upgrade("/x?DeZuvu"));
  EXPECT_EQ(requested(), "DeDovu");
  // Another address does not inherit it.
  net_.exchange(upgrade("/x?DeZuvu"), "127.0.0.2");
  EXPECT_EQ(requested(), "DeZuvu");

  // A page request names it for the WebSocket of the same address only.
  qe::web_state().requested_program.reset();
  net_.exchange(page_request("/?QeClock"), "127.0.0.3");
  net_.exchange(upgrade("/x"), "127.0.0.3");
  EXPECT_EQ(requested(), "QeClock");
  net_.exchange(upgrade("/x"), "127.0.0.4");
  EXPECT_EQ(requested(), "(none)");
  // A refused path names nothing, and the upgrade is still answered.
  Answer a = net_.exchange(upgrade("/x?a/../b"));
  EXPECT_EQ(a.result, 2);
  EXPECT_EQ(requested(), "(none)");
}

TEST_F(Http, Files) {
  std::string index = qe::test::text_of(install_.web("index.htm"));
  const struct {
    const char* name;
    std::string request;
    int32_t server_language;
    const char* program_before;
    const char* status;
    const char* type;
    const char* language;  // asked of the language tables; null: none asked
    const char* program_after;
  } cases[] = {
      {"start page in the browser's language", page_request("/", "Accept-Language: de-DE,de;q=0.9\r\n"), -1, nullptr,
       "200 OK", "text/html;charset=utf-8", "de", "(none)"},
      {"a long code: the server's language", page_request("/", "Accept-Language: deutsch\r\n"), 3, nullptr, "200 OK",
       "text/html;charset=utf-8", "it", "(none)"},
      {"a long code, no server language", page_request("/", "Accept-Language:\tdeutsch\r\n"), -1, nullptr, "200 OK",
       "text/html;charset=utf-8", "en", "(none)"},
      {"no language", page_request("/"), -1, nullptr, "200 OK", "text/html;charset=utf-8", "en", "(none)"},
      {"html from htm, unchanged", page_request("/index.html"), -1, nullptr, "200 OK", "text/html;charset=iso-8859-1",
       nullptr, "(none)"},
      {"%41 reads as A", page_request("/%41bc.css"), -1, nullptr, "200 OK", "text/css", nullptr, "(none)"},
      {"missing with a program set", page_request("/missing.png"), -1, "DeDovu", "404 Not Found",
       "text/html;charset=iso-8859-1", nullptr, "DeDovu"},
      {"missing names the program", page_request("/DeDovu"), -1, nullptr, "200 OK", "text/html;charset=utf-8", "en",
       "DeDovu"},
      {"query names the program", page_request("/?DeZuvu"), -1, "DeDovu", "200 OK", "text/html;charset=utf-8", "en",
       "DeZuvu"},
      {"quoted program", page_request("/\"De%20Zuvu\""), -1, nullptr, "200 OK", "text/html;charset=utf-8", "en",
       "De Zuvu"},
  };
  for (const auto& c : cases) {
    qe::web_state() = qe::WebState{};
    if (c.program_before) qe::web_state().requested_program = c.program_before;
    qe::server_state().language = c.server_language;
    qe::reset_language_tables();
    Answer a = net_.exchange(c.request);
    EXPECT_EQ(a.result, 1) << c.name;
    std::string body = body_of(a.text);
    std::string head = a.text.substr(0, a.text.size() - body.size());
    const std::string date = R"([A-Z][a-z]{2}, \d{2} [A-Z][a-z]{2} \d{4} \d{2}:\d{2}:\d{2} GMT)";
    std::regex headers("HTTP/1\\.1 " + std::string(c.status) + "\r\nServer: Sarvint9\r\nDate:" + date +
                       "\r\nContent-Type:" + std::regex_replace(c.type, std::regex(R"([.+])"), R"(\$&)") +
                       "\r\nContent-Length:" + std::to_string(body.size()) + "\r\nLast-Modified:" + date +
                       "\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(std::regex_match(head, headers)) << c.name << "\n" << head;
    EXPECT_EQ(last_table_loaded(), c.language ? c.language : "(none)") << c.name;
    EXPECT_EQ(requested(), c.program_after) << c.name;
  }
  EXPECT_EQ(body_of(net_.exchange(page_request("/index.html")).text), index);
  EXPECT_EQ(body_of(net_.exchange(page_request("/Abc.css")).text), "body { margin: 0; }\n");
}

TEST_F(Http, ProgramGoesIntoTheStartPage) {
  std::string body = body_of(net_.exchange(page_request("/?DeDovu")).text);
  size_t cmd = body.find("name=\"cmd\"");
  ASSERT_NE(cmd, std::string::npos);
  EXPECT_EQ(body.substr(cmd + 20, 7), "DeDovu\"");
}

TEST_F(Http, MissingStartPage) {
  std::filesystem::remove(install_.web("index.htm"));
  Answer a = net_.exchange(page_request("/"));
  EXPECT_EQ(a.result, 1);
  EXPECT_EQ(a.text.rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u);
  EXPECT_NE(a.text.find("\r\nContent-Length:0\r\n"), std::string::npos);
  EXPECT_EQ(body_of(a.text), "");
}

TEST_F(Http, ProtocolLinesHideRefusedPathsAndPasswords) {
  qe::server_state().time_stamps = true;  // protocol lines are printed too
  const struct {
    std::string request;
    std::string shown;
    const char* hidden;
  } cases[] = {
      {page_request("/a/../b"), "DISCARD: GET \"/a/../b\"", nullptr},
      {page_request("/x%4y"), "DISCARD: GET \"/x#4y\"", nullptr},
      {page_request("/?DeDovu&Password=S3cr3t"), "GET: /?DeDovu&Password", "S3cr3t"},
      {page_request("/x?password=S3cr3t"), "DISCARD: GET \"/x?password\"", "S3cr3t"},
      {page_request("/" + std::string(300, 'a') + "/.."), "DISCARD: GET \"/" + std::string(200, 'a') + "...\"", nullptr},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Answer a = net_.exchange(c.request);
    std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    // A refused path gets no answer at all.
    if (c.shown.rfind("DISCARD", 0) == 0) {
      EXPECT_EQ(a.text, "") << c.shown;
    }
    EXPECT_NE(out.find(c.shown), std::string::npos) << out;
    if (c.hidden) {
      EXPECT_EQ(out.find(c.hidden), std::string::npos) << out;
    }
  }
  qe::server_state().time_stamps = false;
}

TEST_F(Http, PathDecoding) {
  const struct {
    const char* request;
    std::optional<std::string> path;
  } cases[] = {
      {"GET /%41%20b HTTP/1.1", "/A b"},
      {"GET \t/x\tmore", "/x"},
      {"GET /x\r\n", "/x"},
      {"xyz GET /y", "/y"},
      {"GET /a/../b HTTP/1.1", std::nullopt},
      {"GET /%4a HTTP/1.1", std::nullopt},
      {"GET /50% HTTP/1.1", std::nullopt},
      {"GET /%25 HTTP/1.1", std::nullopt},  // decodes to "%"
      {"GET /qe.ini HTTP/1.1", std::nullopt},
      {"GET /my-password HTTP/1.1", std::nullopt},
      {"GET /%00 HTTP/1.1", std::nullopt},
      {"GET /a%10b HTTP/1.1", std::nullopt},
      {"POST / HTTP/1.1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(qe::httpd_parse_get(c.request), c.path) << c.request;
  EXPECT_TRUE(qe::httpd_parse_get("GET /" + std::string(1998, 'a')).has_value());
  EXPECT_FALSE(qe::httpd_parse_get("GET /" + std::string(1999, 'a')).has_value());
}

// Nothing outside the web directory and never the white list, whatever the path.
TEST_F(Http, BadPathsServeNothingOutside) {
  qe::test::write_file(install_.path("secret.txt"), std::string("SECRET-OUTSIDE"));
  std::filesystem::create_symlink(install_.path("secret.txt"), install_.web("link.txt"));
  std::filesystem::create_symlink(install_.path(""), install_.web("up"));
  std::filesystem::create_symlink(install_.web("WhiteList.txt"), install_.web("list.txt"));
  qe::test::write_file(install_.web(".hidden"), std::string("SECRET-HIDDEN"));
  std::filesystem::create_directory(install_.web(".dir"));
  qe::test::write_file(install_.web(".dir/x.txt"), std::string("SECRET-HIDDEN"));
  const char* paths[] = {
      "/../secret.txt", "/..%2fsecret.txt", "/.%2e/secret.txt", "/%2e%2e/secret.txt", "/..\\secret.txt",
      "//etc/passwd",   "/link.txt",        "/up/secret.txt",   "/up/WebVisu/WhiteList.txt",
      "/WhiteList.txt", "/list.txt",        "/.hidden",         "/.dir/x.txt",      "/%00",
      "/%2F..%2Fsecret.txt",
  };
  std::string long_path = "/" + std::string(1999, 'a');
  std::vector<std::string> all(std::begin(paths), std::end(paths));
  all.push_back(long_path);
  for (const std::string& p : all) {
    for (const char* ws : {"", "ws"}) {
      qe::web_state().requested_program = "DeDovu";  // a missing file gets a 404 ...
      Answer a = net_.exchange(*ws ? upgrade(p) : page_request(p));
      EXPECT_EQ(a.text.find("SECRET"), std::string::npos) << p;
      EXPECT_EQ(a.text.find("FixtureSecret"), std::string::npos) << p;
      EXPECT_EQ(a.text.find("root:"), std::string::npos) << p;
      qe::web_state().requested_program.reset();  // ... else the start page
      a = net_.exchange(*ws ? upgrade(p) : page_request(p));
      EXPECT_EQ(a.text.find("SECRET"), std::string::npos) << p;
      EXPECT_EQ(a.text.find("FixtureSecret"), std::string::npos) << p;
    }
  }
  // A link to a file inside the directory is served.
  std::filesystem::create_symlink(install_.web("Abc.css"), install_.web("same.css"));
  EXPECT_EQ(body_of(net_.exchange(page_request("/same.css")).text), "body { margin: 0; }\n");
}

TEST_F(Http, BadRequests) {
  const struct {
    const char* name;
    std::string request;
    int result;
  } cases[] = {
      {"nothing", "", -1},
      {"neither GET nor a key", "HEAD / HTTP/1.1\r\nHost: x\r\n\r\n", 0},
      {"10,001 bytes", "GET / HTTP/1.1\r\nX: " + std::string(10001 - 23, 'a') + "\r\n\r\n", 0},
      {"10,000 bytes", "GET / HTTP/1.1\r\nX: " + std::string(10000 - 23, 'a') + "\r\n\r\n", 1},
      {"a zero byte ends the request", std::string("HEAD / \0GET / HTTP/1.1\r\n\r\n", 26), 0},
      {"binary", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11), 0},
      {"empty key", "GET / HTTP/1.1\r\nSec-WebSocket-Key:\r\n\r\n", 2},
      {"key at the end", "Sec-WebSocket-Key:", 2},
      {"GET at the end", "GET ", 1},
      {"a path without a slash", "GET index.htm HTTP/1.1\r\n\r\n", 1},
  };
  for (const auto& c : cases) {
    Answer a = net_.exchange(c.request);
    EXPECT_EQ(a.result, c.result) << c.name;
    if (c.result == 0 || c.result == -1) {
      EXPECT_EQ(a.text, "") << c.name;
    }
  }
}

}  // namespace
