// The monitor's naming tables: event codes with their field masks, object
// types with their refinements, and key names.
#include <gtest/gtest.h>

#include <string>

#include "tools/QeEvents/event_names.h"

namespace {

std::string event_name(int value, int32_t button = 0, uint32_t* mask = nullptr) {
  Qe_event event{};
  event.button = button;
  char name[qe::kEventNameSize];
  uint32_t m = qe::event_code_name(event, 0, 0, value, name);
  if (mask) *mask = m;
  return name;
}

std::u16string key_name(int32_t key) {
  qe_wchar name[qe::kKeyNameSize];
  name[0] = u'?';
  qe::key_code_name(key, name);
  return name;
}

TEST(EventCodeName, CodesGiveNameAndMask) {
  struct Case {
    int code;
    int32_t button;
    const char* name;
    uint32_t mask;
  };
  const Case cases[] = {
      {-26, 0, "QE_KEY", 0x1},
      {-26, 0x8000FC, "QE_KEY", 0x401},
      {-26, 0x8000FD, "QE_KEY", 0x1},  // only the right button adds the pointer fields
      {-2, 0, "QE_CANCEL (QE_CANCEL_BOX)", 0x4},
      {-46, 0, "QE_FOCUS_CHANGED", 0x105},
      {-53, 0, "QE_FOCUS_CHANGE_REQUEST", 0x45},
      {-55, 0, "QE_WINDOW_CHANGES", 0x4004},
      {-59, 0, "QE_CAPTION_EVENT", 0x101},
      {-75, 0, "QE_FOCUS_WINDOW_CHANGED", 0x4001},
      {-78, 0, "QE_IME", 0x1FC},
      {-89, 0, "QE_ANIMATION_CHANGED", 0x5FD},
      {-93, 0, "QE_SCREEN_SAVER", 0x100},
      {-9, 0, "QE_MAXIMIZED", 0x0},
      {-100, 0, "QE_PRIVATE_ICON, QE_PUBLIC_ICON", 0x204},
      {-150, 0, "QE_PRIVATE_ICON, QE_PUBLIC_ICON", 0x204},
      {-200, 0, "QE_PRIVATE_ICON, QE_PUBLIC_ICON", 0x204},
      {-1, 0, "", 0x204},
      {-31, 0, "", 0x204},
      {-57, 0, "", 0x204},
      {-94, 0, "", 0x204},
      {-99, 0, "", 0x204},
      {-201, 0, "", 0x204},
      {-250, 0, "", 0x204},
      {-250, 0x8000FC, "", 0x604},
      {INT32_MIN, 0, "", 0x204},
  };
  for (const Case& c : cases) {
    uint32_t mask = 0;
    EXPECT_EQ(event_name(c.code, c.button, &mask), c.name) << c.code;
    EXPECT_EQ(mask, c.mask) << c.code;
  }
}

TEST(EventCodeName, ObjectOfNoResourceHasNoName) {
  Qe_event event{};
  char name[qe::kEventNameSize] = "stale";
  EXPECT_EQ(qe::event_code_name(event, -1, 0, 5, name), 0x204u);
  EXPECT_STREQ(name, "");
  event.button = 0x8000FC;
  EXPECT_EQ(qe::event_code_name(event, -1, 0, 5, name), 0x604u);
}

TEST(ObjectTypeName, TypesAndTheirRefinements) {
  struct Case {
    int type;
    uint32_t handle;
    int8_t event_mode;
    int32_t button;
    const char* name;
    uint32_t mask;
  };
  const Case cases[] = {
      {6, 0x80000, 1, 0, "(QE_L_BOX)", 0x3FE},
      {6, 0, -1, 0, "(QE_L_BOX)", 0x206},  // the byte 0xFF is -1, not above 0
      {6, 0x80000, 3, 0, "(QE_L_BOX)", 0x306},
      {6, 0x80000, -1, 0, "(QE_L_BOX)", 0x2FE},
      {6, 0, 0, 0x8000FD, "(QE_L_BOX)", 0x606},
      {21, 0, 0, 0, "(QE_G_BOX)", 0x306},
      {21, 0, 0, 0x8000FD, "(QE_G_BOX)", 0x706},
      {32, 0, 0, 0, "(QE_I_BOX)", 0x304},
      {32, 0x80000, 0, 0, "(QE_I_BOX)", 0x3FC},
      {1, 0, 0, 0, "(QE_TEXT)", 0x204},
      {3, 0, 0, 0, "(QE_ETEXT)", 0x104},
      {13, 0, 0, 0, "(QE_FIRSTOBJECT)", 0x204},
      {36, 0, 0, 0, "(QE_SPIN_CONTROL)", 0x106},
      {4, 0, 0, 0, "", 0x204},
      {37, 0, 0, 0, "", 0x204},
      {-1, 0, 0, 0, "", 0x204},
  };
  for (const Case& c : cases) {
    char name[qe::kEventNameSize] = "stale";
    EXPECT_EQ(qe::object_type_name(c.type, c.handle, c.event_mode, c.button, name), c.mask)
        << c.type << " mode " << int(c.event_mode);
    EXPECT_STREQ(name, c.name) << c.type;
  }
}

TEST(KeyCodeName, NamesCharactersAndNothing) {
  struct Case {
    int32_t key;
    std::u16string name;
  };
  const Case cases[] = {
      {0x46000C, u"QE_CTRL_SHIFT_F12"},
      {0x400001, u"QE_F1"},
      {0x420005, u"QE_CTRL_F5"},
      {0x410004, u"QE_ALTF4"},
      {0x410005, u""},
      {0x40000D, u""},
      {0x400000, u""},
      {0x8000FB | 0x40000, u"QE_TOUCH+QE_SHIFT"},
      {0x8000FE | 0x70000, u"QE_MOUSE_L+QE_CTRL+QE_SHIFT+QE_ALT"},
      {0x8000FC, u"QE_MOUSE_R"},
      {0x8000FD | 0x10000, u"QE_MOUSE_M+QE_ALT"},
      {0x6001D, u"QE_CTRL_SHIFT_BACKTAB"},
      {0x2007F, u"QE_CTRL_DELETE"},
      {0x40009, u"QE_SHIFT_TAB"},
      {0x1001D, u"QE_ALT_BACKTAB"},
      {0x10009, u"QE_ALT_TAB"},
      {0x1000D, u""},
      {0x840070, u"QE_ZENKOUHO"},
      {0x820070, u""},
      {0x800070, u"QE_HENKAN"},
      {0x84007B, u""},
      {0x800089, u"QE_PAGEUP"},
      {0x8600B3, u"QE_CTRL_SHIFT_PAGEDOWN"},
      {0x810001, u""},
      {0x8FFFFF, u"QE_CHANGES"},
      {-11, u"QE_WINDOW_LEFT"},
      {-16, u"QE_WINDOW_HSLIDER"},
      {-17, u""},
      {8, u"QE_BACKSPACE"},
      {13, u"QE_RETURN"},
      {127, u"QE_DELETE"},
      {1, u"QE_CTRL_A"},
      {26, u"QE_CTRL_Z"},
      {0x41, u"A"},
      {0xFFFF, u"\xFFFF"},
      {0x20AC, u"\u20AC"},
      {0x10041, u""},
      {0x20041, u""},
      {0, u""},
      {27, u""},
      {31, u""},
      {0x10000, u""},
      {INT32_MIN, u""},
      {INT32_MAX, u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(key_name(c.key), c.name) << std::hex << c.key;
}

}  // namespace
