#include "server/web/start_page.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "server/objects/language_tables.h"
#include "server/web/web_state.h"
#include "tests/server/web/web_support.h"

namespace {

using qe::test::WebInstallation;

// The fixture's index.htm as it is served: markers filled in, texts English.
std::string expected_page(const std::string& no_perm, const std::string& full_screen, const std::string& props,
                          const std::string& block) {
  return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=1024, user-scalable=no\">\n<title>Sarvint9</title>\n<script>\n"
         "var EnableDoExitNoPerm = " + no_perm + ";\n"
         "var EnableFullscreen = " + full_screen + ";\n"
         "var StartScreenProp = new Array(" + props + "\n"
         "var TxtToManyUsers = \"To many users\";\nvar TxtLogin = \"Login\";\nvar TxtTryAgain = \"Try again\";\n"
         "var TxtActionNotPermitted = \"Action not permitted\";\nvar TxtWrongUser = \"Wrong user name\";\n"
         "var TxtWrongPassword = \"Wrong password\";\nvar TxtSessionDenied = \"Session denied\";\n"
         "var TxtSessionClosed = \"Session closed\";\n</script>\n</head>\n<body>\n<form id=\"StartForm\">\n"
         "<input type=\"hidden\" name=\"cmd\" value = \"\">\n<p id=\"LoginErrorMessage\"></p>\n" + block +
         "<p><button type=\"submit\">Start</button></p>\n</form>\n</body>\n</html>\n";
}

std::string full_screen_table(const std::string& hide) {
  return "\t\t<table " + hide + "id=\"RunFullScreenOption\">\n"
         "\t\t\t<tr><td>Run full screen?</td>\n"
         "\t\t\t<td><input type=\"radio\" name=\"Fullscreen\" id=\"FullScreen1\" value=\"1\" checked>"
         "<label for=\"FullScreen1\">yes</label></td>\n"
         "\t\t\t<td><input type=\"radio\" name=\"Fullscreen\" id=\"FullScreen0\" value=\"0\">"
         "<label for=\"FullScreen0\">no</label></td></tr>\n"
         "\t\t</table>\n";
}

std::string selector(const std::string& options) {
  return "\t\t<p id=\"SelectEntry\">\n"
         "\t\t\t<select class=\"TextInput\" id=\"CommandSelector\" name=\"CommandSelector\" "
         "onchange=\"DoSelectSettings(this);\" type=\"select-one\">\n"
         "\t\t\t\t<option value=\"\" selected disabled>Please select ...</option>\n" + options +
         "\t\t\t</select>\n\t\t</p>\n";
}

std::string host() {
  char name[256] = "";
  gethostname(name, sizeof name - 1);
  return name;
}

class StartPage : public testing::Test {
 protected:
  std::string page_for(const std::string& white_list) {
    install_.white_list(white_list);
    std::string page = qe::test::text_of(install_.web("index.htm"));
    size_t n = qe::httpd_send_page(page, "en");
    EXPECT_EQ(n, page.size());
    return page;
  }
  WebInstallation install_;
};

TEST_F(StartPage, FilledInFromTheWhiteList) {
  const std::string hidden = "style=\"display:none\" ";
  const struct {
    const char* name;
    const char* white_list;
    std::string page;
    int32_t entries;
  } cases[] = {
      {"mirror and two programs, one without a menu entry",
       "Synchronous display: yes\nDisplays: 2\nAsynchronous display: yes\nProgram: DeDovu\nProgram: DeZuvu\nMenu: no\n",
       expected_page("0", "1", "8200,8200,);",
                     selector("\t\t\t\t<option value=\"0\">Attach local display</option>\n"
                              "\t\t\t\t<option value=\"DeDovu\">Run DeDovu</option>\n") +
                         full_screen_table(hidden)),
       1},
      {"one program only", "Asynchronous display: yes\nProgram: DeDovu\nFullscreen: no\n",
       expected_page("0", "0", "8192,);", "\t\t<h1 id=\"TaskEntry\" align=\"center\">\"DeDovu\"</h1>\n"), 1},
      {"full screen", "Asynchronous display: yes\nProgram: DeDovu\nFullscreen: yes\n",
       expected_page("0", "1", "8200,);",
                     "\t\t<h1 id=\"TaskEntry\" align=\"center\">\"DeDovu\"</h1>\n" + full_screen_table("")),
       1},
      {"a user name", "Asynchronous display: yes\nProgram: DeDovu\nUser: operator\nFullscreen: no\n",
       expected_page("0", "0", "8194,);",
                     "\t\t<h1 id=\"TaskEntry\" align=\"center\">\"DeDovu\"</h1>\n"
                     "\t\t<p id=\"UsernameEntry\">Username:<br>"
                     "<input type=\"text\" name=\"Username\" autocomplete=\"off\"></p>\n"),
       1},
      {"mirror only", "Synchronous display: yes\n",
       expected_page("0", "1", "8200,);", "\t\t<h1 align=\"center\">" + host() + "</h1>\n" + full_screen_table("")), 0},
      {"a program and the command line",
       "Asynchronous display: yes\nProgram: DeDovu\nProgram: any\nPassword: p\n",
       expected_page("0", "1", "8200,8205,);",
                     selector("\t\t\t\t<option value=\"DeDovu\">Run DeDovu</option>\n"
                              "\t\t\t\t<option value=\"1\">Command line</option>\n") +
                         "\t\t<p " + hidden + "id=\"CommandLineEntry\">Command line:<br>"
                         "<input type=\"text\" name=\"CommandString\"></p>\n"
                         "\t\t<p " + hidden + "id=\"PasswordEntry\">Password:<br>"
                         "<input type=\"password\" name=\"Password\" autocomplete=\"off\"></p>\n" +
                         full_screen_table(hidden)),
       2},
      {"no applicable section", "Synchronous display: no\n", expected_page("1", "0", "0);", ""), 0},
  };
  for (const auto& c : cases) {
    qe::web_state() = qe::WebState{};
    EXPECT_EQ(page_for(c.white_list), c.page) << c.name;
    EXPECT_EQ(qe::web_state().start_page_entries, c.entries) << c.name;
  }
}

TEST_F(StartPage, WithoutAWhiteListNothingIsOffered) {
  std::filesystem::remove(install_.web("WhiteList.txt"));
  std::string page = qe::test::text_of(install_.web("index.htm"));
  qe::httpd_send_page(page, "en");
  EXPECT_EQ(page, expected_page("1", "0", "0);", ""));
}

TEST_F(StartPage, TextsAreEscaped) {
  char16_t* english = qe::language_table(qe::load_language_table("en"));
  qe::put_language_text(english, qe::kTextLogin, u"Say \"hi\"</script>\\");
  qe::put_language_text(english, qe::kTextStartTask, u"Start & run");
  qe::put_language_text(english, qe::kTextSessionClosed, u"\u00e9\U0001F600");
  std::string page = page_for("Asynchronous display: yes\nProgram: <b>x\nProgram: DeDovu\n");
  EXPECT_NE(page.find("\t\t\t\t<option value=\"&lt;b&gt;x\">Start &amp; run &lt;b&gt;x</option>\n"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_NE(page.find("\nvar TxtLogin = \"Say \\\"hi\\\"\\x3C/script>\\\\\";\n"), std::string::npos);
  EXPECT_NE(page.find("\nvar TxtSessionClosed = \"\xc3\xa9\xf0\x9f\x98\x80\";\n"), std::string::npos);

  // The requested program goes into the value of the cmd field, escaped.
  qe::web_state().requested_program = "\"><script>";
  page = page_for("Synchronous display: yes\n");
  EXPECT_NE(page.find("name=\"cmd\" value = \"&quot;&gt;&lt;script&gt;\">"), std::string::npos);
}

TEST_F(StartPage, ViewportAndLineEnds) {
  install_.white_list("Synchronous display: no\n");
  const std::pair<std::string, std::string> cases[] = {
      {"<meta name=\"viewport\" content=\"width=xxxx\">", "<meta name=\"viewport\" content=\"width=1024\">"},
      {"<meta name=\"viewport\" content=\"height=xxxx\">", "<meta name=\"viewport\" content=\"height=768 \">"},
      {"<meta name=\"viewport\" content=\"height= 10, width=xxxx\">",
       "<meta name=\"viewport\" content=\"height= 10, width=1024\">"},
      {"xxxx <meta name=\"viewport\">", "xxxx <meta name=\"viewport\">"},
      {"a\r\nb\rc\n\r\r\n", "a\nb\nc\n\n\n"},
      {"EnableDoExitNoPerm", "EnableDoExitNoPerm"},  // too short to set
      {"", ""},
  };
  for (auto [in, out] : cases) {
    std::string page = in;
    EXPECT_EQ(qe::httpd_send_page(page, "en"), out.size()) << in;
    EXPECT_EQ(page, out) << in;
  }
}

// A long white list: every program an option, the block as long as it needs.
TEST_F(StartPage, ThousandPrograms) {
  std::string list = "Asynchronous display: yes\n";
  for (int i = 0; i < 1000; ++i) list += "Program: P" + std::to_string(i) + "\n";
  for (int i = 0; i < 100000; ++i) list += "# comment " + std::to_string(i) + "\n";
  std::string page = page_for(list);
  EXPECT_NE(page.find("<option value=\"P0\">Run P0</option>"), std::string::npos);
  EXPECT_NE(page.find("<option value=\"P999\">Run P999</option>"), std::string::npos);
  EXPECT_EQ(qe::web_state().start_page_entries, 1000);
}

}  // namespace
