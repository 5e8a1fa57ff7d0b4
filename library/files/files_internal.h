// Internals of the file layer shared by its sources and by neighbouring
// modules of the library (serial ports, remote files, the error dialog).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <optional>
#include <string>

#include "library/files/files.h"
#include "library/remote/remote.h"
#include "library/trace/trace.h"

// Serial ports, from serial.cpp.
extern "C" {
// A serial port's id: its entry has a handle and its path is a port name
// ("COMn" or "comn", see serial.h).
int IS_COMM(int id);
// The entry's handle, or -1.
int GET_COMM(int id);
}

namespace qe {

// Markers that lead protocol lines.
inline constexpr char kProtoEntry = '\x0c';
inline constexpr char kProtoExit = '\x9d';

// Protocol record kinds of reads and writes: before and after.
inline constexpr int kProtoReadCall = 41;
inline constexpr int kProtoReadDone = 42;
inline constexpr int kProtoWriteCall = 58;
inline constexpr int kProtoWriteDone = 59;

// The longest path an entry of the open-file table keeps.
inline constexpr size_t kMaxTablePath = 999;

// ---- Errors ----

// The error number of the last error word for a C library errno.
[[nodiscard]] int32_t error_number(int errno_value);
// Sets errno and the last error from it; returns -1 for use in `return`.
int fail(int errno_value);

// ---- Paths ----

// A caller's 16-bit path in the form the system calls take: '\' becomes '/',
// UTF-16 becomes UTF-8. Fails (errno set) for a bad address (EFAULT), an
// unpaired surrogate (EILSEQ) or a remote path (ENETUNREACH).
[[nodiscard]] std::optional<std::string> native_path(const qe_wchar* path);
// A caller's 8-bit path as 16-bit text through the file-name conversion;
// fails (errno set) when the name does not convert back to itself (EILSEQ).
[[nodiscard]] std::optional<std::u16string> wide_path(const char* path);
// A native (UTF-8) name as 16-bit text; fails on invalid UTF-8.
[[nodiscard]] std::optional<std::u16string> wide_from_native(const std::string& name);
// 16-bit text as UTF-8 with nothing changed; fails on an unpaired surrogate.
[[nodiscard]] std::optional<std::string> utf8_from_utf16(const std::u16string& text);
// 16-bit text as 8-bit text for protocol and diagnostic lines.
[[nodiscard]] std::string text8(const qe_wchar* text);

// ---- Protocol lines ----

// Writes one text line of the protocol; `line` is taken literally.
void proto_line(const std::string& line);
// The OS-call line of call `code` ('7' open, '8' close ... as the trace names
// them): the quoted path (or its address in hex) and the numbers.
void proto_call(char code, const qe_wchar* first, std::initializer_list<long> numbers);
// The same for calls on an id, which show no first argument.
void proto_call(char code, std::initializer_list<long> numbers);
// The OS-call result line of `code`, with errno's text after a -1; `result`.
long proto_return(char code, long result);

// ---- Open-file table ----

// The handle of id when the id check passes, else nullopt after the check's
// message (`function` names the call, e.g. "qe_read").
[[nodiscard]] std::optional<int> checked_handle(int id, const char* function);

// Called with the texts of a failed id check ("qe_close(ID=16)" and
// "\"/tmp/a\" is already closed"); the API error dialog by default. Null = none.
using FileIdErrorHook = void (*)(const char* function_text, const char* message);
void set_file_id_error_hook(FileIdErrorHook hook);

// Stores the time to apply when id is closed (replacing an earlier one).
void set_pending_time(int id, const std::u16string& path, int year, int month, int day, int hour,
                      int minute);

// ---- Local status ----

// The owner bits of `virtual_mode` merged into `current` (an st_mode): without
// the write bit nobody may write, as a read-only file.
[[nodiscard]] mode_t merged_mode(mode_t current, int virtual_mode);
// Split of a modification time in local time (year, month, day, hour, minute).
void split_time(time_t when, int* year, int* month, int* day, int* hour, int* minute);

// Creates (or truncates) a local file; `exclusive` refuses an existing one.
// The new id, or -1.
enum class Create { Truncate, Exclusive };
[[nodiscard]] int create_local(const qe_wchar* path, int mode, Create how);

}  // namespace qe

namespace qe {

// ---- Remote paths and ids ----

// A path on a station: its connection (one reference, which the caller
// releases unless a file stays open on it) and the path after the '>'.
struct RemotePath {
  int id = -1;  // -1: the station cannot be reached
  std::u16string rest;
};
// Nothing for a local path; a relative one lies under a remembered remote
// current directory.
[[nodiscard]] std::optional<RemotePath> remote_path(const qe_wchar* path);
// The current directory when it is remote, else empty.
std::u16string& remote_cwd();
// A remote file's id: a station's handle with the connection in bits 24..30.
[[nodiscard]] inline bool is_remote_id(int id) { return id > 0 && (id & 0x7f000000) != 0; }
// Reads or writes a remote file in pieces that suit the link's speed.
int remote_transfer(int id, void* buffer, int length, bool write);

}  // namespace qe
