// Resources at the station: the cache of the object server's resource files,
// the load that agrees with the object server which parts travel, the save
// that copies them back, and the table of the station's resource numbers
// with their object-server names.
#pragma once

#include <cstdint>
#include <string>

namespace qe::link {

// Connection flags that shape the load request.
inline constexpr uint32_t kSeparateNames = 0x4000;
inline constexpr uint32_t kLanguageField = 0x400;

// Status byte of a load: the cache is current; else the parts wanted.
inline constexpr int kCacheCurrent = 1;
inline constexpr int kWantRsc = 0x10, kWantTxt = 0x20, kWantHin = 0x40, kWantAll = 0x70;

// The fields of a load request (43) after the command number.
struct LinksLoadRequest {
  std::string name, rsc, txt, hin;  // 8-bit, as sent; the last three only with separate names
  std::string language;  // only under kLanguageField
  int32_t expert = 0, share = 0;
  int32_t rsc_size = 0, txt_size = 0, hin_size = 0, def_size = 0, edition = 0;
  bool ok = true;  // false when a name was over-long
};

// Reads a load request from the current frame.
LinksLoadRequest links_read_load_request(uint32_t flags);

// "<user dir>/REMOTE/<connection>", both levels made when `create`; a COM
// port name "COMn" becomes "COM_n". "" for a connection name that is no
// single path component or a directory that cannot be had.
std::string links_cache_dir(const std::string& connection, bool create);
// Rewrites `path` into the cache: its base name in `cache_dir`, or in the
// language's subdirectory when the library knows the language. A base name
// that is empty, "." or ".." empties `path`. True when a directory was made.
bool links_cache_path(std::string& path, const std::string& language, bool create, const std::string& cache_dir);
// The name of the file's parent directory when it names a known language.
std::string links_parent_language(const std::string& path);

// The cached file's size minus `value` (a missing file counts as 0), or with
// `edition` its edition minus `value`.
int links_compare_cached_file(const std::string& path, bool edition, long value);
// The edition at byte 84 of a .rsc file, 0 for files under 100 bytes.
int32_t links_cached_edition(const std::string& path);
// The status byte for a request against the cache files "<rsc>.rsc",
// "<txt>.txt", "<hin>.hin" and "<rsc>.def".
int links_load_status(const LinksLoadRequest& r, const std::string& rsc, const std::string& txt,
                      const std::string& hin, bool separate);

// The name table.
void links_remember_resource(int32_t rsc, const char16_t* server_name, const char16_t* cache_name);
// Lowers the record's use count, clearing it at the last use.
void links_forget_resource(int32_t rsc);
// The object server's name of station resource `rsc`; null when none.
const char16_t* links_rs_name(int32_t rsc);
const char16_t* links_rs_cache_name(int32_t rsc);
long links_rs_uses(int32_t rsc);
void links_free_rs_names();

// Copies "<cache_path><ext>" to "<server_path><ext>" at the object server
// (requests 241, 242, 243); 0 when the part is not cached, -1 when the object
// server refused, else 1.
int links_upload_file(const std::string& cache_path, const std::string& server_path, const char* ext);

// Executors of 43, 168, 169 and 41.
int links_rs_load();
int links_rs_save();
int links_rs_creat();
int links_rs_free();

}  // namespace qe::link
