/* Dialog boxes built from client-library objects at run time: a window with
 * an optional caption, symbol, text list, check box and up to three buttons.
 * Unlike the library's message box one can stay up while the program works
 * and have its text replaced. And whether the display is reached remotely. */
#ifndef QE_TOOLLINK_FRONTEND_DIALOG_BOX_H
#define QE_TOOLLINK_FRONTEND_DIALOG_BOX_H

#include <stdarg.h>
#include <stdint.h>

#include "events/events.h"

#define RPB_DBOX_COUNT 5
#define RPB_DBOX_MAGIC 0x815ABCDu
#define RPB_DBOX_TEXT_MAX 1023

typedef struct ST_RPBQEDIALOGBOX_HANDLE {
  int32_t aslBtType[3];
  int32_t slWinHeight;
  int32_t slWinWidth;
  int32_t slWinObj;
  int32_t slIconObj;
  int32_t aslButtonObj[3];
  int32_t slCheckBoxObj;
  int32_t slTxtObj;
  int32_t slWinId;
  uint32_t ulMagicNo;
} ST_RPBQEDIALOGBOX_HANDLE;

typedef enum EN_DBOX_SYMBOL {
  EN_DBOX_SYMBOL_NONE = 0,
  EN_DBOX_SYMBOL_ATTENTION,
  EN_DBOX_SYMBOL_QUESTION,
  EN_DBOX_SYMBOL_CONTINUE,
  EN_DBOX_SYMBOL_STOP,
  EN_DBOX_SYMBOL_OK,
  EN_DBOX_SYMBOL_CANCEL,
  EN_DBOX_SYMBOL_OPEN,
  EN_DBOX_SYMBOL_COPY,
  EN_DBOX_SYMBOL_SAVE,
  EN_DBOX_SYMBOL_SEARCH
} EN_DBOX_SYMBOL;

typedef enum EN_DBOX_BTN {
  EN_DBOX_BTN_NONE = 0,
  EN_DBOX_BTN_YES,
  EN_DBOX_BTN_NO,
  EN_DBOX_BTN_CANCEL,
  EN_DBOX_BTN_OK,
  EN_DBOX_BTN_CONTINUE
} EN_DBOX_BTN;

/* What RpbQeDialogBoxDecodeEvent gives for a button. */
#define RPB_DBOX_YES 1
#define RPB_DBOX_NO 2
#define RPB_DBOX_OK 3
#define RPB_DBOX_CANCEL 4
#define RPB_DBOX_CONTINUE 8
#define RPB_DBOX_CHECKED 0x10000
#define RPB_DBOX_UNCHECKED 0x20000

typedef enum RpbRemoteConnectionTyp {
  CONNECTION_TYP_UKNOWN = 0,
  CONNECTION_TYP_HOME,
  CONNECTION_TYP_NTOR_REMOTE_TCP,
  CONNECTION_TYP_NTOR_REMOTE_SERIAL,
  CONNECTION_TYP_WEB_REMOTE
} RpbRemoteConnectionTyp;

#ifdef __cplusplus
extern "C" {
#endif

/* The box's window id, or -1 (no free entry, or an object could not be made). */
int RpbQeDialogBoxDraw(const char* caption, const char* checkText, int checkState, const char* format,
                       EN_DBOX_SYMBOL symbol, EN_DBOX_BTN b1, EN_DBOX_BTN b2, EN_DBOX_BTN b3, ...);
int RpbQeDialogBoxDraw_va(const char* caption, const char* checkText, int checkState, const char* format,
                          EN_DBOX_SYMBOL symbol, EN_DBOX_BTN b1, EN_DBOX_BTN b2, EN_DBOX_BTN b3, va_list args);
int RpbQeDialogBoxSetText(int id, const char* format, ...);
/* Removes the box: the id, or -1. */
int RpbQeDialogBoxRedraw(int id);
/* 0 for an event not of the box; else a button code or the check-box state. */
int RpbQeDialogBoxDecodeEvent(int id, int event);
int RpbQeDialogBoxGetCheckboxState(int id);
/* Blocks until a button is pressed: its code | the check-box state, 0 when no box. */
int RpbQeDialogBox(const char* caption, const char* checkText, int checkState, const char* format,
                   EN_DBOX_SYMBOL symbol, EN_DBOX_BTN b1, EN_DBOX_BTN b2, EN_DBOX_BTN b3, ...);
int RpbQeEventDecodeSource(int event);

RpbRemoteConnectionTyp RpbQeGetConnectionType(void);
int RpbQeServerIsOnRemoteConnection(void);
void RpbQeSetDefaultRemoteHandling(int window);

#ifdef __cplusplus
}

namespace qe::frontend {
/* The entry of a drawn box (tests read its object numbers), or none. */
const ST_RPBQEDIALOGBOX_HANDLE* dialog_box_entry(int id);
/* Forgets the kept connection kind. */
void reset_connection_type();
}  // namespace qe::frontend
#endif

#endif
