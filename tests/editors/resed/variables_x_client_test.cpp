// QeResEd on an Xvfb of the test's own over a resource with a project: a
// double click on a variable line opens the variable dialog with the
// variable's values, and a maximum typed there and confirmed lands in the
// model and in the working copy.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

#include "editors/resed/variable_dialog.h"
#include "library/Sarvint9.h"
#include "tests/editors/resed/resed_on_x.h"
#include "tests/library/hmi/hmi_fixture.h"

using namespace std::chrono_literals;
namespace xt = qe::treeed::test;
namespace vf = qe::resed::variable_form;
using qe::resed::test::in_rsc;

namespace {

constexpr int kMainTree = 0, kViewPages = 9, kVariablesPage = 1;
constexpr int kVariablesSwitch = 437, kVariableList = 397;
constexpr int kOk = -3, kCancel = -2;
const std::string kEdited = "Plant.Tank.Level";

// The index of the node named `name` in the project file: its line in the
// designer's variable list, which shows one line per node.
int line_in_file(const std::string &path, const std::string &name) {
  qe::test::Project p(XML_ReadFileA(path.c_str()));
  int line = 0;
  for (int32_t e = 0; p && e < p->model_count; ++e)
    for (int32_t i = 0; i < p->models[e].node_count; ++i, ++line)
      if (p->models[e].nodes[i].name && name == p->models[e].nodes[i].name)
        return line;
  return -1;
}

// The maximum the project file gives the node, NaN when it has none.
double maximum_in_file(const std::string &path, const std::string &name) {
  qe::test::Project p(XML_ReadFileA(path.c_str()));
  for (int32_t e = 0; p && e < p->model_count; ++e)
    for (int32_t i = 0; i < p->models[e].node_count; ++i)
      if (p->models[e].nodes[i].name && name == p->models[e].nodes[i].name)
        return p->models[e].nodes[i].max.d;
  return std::nan("");
}

class VariablesOnX : public qe::resed::test::ResedOnXTest {
protected:
  // The compiled fixture resource as <dir>/app with the variables fixture as
  // its project beside it.
  std::string copy_project() {
    const std::string base = copy_fixture("app");
    EXPECT_TRUE(qe::test::write_file(
        base + ".xml", qe::test::read_file(qe::test::fixture(
                           "editors/resed/fixtures/Variables.xml"))));
    return base;
  }
  // The object holding the keyboard focus in the designer's window of
  // `tree`, -1 without that window.
  int focus_in(int tree) {
    qe_window_stack_rec w{};
    return window_of(tree, &w, false, 0s) ? w.word[10] : -1;
  }

