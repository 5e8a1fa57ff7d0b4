// The set_ and handle_ functions of a C skeleton as text: the colour names,
// the defaults of a graphic box's view and grid, which blocks each handler
// kind gets, and that every function compiles as C.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editors/resed/skeleton/skeleton_templates.h"
#include "tests/support/fixtures.h"

namespace {

using namespace qe::resed::skeleton;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(SkeletonColours, NamesByNumber) {
  const struct {
    int colour;
    const char* name;
  } cases[] = {
      {0, "QE_BLACK"},         {2, "QE_GREEN_40"},       {7, "QE_GREY_50"},         {8, ""},
      {15, "QE_WHITE"},        {34, "QE_GREY_95"},       {35, ""},                  {36, "QE_RED_95"},
      {68, "QE_ORANGE_90"},    {69, "QE_SKYBLUE_20"},    {76, "QE_SKYBLUE_90"},     {77, ""},
      {80, ""},                {81, "QE_RED_50"},        {88, "QE_SKYBLUE_95"},     {89, "QE_SPRINGGREEN_20"},
      {97, "QE_SPRINGGREEN_95"}, {98, "QE_YELLOWGREEN_20"}, {106, "QE_YELLOWGREEN_95"}, {107, "QE_VIOLETRED_20"},
      {115, "QE_VIOLETRED_95"}, {116, "QE_VIOLETBLUE_20"}, {124, "QE_VIOLETBLUE_95"},  {125, ""},
      {-1, ""},                {255, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(colour_constant(c.colour), c.name) << c.colour;
}

TEST(SkeletonColours, PaletteInDisplayOrder) {
  const std::vector<int> want = {20, 5, 13, 26, 21, 6, 14, 27, 31, 30, 28, 29, 0, 7, 8, 15,
                                 16, 1, 9, 22, 17, 2, 10, 23, 18, 3, 11, 24, 19, 4, 12, 25};
  EXPECT_EQ(std::vector<int>(kGridPalette, kGridPalette + 32), want);
}

// ---- the graphic box's view and grid ----

std::string graphic(const GraphicSettings& s, int width = 640, int height = 480, bool comments = false) {
  std::string text;
  set_graphic_text(text, "CHART", TextStyle{comments, true}, s, width, height);
  return text;
}

TEST(SkeletonGraphic, ViewAndGridLines) {
  GraphicSettings typed;
  typed.view = {"10", "-5", "800", "", "", "", "", "90"};
  GraphicSettings junk;
  junk.view = {"1);system(\"x\"", "", "", "", "", "", "", ""};
  junk.grid = 1;
  junk.grid_values = {"a", "", "7", ""};
  const struct {
    const char* what;
    GraphicSettings s;
    int view_mode, grid, colour;
    std::string want;
  } cases[] = {
      {"defaults: whole work area, the shown part the whole", {}, 0, 0, 2,
       "\tqe_set_g_view(tree,name,QE_ANISOTROP,0,0,640,480,0,0,640,480);\n"},
      {"shown size from the whole's typed values", typed, 1, 0, 2,
       "\tqe_set_g_view(tree,name,QE_ISOTROP,10,-5,800,480,0,0,800,90);\n"},
      {"fixed pixel size", {}, 2, 0, 2, "\tqe_set_g_view(tree,name,QE_FIXED_PIXEL_SIZE,0,0,640,480,0,0,640,480);\n"},
      {"empty grid fields", {}, 0, 1, 2,
       "\tqe_set_obj_grid(tree,name,QE_GRID_X_LINEAR|QE_GRID_Y_LINEAR,QE_GREEN_40,QE_SOLID,0,0,25,25);\n"},
      {"dotted", {}, 0, 2, 89,
       "\tqe_set_obj_grid(tree,name,QE_GRID_X_LINEAR|QE_GRID_Y_LINEAR,QE_SPRINGGREEN_20,QE_DOT,0,0,25,25);\n"},
      {"points", {}, 0, 3, 0,
       "\tqe_set_obj_grid(tree,name,QE_GRID_X_LINEAR|QE_GRID_Y_LINEAR|QE_GRID_POINT,QE_BLACK,QE_SOLID,0,0,25,25);\n"},
      // A colour without a constant: its number keeps the call compilable.
      {"colour 8", {}, 0, 1, 8, "\tqe_set_obj_grid(tree,name,QE_GRID_X_LINEAR|QE_GRID_Y_LINEAR,8,QE_SOLID,0,0,25,25);\n"},
      {"typed text that is no number takes the default", junk, 0, 1, 2,
       "\tqe_set_g_view(tree,name,QE_ANISOTROP,0,0,640,480,0,0,640,480);\n"
       "\tqe_set_obj_grid(tree,name,QE_GRID_X_LINEAR|QE_GRID_Y_LINEAR,QE_GREEN_40,QE_SOLID,0,0,7,25);\n"},
  };
  for (auto c : cases) {
    c.s.view_mode = c.view_mode;
    c.s.grid = c.grid;
    c.s.grid_colour = c.colour;
    const std::string text = graphic(c.s);
    EXPECT_TRUE(has(text, c.want)) << c.what << "\n" << text;
    EXPECT_EQ(has(text, "qe_set_obj_grid"), c.grid != 0) << c.what;
    EXPECT_FALSE(has(text, "qe_set_obj_tool")) << c.what;
  }
}

TEST(SkeletonGraphic, ToolLineAndComments) {
  GraphicSettings s;
  s.tool = true;
  const std::string with = graphic(s, 100, 50, true), without = graphic({}, 100, 50, false);
  EXPECT_TRUE(has(with, "\tqe_set_obj_tool(tree,name,QE_TOOL_RECT,QE_NO_TOOL,QE_NO_TOOL,-1,-1,-1,-1);\n"));
  EXPECT_EQ(with.rfind("/*\tThe subroutine set_CHART() organises:\n\t- the vector graphic list\n", 0), 0u);
  EXPECT_EQ(without.rfind("long set_CHART(\nlong tree,\nlong name\n)\n{\n", 0), 0u) << without;
  // The free loop's comment is written without the comment switch too.
  EXPECT_TRUE(has(without, "\tret = qe_set_g_obj(tree,name,g,len);\n/* Free vector list */\n"));
  EXPECT_TRUE(has(without, "\treturn ret;\n}\n\n"));
}

// ---- handlers ----

TEST(SkeletonHandlers, ListKindsGetMarksAndDragAndDrop) {
  const struct {
    int kind;
    bool marks, drag_drop;
  } cases[] = {{kListHandler, false, false},     {kMultiListHandler, true, false},
               {kEditorHandler, false, false},   {kDragDropHandler, false, true},
               {kMultiDragDropHandler, true, true}};
  for (bool comments : {false, true}) {
    for (const auto& c : cases) {
      std::string text;
      handle_list_template(text, c.kind, TextStyle{comments, false}, "ITEMS");
      EXPECT_TRUE(has(text, "\nvoid handle_ITEMS(\nlong tree,\nlong name\n)\n{\n")) << c.kind;
      EXPECT_TRUE(has(text, "\n\tqe_get_list_event(tree,name,&pos,&double_click,\n\t\t\t&dest_id,&dest_rsc,"
                            "&dest_tree,&dest_name,&dest_pos);\n"));
      EXPECT_TRUE(has(text, "\telse if(pos != -1)\n\t{\n"));
      EXPECT_EQ(has(text, "\t\tqe_get_lmarks(tree,name,marks,byte_cnt);\n"), c.marks) << c.kind;
      EXPECT_EQ(has(text, "\t\tqe_free(marks);\n"), c.marks) << c.kind;
      EXPECT_EQ(has(text, "\t/* Look for a drag and drop action */\n\t\tif(dest_tree != -1)"), c.drag_drop) << c.kind;
      EXPECT_EQ(has(text, "\t\t\tqe_get_task_name(dest_id,task_name,100);\n"), c.drag_drop) << c.kind;
      EXPECT_TRUE(text.size() > 2 && text.compare(text.size() - 6, 6, "\t}\n}\n\n") == 0) << text;
    }
  }
  for (int kind : {kNoHandler, kTableHandler, kGraphicHandler}) {
    std::string text;
    handle_list_template(text, kind, TextStyle{true, true}, "ITEMS");
    EXPECT_EQ(text, "") << kind;
  }
}

TEST(SkeletonHandlers, InputKeyFilterFollowsTheWindowsCounts) {
  const struct {
    int type;
    WindowCounts counts;
    bool unicode, filter;
    const char* enter;  // the combo box's Return test, "" for an input text
  } cases[] = {
      {3, {0, 0}, false, false, ""},
      {3, {1, 0}, false, true, ""},
      {3, {0, 1}, true, false, ""},  // a combo box catching keys is no reason for a text's filter
      {34, {0, 0}, true, false, "\t\tif(event.button == QE_RETURN)\n"},
      {34, {1, 0}, false, false, "\t\tif(event.button == QE_RETURN)\n"},
      {34, {0, 2}, true, true, "\t\tif(key == QE_RETURN)\n"},
  };
  for (const auto& c : cases) {
    std::string text;
    handle_input_template(text, TextStyle{true, c.unicode}, c.type, c.counts, "FIELD");
    const std::string what = std::to_string(c.type) + " " + std::to_string(c.counts.inputs_catching_keys) + "/" +
                             std::to_string(c.counts.combos_catching_keys);
    EXPECT_EQ(has(text, "\tif(qe_get_etext_event(&key,&pos,&insert) == 1 && key != QE_RETURN)\n"), c.filter) << what;
    EXPECT_EQ(has(text, "\t\tif(key == QE_SHIFT_INSERT || key == QE_CTRL_V)\n"), c.filter) << what;
    EXPECT_EQ(has(text, "\t\t\tqe_unget_key(tree,name,key);\n"), c.filter) << what;
    EXPECT_EQ(has(text, "QE_CATCH_ALL_KEYS"), c.filter) << what;
    EXPECT_EQ(has(text, "\tQe_event event;\n\n\tqe_get_event_info(&event);\n\n"), c.type == 34 && !c.filter) << what;
    EXPECT_EQ(has(text, "qe_combo_box_ctrl(tree,name,buf,QE_COMBO_BOX_INSERT,0);"), c.type == 34) << what;
    if (c.type == 34) {
      EXPECT_TRUE(has(text, c.enter)) << what;
      EXPECT_TRUE(has(text, c.unicode ? "qe_set_text(tree,name,u\"\",-1);" : "qe_set_text(tree,name,\"\",-1);"));
    }
    const std::string comment = c.type == 34 ? "/* The subroutine handle_FIELD() handles the events of an input "
                                               "text field with memory. */\n"
                                             : "/* The subroutine handle_FIELD() handles the events of an input "
                                               "text field. */\n";
    EXPECT_EQ(text.rfind(comment + "void handle_FIELD(long tree,long name)\n{\n\tTCHAR *buf;\n", 0), 0u) << text;
  }
}

TEST(SkeletonHandlers, CommentLinesOnlyWithTheSwitch) {
  for (bool comments : {false, true}) {
    std::string text;
    const TextStyle style{comments, false};
    set_list_template(text, "L1", style);
    set_icon_list_template(text, "I1", style);
    handle_graphic_template(text, style, "G1");
    handle_input_template(text, style, 3, WindowCounts{1, 1}, "E1");
    EXPECT_EQ(has(text, "/*\tThe subroutine set_L1() organises:\n\t- the text list\n"), comments);
    EXPECT_EQ(has(text, "/* Free memory of list */\n"), comments);
    EXPECT_EQ(has(text, "/* Free memory of icon list */\n"), comments);
    EXPECT_EQ(has(text, "event.cursor_x1"), comments);
    EXPECT_EQ(has(text, "/* The subroutine handle_E1()"), comments);
    // The filling blocks are code to complete, not comments: always there.
    EXPECT_TRUE(has(text, "/*\tlong i;\n\n\tlen = LENGTH_OF_YOUR_LIST;\n"));
    EXPECT_TRUE(has(text, "\t\tstrcpy(*(list+i),...);\n"));
    EXPECT_TRUE(has(text, "\tret = qe_set_list(tree,name,list,len,0,QE_DONT_CHANGE_CAPTION,-1);\n\n"));
    EXPECT_TRUE(has(text, "\tret = qe_set_icon_list(tree,name,pool_ptr,list,len,icon_pool,icon_pool_cnt,"
                          "QE_DONT_CHANGE_CAPTION,-1,-1);\n\n"));
  }
}

// ---- the text compiles ----

// What the public header does not declare yet: the list, choice and graphic
// calls, TCHAR, the calls without A/W ending (a text list passes as the
// const list the call takes) and the templates' constants (values here only
// for the compiler).
// The public header declares every name the functions use; UNICODE picks
// the 16-bit calls. The Graphic_element list goes to qe_set_g_obj, which takes
// vector elements: the cast keeps -Werror to the rest.
std::string prelude(bool unicode) {
  return std::string(unicode ? "#define UNICODE\n" : "") +
         "#include \"library/Sarvint9.h\"\n"
         "#define qe_set_g_obj(t, o, g, n) qe_set_g_obj(t, o, (const vector_element*)(const void*)(g), n)\n";
}

TEST(SkeletonCompiles, EveryFunctionAsC) {
  qe::test::TempDir dir;
  for (bool unicode : {false, true}) {
    for (bool comments : {false, true}) {
      const TextStyle style{comments, unicode};
      std::string text = prelude(unicode);
      set_list_template(text, "LIST", style);
      set_icon_list_template(text, "ICONS", style);
      GraphicSettings s;
      s.tool = true;
      s.grid = 3;
      set_graphic_text(text, "CHART", style, s, 320, 200);
      s.grid_colour = 8;
      s.grid = 2;
      set_graphic_text(text, "CHART2", style, s, 320, 200);
      for (int kind : {1, 2, 3, 5, 6}) handle_list_template(text, kind, style, "LIST" + std::to_string(kind));
      handle_graphic_template(text, style, "CHART");
      handle_input_template(text, style, 3, WindowCounts{0, 0}, "TEXT0");
      handle_input_template(text, style, 3, WindowCounts{1, 0}, "TEXT1");
      handle_input_template(text, style, 34, WindowCounts{0, 0}, "COMBO0");
      handle_input_template(text, style, 34, WindowCounts{0, 1}, "COMBO1");
      const std::string file = dir.file(std::string("skeleton_") + (unicode ? "w" : "a") + (comments ? "c" : "") + ".c");
      ASSERT_TRUE(qe::test::write_file(file, text));
      const std::string root = std::string(QE_TEST_SOURCE_DIR) + "/..";
      const std::string command = "cc -x c -std=c11 -Wall -Werror -fsyntax-only -I'" + root + "' -I'" + root +
                                  "/library' '" + file + "' > '" + file + ".log' 2>&1";
      EXPECT_EQ(std::system(command.c_str()), 0)
          << file << "\n" << qe::test::read_lines(file + ".log").size() << " lines:\n"
          << [&] {
               std::string all;
               for (const std::string& l : qe::test::read_lines(file + ".log")) all += l + "\n";
               return all;
             }();
    }
  }
}

}  // namespace
