/* The front end's utilities: environment and arguments, list and text helpers
 * on the client library, edit-field character sets, file selection, wildcard
 * matching and the task icon. */
#ifndef QE_TOOLLINK_FRONTEND_WINUTILS_H
#define QE_TOOLLINK_FRONTEND_WINUTILS_H

#include <stdint.h>

#define WIN_PATH_MAX 259
#define WIN_ENV_PATH_MAX 2047
/* The icon file of the task, below the installation's ICON folder. */
#define WIN_TASK_ICON "WinOvtQeConfig.ico"

#ifdef __cplusplus
extern "C" {
#endif

/* Makes the program's directory current, puts <install>/BIN32 in front of
 * PATH and sets SARVINT9 to <install>; ends the process with 1 when the
 * program's path is not found. */
void WinSetEnvironmentVariables(void);
/* The installation this program belongs to ("" before the call above). */
const char* WinGetInstallDir(void);
int WinGetNumArgs(const char* text);
/* Cuts `text` in place at every run of blanks; argv needs WinGetNumArgs + 1 entries. */
void WinSplitArgs(char** argv, char* text);

/* `mask` (may be NULL): entry n - from is inserted only when non-zero. */
void ListeVonBis(int window, int list, int from, int to, const char* mask, const char* format);
/* "text|value|;..." or bare items valued by their index. */
void ListObjFuellen(int window, int list, const char* text);
int qe_set_pos_by_pval(int window, int list, int32_t value);
int QeGetTextN(int window, int object, int line, char* buffer, int size);
int QeSetTextN(int window, int object, int line, const char* text, int size);
/* The first octet in the most significant byte; -1 for no address. */
int QeReadIp(int window, int object, uint32_t* address);
int QeWriteIp(int window, int object, uint32_t address);
void QeTemplate(int mode);

/* 1 when a file was chosen; `output` gets it (room for WIN_PATH_MAX + 1). */
int QeFileSelect(const char* caption, const char* directory, const char* filter, char* output);
int32_t QeGetFileSize(const char* name);
int AutoFileExtension(char* path, int size, const char* filter);
/* 1 on a match: '*' any run, '?' any one character; case counts. (The C
 * library owns the name fnmatch.) */
int ovt_fnmatch(const char* pattern, const char* text);
/* The installation's ICON/WinOvtQeConfig.ico as the task icon. */
int WinSetIcon(int window);

#ifdef __cplusplus
}

namespace qe::frontend {
int _os_cmpnam(const char* pattern, const char* text, int length, int* result);
/* The dotted address in `text`, or -1 (also for 255.255.255.255). */
int parse_ipv4(const char* text, uint32_t* address);
}  // namespace qe::frontend
#endif

#endif
