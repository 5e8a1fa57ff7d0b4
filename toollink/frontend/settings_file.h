/* SettingsV4.bin: "OVTCFG\0\0", the 32-bit little-endian length L (at most
 * 1024) and L enciphered bytes of a DataPack stream of the connection, WLAN,
 * RF868, RF 15.4 and options records. The file holds WLAN keys and 802.1X
 * passwords that the cipher only obscures: it is private to its user. */
#ifndef QE_TOOLLINK_FRONTEND_SETTINGS_FILE_H
#define QE_TOOLLINK_FRONTEND_SETTINGS_FILE_H

#define OVT_SETTINGS_NAME "SettingsV4.bin"
#define OVT_SETTINGS_FOLDER "Halvorn Tool Group"
#define OVT_SETTINGS_SUBFOLDER "TDTCU"
#define OVT_SETTINGS_MAX_STREAM 1024

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when a file was read into stParaSave_m; 0 when there is none or it is
 * damaged (OvtGetLastErr names it), and then stParaSave_m is zero. */
int LoadLastSettings(void);
/* Writes the per-user file when the connection, WLAN or radio records differ
 * from stParaSave_m: 0, or -1 (OvtGetLastErr says why; an earlier file stays). */
int SaveLastSettings(void);
/* The per-user path below $XDG_CONFIG_HOME (default ~/.config); "" when
 * neither that nor HOME is set. */
const char* WinGetFilePath(void);
void WinUpdateFilePath(void);
/* Makes the per-user folders (0700) and opens a fresh private temporary file
 * beside the per-user path for writing: a file descriptor, or -1. */
int WinCreateFile(char* tempPath, int size);

#ifdef __cplusplus
}

#include <stddef.h>
#include <stdint.h>

struct ST_PARA_SAVE;
namespace qe::frontend {
/* A whole file's bytes into the five records; false for a damaged one. */
bool parse_settings(const uint8_t* data, size_t size, ST_PARA_SAVE* out);
}  // namespace qe::frontend
#endif

#endif
