// The set_ and handle_ functions of a C skeleton. The generated programs run
// on 64-bit Linux: variables whose address goes to the API are int32_t (or
// int) as the API declares them, never long.
#include "editors/resed/skeleton/skeleton_templates.h"

#include <cstdint>

#include "library/Sarvint9.h"
#include "library/objects/lists.h"

namespace qe::resed::skeleton {
namespace {

constexpr uint32_t kHandleSelectable = 0x1, kHandleEvents = 0x8, kHandleDragDrop = 0x80000;
constexpr uint32_t kAttrFixedList = 1u << 30;

std::string with_name(std::string_view format, std::string_view name) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      out += name;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

void head(std::string& text, std::string_view name) {
  text += with_name("long set_%s(\n", name);
  text += "long tree,\nlong name\n)\n{\n";
}

// The filling loop of a text list, commented out: the user writes it.
void text_list_filling(std::string& text, const TextStyle& style) {
  text += "\tfor(i=0;i<len;i++)\n\t{\n";
  text += with_name("\t\t*(list+i) = (TCHAR*)qe_alloc((%slen(...)+1)*sizeof(TCHAR));\n", style.family());
  text += with_name("\t\t%scpy(*(list+i),...);\n", style.family());
}

bool whole_number(const std::string& s) {
  size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return s.size() <= 11;
}

std::string value_or(const std::string& typed, const std::string& fallback) {
  return whole_number(typed) ? typed : fallback;
}

void key_filter(std::string& text, const TextStyle& style) {
  text += "\tint32_t key = 0;\n";
  text += "\tint32_t pos;\n";
  text += "\tint32_t insert;\n\n";
  if (style.comments)
    text += "\t/* qe_get_etext_event() only returns 1 when QE_CATCH_ALL_KEYS is set:\n"
            "\t   every key comes here first and is given back to the field */\n";
  text += "\tif(qe_get_etext_event(&key,&pos,&insert) == 1 && key != QE_RETURN)\n";
  text += "\t{\n";
  text += "\t\tif(key == QE_SHIFT_INSERT || key == QE_CTRL_V)\n";
  text += "\t\t{\n";
  text += "\t\t\tTCHAR *clipboard = 0;\n";
  text += "\t\t\tint32_t *keys = 0;\n";
  text += "\t\t\tlong len;\n";
  text += "\t\t\tlong i;\n\n";
  text += "\t\t\tlen = qe_clip_read(QE_CLIP_TEXT,(void**)&clipboard);\n";
  text += "\t\t\tif(len > 0)\n";
  text += "\t\t\t\tkeys = (int32_t*)qe_alloc(len*sizeof(int32_t));\n";
  text += "\t\t\tif(keys && clipboard)\n";
  text += "\t\t\t{\n";
  text += "\t\t\t\tfor(i=0;i<len;i++)\n";
  text += "\t\t\t\t\t*(keys+i) = (unsigned long)*(clipboard+i)&0x0000ffff;\n";
  text += "\t\t\t\tqe_unget_keys(tree,name,keys,len);\n";
  text += "\t\t\t}\n";
  text += "\t\t\tif(keys)\n\t\t\t\tqe_free(keys);\n";
  text += "\t\t\tif(clipboard)\n\t\t\t\tqe_free(clipboard);\n";
  text += "\t\t}\n";
  text += "\t\telse\n";
  text += "\t\t\tqe_unget_key(tree,name,key);\n";
  text += "\t\treturn;\n";
  text += "\t}\n";
}

}  // namespace

int list_kind(long tree, const Object& o) {
  if ((o.handle & (kHandleSelectable | kHandleEvents)) != (kHandleSelectable | kHandleEvents)) return kNoHandler;
  const bool drag_drop = (o.handle & kHandleDragDrop) != 0;
  switch (o.event_mode) {
    case 1:
      return drag_drop ? kDragDropHandler : kListHandler;
    case 2:
      return drag_drop ? kMultiDragDropHandler : kMultiListHandler;
    case 3: {
      int32_t first = 0, *tabs = nullptr;
      const int columns = qe_get_tabs(int(tree), o.name, &first, &tabs);
      if (tabs) qe_free(tabs);
      if (columns <= 1) return kEditorHandler;
      return drag_drop ? kDragDropHandler : kListHandler;
    }
    default:
      return kNoHandler;
  }
}

bool gbox_has_fixed_list(long tree, const Object& o) {
  return (o.attr & kAttrFixedList) != 0 || qe_get_length(int(tree), o.name) > 0;
}

void set_list_template(std::string& text, std::string_view name, const TextStyle& style) {
  if (style.comments) {
    text += with_name("/*\tThe subroutine set_%s() organises:\n\t- the text list\n", name);
    text += "\t- sets the list object\n\t- and gives the memory of the list free */\n";
  }
  head(text, name);
  text += "\tTCHAR **list = 0;\n";
  text += "\tlong len = 0;\n";
  text += "\tlong ret;\n";
  text += "/*\tlong i;\n\n";
  text += "\tlen = LENGTH_OF_YOUR_LIST;\n";
  text += "\tlist = (TCHAR**)qe_alloc(sizeof(TCHAR*)*len);\n";
  text_list_filling(text, style);
  text += "\t} */\n\n";
  text += "\tret = qe_set_list(tree,name,list,len,0,QE_DONT_CHANGE_CAPTION,-1);\n\n";
  if (style.comments) text += "/* Free memory of list */\n";
  text += "\tif(list)\n";
  text += "\t\tqe_free_list(list,len);\n";
  text += "\treturn ret;\n";
  text += "}\n\n";
}

void set_icon_list_template(std::string& text, std::string_view name, const TextStyle& style) {
  if (style.comments) {
    text += with_name(
        "/*\tThe subroutine set_%s() organises:\n\t- the text list with it's appropriate icons\n"
        "\t- an optional icon pool, if the necessary icons are not available in the current resource\n",
        name);
    text += "\t- sets the icon list object\n\t- and gives the memory of the lists free */\n";
  }
  head(text, name);
  text += "\tTCHAR **list = 0;\n";
  text += "\tint32_t *pool_ptr = 0;\n";
  text += "\tchar **icon_pool = 0;\n";
  text += "\tlong len = 0;\n";
  text += "\tlong icon_pool_cnt = 0;\n";
  text += "\tlong ret;\n";
  text += "/*\tlong i;\n\n";
  text += "\tlen = LENGTH_OF_YOUR_LIST;\n";
  text += "\ticon_pool_cnt = COUNT_OF_ADDITIONAL_ICONS;\n";
  text += "\tlist = (TCHAR**)qe_alloc(sizeof(TCHAR*)*len);\n";
  text += "\tpool_ptr = (int32_t*)qe_alloc(sizeof(int32_t)*len);\n";
  text += "\ticon_pool = (char**)qe_alloc(sizeof(char*)*icon_pool_cnt);\n";
  text_list_filling(text, style);
  text += "\t\t*(pool_ptr+i) = ...;\n\t}\n";
  text += "\tfor(i=0;i<icon_pool_cnt;i++)\n\t{\n";
  text += "\t\t*(icon_pool+i) = (char*)qe_alloc(766);\n";
  text += "\t\tqe_get_icon(...,...,*(icon_pool+i));\n";
  text += "\t} */\n\n";
  text += "\tret = qe_set_icon_list(tree,name,pool_ptr,list,len,icon_pool,icon_pool_cnt,"
          "QE_DONT_CHANGE_CAPTION,-1,-1);\n\n";
  if (style.comments) text += "/* Free memory of icon list */\n";
  text += "\tif(list)\n\t\tqe_free_list(list,len);\n";
  text += "\tif(icon_pool)\n\t\tqe_free_list(icon_pool,icon_pool_cnt);\n";
  text += "\tif(pool_ptr)\n\t\tqe_free(pool_ptr);\n";
  text += "\treturn ret;\n";
  text += "}\n\n";
}

void set_graphic_text(std::string& text, std::string_view name, const TextStyle& style,
                      const GraphicSettings& s, int work_width, int work_height) {
  static constexpr const char* kModes[] = {"QE_ANISOTROP", "QE_ISOTROP", "QE_FIXED_PIXEL_SIZE"};
  const std::string width = std::to_string(work_width), height = std::to_string(work_height);
  std::array<std::string, 8> v;
  for (size_t i = 0; i < 4; ++i) v[i] = value_or(s.view[i], i < 2 ? "0" : i == 2 ? width : height);
  for (size_t i = 4; i < 6; ++i) v[i] = value_or(s.view[i], "0");
  // The shown part defaults to the whole.
  v[6] = value_or(s.view[6], v[2]);
  v[7] = value_or(s.view[7], v[3]);

  if (style.comments) {
    text += with_name("/*\tThe subroutine set_%s() organises:\n\t- the vector graphic list\n", name);
    text += "\t- sets the graphic object\n\t- and gives the vector list free */\n";
  }
  head(text, name);
  text += "\tGraphic_element *g = 0;\n";
  text += "\tlong len = 0;\n";
  text += "\tlong ret;\n";
  text += "\tlong i;\n\n";
  text += "\tqe_set_g_view(tree,name,";
  text += kModes[s.view_mode >= 0 && s.view_mode <= 2 ? s.view_mode : 0];
  for (const std::string& value : v) text += "," + value;
  text += ");\n";
  if (s.tool) text += "\tqe_set_obj_tool(tree,name,QE_TOOL_RECT,QE_NO_TOOL,QE_NO_TOOL,-1,-1,-1,-1);\n";
  if (s.grid >= 1 && s.grid <= 3) {
    static constexpr const char* kGrids[] = {
        "QE_GRID_X_LINEAR|QE_GRID_Y_LINEAR,%s,QE_SOLID", "QE_GRID_X_LINEAR|QE_GRID_Y_LINEAR,%s,QE_DOT",
        "QE_GRID_X_LINEAR|QE_GRID_Y_LINEAR|QE_GRID_POINT,%s,QE_SOLID"};
    // A colour without a constant goes in as its number: an empty argument
    // would not compile.
    std::string colour = colour_constant(s.grid_colour);
    if (colour.empty()) colour = std::to_string(s.grid_colour);
    static constexpr const char* kGridDefaults[] = {"0", "0", "25", "25"};
    text += "\tqe_set_obj_grid(tree,name," + with_name(kGrids[s.grid - 1], colour);
    for (size_t i = 0; i < 4; ++i) text += "," + value_or(s.grid_values[i], kGridDefaults[i]);
    text += ");\n";
  }
  text += "/*\tlen = VECTOR_COUNT;\n";
  text += "\tg = (Graphic_element*)qe_alloc(sizeof(Graphic_element)*len);\n";
  text += "\tfor(i=0;i<len;i++)\n\t{\n";
  text += "\t\t(g+i)->fkt_nr = ...;\n";
  text += "\t\t(g+i)->p0 = ...;\n";
  text += "\t\t(g+i)->p1 = ...;\n";
  text += "\t} */\n";
  text += "\tret = qe_set_g_obj(tree,name,g,len);\n";
  text += "/* Free vector list */\n";
  text += "\tif(g)\n\t{\n";
  text += "\t\tfor(i=0;i<len;i++)\n\t\t{\n";
  text += "\t\t\tif((g+i)->fkt_nr == QE_GTEXT || (g+i)->fkt_nr == QE_GTEXTW || (g+i)->fkt_nr == QE_GBITMAP ||\n";
  text += "\t\t\t   (g+i)->fkt_nr == QE_GBITMAP_MEM || (g+i)->fkt_nr == QE_GNAME)\n";
  text += "\t\t\t\tqe_free((g+i)->p0);\n";
  text += "\t\t}\n";
  text += "\t\tqe_free(g);\n";
  text += "\t}\n\treturn ret;\n}\n\n";
}

void handle_list_template(std::string& text, int kind, const TextStyle& style, std::string_view name) {
  const bool multi = kind == kMultiListHandler || kind == kMultiDragDropHandler;
  const bool drag_drop = kind == kDragDropHandler || kind == kMultiDragDropHandler;
  if (!multi && !drag_drop && kind != kListHandler && kind != kEditorHandler) return;
  text += with_name("\nvoid handle_%s(\n", name);
  text += "long tree,\n";
  text += "long name\n)\n{\n";
  for (const char* v : {"pos", "double_click", "dest_id", "dest_rsc", "dest_tree", "dest_name", "dest_pos"})
    text += std::string("\tint32_t ") + v + ";\n";
  if (multi) text += "\tlong byte_cnt;\n\tunsigned char *marks;\n";
  text += "\n\tqe_get_list_event(tree,name,&pos,&double_click,\n\t\t\t&dest_id,&dest_rsc,&dest_tree,&dest_name,&dest_pos);\n";
  text += "\tif(double_click != -1)\t/* there was a double_click */\n";
  text += "\t{\n\t}\n";
  text += "\telse if(pos != -1)\n\t{\n";
  if (multi) {
    text += "\t\tbyte_cnt = (qe_get_length(tree,name)/8)+1;\n";
    text += "\t\tmarks = (unsigned char*)qe_alloc(byte_cnt);\n";
    text += "\t\tqe_get_lmarks(tree,name,marks,byte_cnt);\n";
  }
  if (drag_drop) {
    text += "\t/* Look for a drag and drop action */\n";
    text += "\t\tif(dest_tree != -1)\n";
    text += "\t\t{\n";
    text += "\t\t\tTCHAR task_name[100];\n\n";
    if (style.comments) text += "\t\t\t/* The line was dropped on tree dest_tree of task dest_id */\n";
    text += "\t\t\tqe_get_task_name(dest_id,task_name,100);\n";
    text += "\t\t\t/* ... */\n";
    text += "\t\t}\n";
  }
  if (multi) text += "\t\tqe_free(marks);\n";
  text += "\t}\n";
  text += "}\n\n";
}

void handle_graphic_template(std::string& text, const TextStyle& style, std::string_view name) {
  if (style.comments) text += with_name("/* The subroutine handle_%s() handles the events of a graphic object. */\n", name);
  text += with_name("void handle_%s(long tree,long name)\n", name);
  text += "{\n";
  text += "\tQe_event event;\n\n";
  text += "\tqe_get_event_info(&event);\n";
  text += "\tif(event.doubleclick == 1)\n\t{\n";
  if (style.comments) text += "\t\t/* A double click: its point is event.cursor_x1, event.cursor_y1 */\n";
  text += "\t\t/* ... */\n\t}\n";
  text += "\telse if(event.button == QE_MOUSE_L)\n\t{\n";
  text += "\t\tint x,y,width,height;\n\n";
  if (style.comments) text += "\t\t/* A rectangle marked with the left button: zoom into it */\n";
  text += "\t\tqe_get_zoom_area(tree,name,&x,&y,&width,&height);\n";
  text += "\t\tqe_set_g_view(tree,name,-1,-1,-1,-1,-1,x,y,width,height);\n";
  text += "\t}\n\telse if(event.button == QE_MOUSE_R)\n\t{\n";
  if (style.comments) text += "\t\t/* The right button: popup a menu at event.mouse_x, event.mouse_y */\n";
  text += "\t\t/* ... */\n\t}\n";
  text += "}\n\n";
}

void handle_input_template(std::string& text, const TextStyle& style, int type, const WindowCounts& counts,
                           std::string_view name) {
  const bool combo = type == 34;
  const bool filter = combo ? counts.combos_catching_keys > 0 : counts.inputs_catching_keys > 0;
  if (style.comments)
    text += with_name(combo ? "/* The subroutine handle_%s() handles the events of an input text field with memory. */\n"
                            : "/* The subroutine handle_%s() handles the events of an input text field. */\n",
                      name);
  text += with_name("void handle_%s(long tree,long name)\n", name);
  text += "{\n";
  text += "\tTCHAR *buf;\n";
  if (filter) key_filter(text, style);
  else if (combo) text += "\tQe_event event;\n\n\tqe_get_event_info(&event);\n\n";
  text += "\tbuf = (TCHAR*)qe_alloc(1000*sizeof(TCHAR));\n";
  text += "\tif(buf)\n";
  text += "\t{\n";
  text += "\t\tqe_get_text(tree,name,buf,-1);\n";
  if (combo) {
    text += filter ? "\t\tif(key == QE_RETURN)\n" : "\t\tif(event.button == QE_RETURN)\n";
    text += "\t\t{\n";
    text += "\t\t\tqe_combo_box_ctrl(tree,name,buf,QE_COMBO_BOX_INSERT,0);\n";
    text += with_name("\t\t\tqe_set_text(tree,name,%s\"\",-1);\n", style.prefix());
    text += "\t\t}\n";
  }
  text += "\t\t/* ... */\n";
  text += "\t\tqe_free(buf);\n";
  text += "\t}\n";
  text += "}\n\n";
}

}  // namespace qe::resed::skeleton
