#include "library/connection/error_report.h"

#include <gtest/gtest.h>

#include <string>

#include "library/core/heap.h"

namespace {

using qe::ErrorContext;

qe_error_record record_of(int32_t command, int32_t error, std::initializer_list<int32_t> args, int32_t os_error = 0,
                          const char* os_text = "") {
  qe_error_record r{};
  r.command = command;
  r.error = error;
  r.count = static_cast<int32_t>(args.size());
  int k = 0;
  for (int32_t a : args) r.args[k++] = a;
  r.os_error = os_error;
  std::snprintf(r.os_text, sizeof r.os_text, "%s", os_text);
  return r;
}

ErrorContext context(int width = 1024) {
  ErrorContext c;
  c.screen_width = width;
  c.display = "lab";
  c.task = "demo";
  c.pid = 4711;
  c.resource = 3;
  return c;
}

std::string dialog(const qe_error_record& r, const ErrorContext& c = context(), int text_index = -1,
                   const qe_wchar* quoted = nullptr) {
  return qe::plain_text(qe::error_dialog_text(c, &r, nullptr, text_index, quoted, nullptr, nullptr));
}

struct LineCase {
  const char* what;
  int32_t command;
  int32_t error;
  std::initializer_list<int32_t> args;
  const char* expected;
};

TEST(ErrorDialog, LinesOfTheText) {
  const LineCase cases[] = {
      {"error text and source position", 62, (15 << 24) | (1234 << 8) | 6, {0, 0}, "Error: object not found\nFile: resource+1234"},
      {"module above 44 names the server log", 62, (45 << 24) | (0x12 << 8) | 1, {0, 0}, "Server log: 0x2d001201"},
      {"letter W is spelt out", 62, (1 << 24) | (7 << 8) | 1, {0, 0}, "Error: wrong address\nFile: main+7"},
      {"the longest text", 62, (1 << 24) | 35, {0, 0}, "Error: can't get icon, please use qe_get_image\n"},
      {"call with its arguments", 62, (1 << 24) | 1, {5, -3}, "Function: qe_get_screen_size(5,-3)\n"},
      {"command without a name", 0, (1 << 24) | 1, {1}, "Function: unknown function (0)\n"},
      {"command out of range", 300, (1 << 24) | 1, {1}, "Function: unknown function (300)\n"},
      {"wide screen header", 62, 6, {}, "Sarvint9 API error message\n\nDisplay: lab\nTask: demo\nTask-ID: 4711\nResource: no\nResource-ID: 3\n"},
  };
  for (const auto& c : cases) {
    std::string text = dialog(record_of(c.command, c.error, c.args));
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.what << "\n" << text;
  }
}

TEST(ErrorDialog, NarrowScreenPutsIdsInFront) {
  std::string text = dialog(record_of(62, 6, {}), context(480));
  EXPECT_EQ(text.find("Display:"), std::string::npos);
  EXPECT_NE(text.find("Task: 4711, demo\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Resource: 3, no\n"), std::string::npos) << text;
}

TEST(ErrorDialog, ErrorNumberAbove47EndsAfterTheFunction) {
  std::string text = dialog(record_of(62, (1 << 24) | 48, {1, 2}));
  EXPECT_NE(text.find("Function: qe_get_screen_size(1,2)\n"), std::string::npos);
  EXPECT_EQ(text.find("Error:"), std::string::npos);
  EXPECT_EQ(text.find("File:"), std::string::npos);
}

TEST(ErrorDialog, OperatingSystemErrorLine) {
  std::string text = dialog(record_of(62, (2 << 24) | (9 << 8) | 30, {}, 13, "Permission denied"));
  EXPECT_NE(text.find("File: alloc+9\nOS errno: 13, Permission denied"), std::string::npos) << text;
}

TEST(ErrorDialog, QuotedTextArgumentAndHexLetters) {
  // set_text (52): argument 2 is the text.
  std::u16string quoted = qe::quote_text(u"Hello");
  std::string text = dialog(record_of(52, (16 << 24) | 6, {7, 9, 0x10001000}), context(), 2, quoted.c_str());
  EXPECT_NE(text.find("Function: qe_set_text(7,9,\"Hello\")\n"), std::string::npos) << text;
}

TEST(ErrorDialog, LongTextIsCutAfter49Characters) {
  std::u16string eighty(80, u'x');
  std::u16string q = qe::quote_text(eighty);
  EXPECT_EQ(q, u"\"" + std::u16string(49, u'x') + u"...\"");
  EXPECT_EQ(qe::quote_text(std::u16string(48, u'y')), u"\"" + std::u16string(48, u'y') + u"\"");
}

TEST(ErrorDialog, TextArgumentsOfTheCommands) {
  struct {
    int32_t command;
    int index;
    bool narrow;
  } table[] = {{30, 0, false}, {31, 0, true}, {43, 0, true}, {61, 0, false}, {94, 0, false},
               {168, 0, true}, {169, 0, true}, {36, 2, true}, {52, 2, false}, {141, 2, false},
               {155, 2, false}, {191, 2, false}, {211, 4, true}, {62, -1, false}};
  for (auto& t : table) {
    qe::TextArgument a = qe::text_argument_of(t.command);
    EXPECT_EQ(a.index, t.index) << t.command;
    if (a.index >= 0) {
      EXPECT_EQ(a.narrow, t.narrow) << t.command;
    }
  }
}

TEST(ErrorDialog, ModuleNames) {
  EXPECT_STREQ(qe::error_module_name(0), "");
  EXPECT_STREQ(qe::error_module_name(1), "main");
  EXPECT_STREQ(qe::error_module_name(15), "resource");
  EXPECT_STREQ(qe::error_module_name(44), "write_to");
  EXPECT_STREQ(qe::error_module_name(45), "");
}

TEST(ErrorDialog, TextBlockComesFromTheCheckedHeap) {
  qe_error_record r = record_of(62, (15 << 24) | (1234 << 8) | 6, {0, 0});
  qe_wchar* block = api_error_text(&r, nullptr, -1, nullptr, u"qe_demo()\n", nullptr);
  ASSERT_NE(block, nullptr);
  std::string text = qe::plain_text(block);
  EXPECT_NE(text.find("Function: qe_demo()\n"), std::string::npos) << text;
  EXPECT_EQ(qe_free(block), 0);
}

int g_calls = 0;
int count_call(qe_error_record*) { return ++g_calls; }

TEST(ErrorAction, ReturnsThePreviousModeAndMinusOneOnlyReads) {
  int before = qe_error_action(-1, nullptr);
  EXPECT_EQ(qe_error_action(QE_ERROR_NOTE, nullptr), before);
  EXPECT_EQ(qe_error_action(-1, nullptr), QE_ERROR_NOTE);
  EXPECT_EQ(qe_error_action(QE_ERROR_CALLBACK, count_call), QE_ERROR_NOTE);
  EXPECT_EQ(qe_error_action(before, nullptr), QE_ERROR_CALLBACK);
}

}  // namespace
