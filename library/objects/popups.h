/* Menus a program builds itself: popup menus of free entries, the recent-files
   sub-menu kept in "<user directory>/<program>.pth", and indented text lines
   turned into the tree codes of list objects. */
#ifndef QE_POPUPS_H
#define QE_POPUPS_H

#include <stdint.h>

#include "qe_export.h"
#include "qe_types.h"
#include "library/events/events.h"

/* Entry states besides 0 disabled, 1 selectable and 3 checked. */
#define QE_MENU_BOLD 0x2000000
#define QE_MENU_SEPARATOR 0x1000000

/* First code unit of a text given to the variable-argument popups. */
#define QE_POPUP_ENTRY_DISABLED 1
#define QE_POPUP_ENTRY_CHECKED 2
#define QE_POPUP_ENTRY_BOLD 3

/* Mode bit: the entry texts are 8-bit. */
#define QE_POPUP_8BIT 0x40000000

/* The caller's entry. Its two pointers grow on 64-bit; the request carries
   each entry as seven 32-bit words with the texts' addresses in the server's
   view. */
typedef struct popup_entry {
  const void* text; /* NULL: a separator */
  int32_t symbol;
  const void* help; /* NULL: none */
  int32_t state;
  int32_t number; /* what choosing the entry answers */
  int32_t extra1;
  int32_t extra2;
} popup_entry;

/* Recent-files flags. */
#define QE_MENU_MEMORY_INIT 0x1
#define QE_MENU_MEMORY_DEINIT 0x2
#define QE_MENU_MEMORY_ADD 0x4
#define QE_MENU_MEMORY_GET 0x8
#define QE_MENU_MEMORY_DONT_SAVE 0x10
/* The event code a recent-files entry hands on. */
#define QE_MENU_MEMORY_MESSAGE (-74)

QE_BEGIN_DECLS

/* The chosen entry's number, or -1. */
QE_API int qe_popup_menuW(popup_entry* entries, int count, int x, int y, int mode);
QE_API int qe_popup_menuA(popup_entry* entries, int count, int x, int y, int mode);
/* Entries from text pointers (prefix codes above, NULL a separator); -1 for
   count < 1. */
QE_API int _qe_popup(int count, int x, int y, int mode, const void* const* texts);
QE_API int qe_popupW(int count, int x, int y, int mode, ...);
QE_API int qe_popupA(int count, int x, int y, int mode, ...);

/* The recent-files menu; GET copies the chosen path into text (room for 1024
   units) and returns its length. */
QE_API int qe_menu_memory_objW(int flags, qe_wchar* text, int rsc, int tree, int menu_obj);
QE_API int qe_menu_memory_objA(int flags, char* text, int rsc, int tree, int menu_obj);

/* Leading blanks become tree codes 16..23, in place; count, 0 for count <= 0,
   -1 for NULL lines. */
QE_API int qe_make_tree_structW(qe_wchar** lines, int count);
QE_API int qe_make_tree_structA(char** lines, int count);
/* Branches to entries with sub-entries: 18 -> 19, 21 -> 22. */
QE_API void qe_make_tree_struct_plusW(qe_wchar** lines, int count);
QE_API void qe_make_tree_struct_plusA(char** lines, int count);

QE_END_DECLS

#endif