  int selected_line(int rsc) {
    return in_rsc(rsc, [] { return qe_get_pos(kMainTree, kVariableList); });
  }
  static std::string field(int rsc, int object) {
    return in_rsc(rsc, [&] { return qe::resed::variable_field(object); });
  }
};

TEST_F(VariablesOnX, DoubleClickOpensTheDialogAndANewMaximumIsKept) {
  const std::string base = copy_project();
  const int target = line_in_file(base + ".xml", kEdited);
  ASSERT_GT(target, 0);
  start(base);
  qe_window_stack_rec main{};
  ASSERT_TRUE(window_of(kMainTree, &main)) << log();
  qe::Object box{};
  // The main window holds the list (a box of tree 0 would not).
  ASSERT_GE(
      in_rsc(main.word[9],
             [&] { return qe_get_obj_desc(kMainTree, kVariableList, &box); }),
      0)
      << log();

  ASSERT_TRUE(find_main_window(base));

  // The variables page, by its switch.
  const xt::Spot page = corner_of(main, kMainTree, kVariablesSwitch);
  ASSERT_GE(page.x, 0) << "switch " << kVariablesSwitch << " not found";
  click(kMainTree, kVariablesSwitch, page.x + 20, page.y + 8);
  ASSERT_TRUE(qe::test::poll_for([&] {
    return in_rsc(main.word[9], [] {
             return qe_get_pos(kMainTree, kViewPages);
           }) == kVariablesPage;
  })) << log();

  // The variable's line, its source and group opened with the space key
  // first: the list shows a source closed.
  const xt::Spot list = corner_of(main, kMainTree, kVariableList);
  ASSERT_GE(list.x, 0) << "list " << kVariableList << " not found";
  const int line_x = list.x + box.width / 2;
  // Single clicks from the list's head downwards, each apart from the one
  // before, until the list has selected `line`; its y, -1 when none did.
  // `from`: a y above the line, where the search starts.
  auto select = [&](int line, int from) {
    for (int y = from; y < list.y + box.height - 4; y += 5) {
      click(kMainTree, kVariableList, line_x, y);
      if (qe::test::poll_for(
              [&] { return selected_line(main.word[9]) == line; }, 2s))
        return y;
    }
    return -1;
  };
  int from = list.y + 4;
  for (const std::string &group :
       {std::string("Plant"), std::string("Plant.Tank")}) {
    const int at = line_in_file(base + ".xml", group);
    const int y = select(at, from);
    ASSERT_GE(y, 0) << "no line " << at << "\n" << log();
    from = y + 5;
    xt::xdotool({"key", "space"});
    apart();
  }
  const int line_y = select(target, from);
  ASSERT_GE(line_y, 0) << "no line " << target << "\n" << log();
  apart();

  // A double click: the dialog with the variable's values.
  qe_window_stack_rec dialog{};
  ASSERT_TRUE(click_until(kMainTree, kVariableList, line_x, line_y, 2, [&] {
    return window_of(qe::resed::kVariableTree, &dialog, false, 0s);
  })) << log();
  ASSERT_TRUE(qe::test::poll_for([&] {
    return field(dialog.word[9], vf::kName) == "Level";
  })) << field(dialog.word[9], vf::kName);
  EXPECT_EQ(field(dialog.word[9], vf::kMinimum), "0");
  EXPECT_EQ(field(dialog.word[9], vf::kMaximum), "10");

  // A new maximum typed over the old one, then OK.
  const xt::Spot maximum =
      corner_of(dialog, qe::resed::kVariableTree, vf::kMaximum);
  ASSERT_GE(maximum.x, 0) << "field " << vf::kMaximum << " not found";
  apart();
  ASSERT_TRUE(click_until(
      qe::resed::kVariableTree, vf::kMaximum, maximum.x + 6, maximum.y + 6, 1,
      [&] { return focus_in(qe::resed::kVariableTree) == vf::kMaximum; }));
  xt::xdotool({"key", "End", "BackSpace", "BackSpace", "BackSpace", "BackSpace",
               "type", "250"});
  const bool typed = qe::test::poll_for(
      [&] { return field(dialog.word[9], vf::kMaximum) == "250"; });
  ASSERT_TRUE(typed) << field(dialog.word[9], vf::kMaximum);
  const xt::Spot ok = corner_of(dialog, qe::resed::kVariableTree, kOk);
  ASSERT_GE(ok.x, 0) << "OK not found";
  ASSERT_TRUE(click_until(
      qe::resed::kVariableTree, kOk, ok.x + 10, ok.y + 8, 1,
      [&] { return window_of(qe::resed::kVariableTree, nullptr, true, 0s); }))
      << log();

  // The working copy holds it ...
  std::string own;
  for (char c : display_)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_')
      own += c;
  const std::string copy = dir_.file("user/USER/" + own + "/TMP/" +
                                     std::to_string(tool_) + "_app.xml");
  EXPECT_TRUE(qe::test::poll_for([&] {
    return maximum_in_file(copy, kEdited) == 250.0;
  })) << qe::test::slurp(copy);
  EXPECT_EQ(maximum_in_file(base + ".xml", kEdited), 10.0)
      << "the project itself waits for a save";

  // ... and so does the model: the dialog opened again shows it.
  apart();
  ASSERT_TRUE(click_until(kMainTree, kVariableList, line_x, line_y, 2, [&] {
    return window_of(qe::resed::kVariableTree, &dialog, false, 0s);
  })) << log();
  EXPECT_TRUE(qe::test::poll_for([&] {
    return field(dialog.word[9], vf::kMaximum) == "250";
  })) << field(dialog.word[9], vf::kMaximum);
  const xt::Spot cancel = corner_of(dialog, qe::resed::kVariableTree, kCancel);
  ASSERT_GE(cancel.x, 0) << "CANCEL not found";
  apart();
  ASSERT_TRUE(click_until(
      qe::resed::kVariableTree, kCancel, cancel.x + 10, cancel.y + 8, 1,
      [&] { return window_of(qe::resed::kVariableTree, nullptr, true, 0s); }))
      << log();
}

} // namespace
