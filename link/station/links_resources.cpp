// The station's resource cache and its resource name table. What the object
// server sends names files of its own machine: only base names (and a known
// language) are taken from it, so nothing lands outside the cache directory.
#include "link/station/links_resources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "library/connection/connect.h"
#include "library/files/dirs.h"
#include "library/resources/languages.h"
#include "library/resources/resources.h"
#include "library/text/text.h"
#include "library/trace/trace.h"
#include "library/transport/transport.h"
#include "link/station/links_connect.h"
#include "link/station/links_dispatch.h"
#include "link/station/links_frames.h"
#include "link/station/links_bulk.h"
#include "link/station/links_requests.h"
#include "link/station/links_station.h"
#include "link/station/links_comm_state.h"
#include "link/station/links_status.h"

namespace qe::link {
namespace {

constexpr long kNameMax = 1000;  // longest name taken from a request
constexpr long kLanguageMax = 10;
constexpr long kUploadPiece = 10000;
constexpr int32_t kCreateMode = 1536;
constexpr int kTextTransfer = 15;

struct NameRecord {
  std::u16string server;
  std::u16string cache;
  bool has_cache = false;
  long uses = 0;
};
std::vector<NameRecord>& name_table() {
  static std::vector<NameRecord> t;
  return t;
}

std::string take_text8(bool* ok) {
  std::string s(size_t(kNameMax + 2), '\0');
  const long n = links_get_text8(s.data(), long(s.size()));
  if (n > kNameMax) *ok = false;
  s.resize(size_t(std::min(n, kNameMax)));
  return s;
}

std::u16string widen(const std::string& s) {
  std::vector<char16_t> w(s.size() + 1, 0);
  mb_to_wcs(s.c_str(), w.data());
  return std::u16string(w.data());
}

std::string narrow(const char16_t* s) {
  std::string out;
  if (!s) return out;
  std::vector<char> b(std::char_traits<char16_t>::length(s) * 4 + 1, 0);
  unicode_to_ansi(s, b.data());
  return std::string(b.data());
}

void strip(std::string& s, const char* ext) {
  const size_t n = std::strlen(ext);
  if (s.size() >= n && s.compare(s.size() - n, n, ext) == 0) s.resize(s.size() - n);
}

bool one_component(const std::string& s) {
  return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos &&
         s.find('\\') == std::string::npos;
}

// A directory of the user's own: made when missing, never a link.
bool own_directory(const std::string& path, bool create, bool* made) {
  if (create && ::mkdir(path.c_str(), 0700) == 0 && made) *made = true;
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

int32_t le32(const uint8_t* p) { return int32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

long file_size(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? long(st.st_size) : 0;
}

// A new cache file, never through a link planted there.
int create_cache_file(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// One part from the object server's chunk frames; false when its file could
// not be made (the chunks are consumed all the same).
bool receive_part(const std::string& path) {
  const int fd = create_cache_file(path);
  const long got = links_receive_chunks_to_file(fd);
  if (fd >= 0) ::close(fd);
  if (fd < 0) links_log("can't create %s", path.c_str());
  return fd >= 0 && got >= 0;
}

std::string cache_connection() {
  std::string name = links_connect().connection_name;
  if (name.empty()) name = links_connection_name(*links_own_entry());
  return name;
}

}  // namespace

LinksLoadRequest links_read_load_request(uint32_t flags) {
  LinksLoadRequest r;
  r.name = take_text8(&r.ok);
  if (flags & kSeparateNames) {
    r.rsc = take_text8(&r.ok);
    r.txt = take_text8(&r.ok);
    r.hin = take_text8(&r.ok);
  }
  if (flags & kLanguageField) r.language = take_text8(&r.ok);
  int32_t* fields[] = {&r.expert, &r.share, &r.rsc_size, &r.txt_size, &r.hin_size, &r.def_size};
  for (int32_t* f : fields) *f = int32_t(links_get_u32());
  links_get_u32();  // always 0
  if (links().in.left() == 4) r.edition = int32_t(links_get_u32());
  return r;
}

std::string links_cache_dir(const std::string& connection, bool create) {
  std::string name = connection;
  if (name.size() == 4 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "com") == 0))
    name = std::string("COM_") + name[3];
  if (!one_component(name)) return {};
  char user[QE_USER_PATH_BUFFER] = {};
  if (qe_get_sarvint9_user_pathA(user) < 0 || !user[0]) return {};
  const std::string remote = std::string(user) + "/REMOTE";
  const std::string dir = remote + "/" + name;
  if (!own_directory(remote, create, nullptr) || !own_directory(dir, create, nullptr)) return {};
  return dir;
}

bool links_cache_path(std::string& path, const std::string& language, bool create, const std::string& cache_dir) {
  std::replace(path.begin(), path.end(), '\\', '/');
  const size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!one_component(base) || cache_dir.empty()) {
    path.clear();
    return false;
  }
  std::string dir = cache_dir;
  bool made = false;
  if (one_component(language) && long(language.size()) <= kLanguageMax && qe_get_lang_id(language.c_str()) >= 0) {
    const std::string sub = cache_dir + "/" + language;
    if (!create || own_directory(sub, true, &made)) dir = sub;
  }
  path = dir + "/" + base;
  return made;
}

std::string links_parent_language(const std::string& path) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  const size_t slash = p.rfind('/');
  if (slash == std::string::npos || slash == 0) return {};
  const size_t before = p.rfind('/', slash - 1);
  const std::string parent = p.substr(before == std::string::npos ? 0 : before + 1,
                                      slash - (before == std::string::npos ? 0 : before + 1));
  if (parent.empty() || long(parent.size()) > kLanguageMax || qe_get_lang_id(parent.c_str()) < 0) return {};
  return parent;
}

int32_t links_cached_edition(const std::string& path) {
  uint8_t head[100];
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  if (n < ssize_t(sizeof head)) return 0;
  const int32_t edition = le32(head + 84);
  return uint32_t(le32(head + 52)) >> 16 ? int32_t(__builtin_bswap32(uint32_t(edition))) : edition;
}

int links_compare_cached_file(const std::string& path, bool edition, long value) {
  qe_write_protoA(edition ? "\fcmp_file_edition(\"%s\",%ld)" : "\fcmp_file_size(\"%s\",%ld)", path.c_str(), value);
  const int d = int((edition ? long(links_cached_edition(path)) : file_size(path)) - value);
  qe_write_protoA("\x9dreturn = %d", d);
  return d;
}

int links_load_status(const LinksLoadRequest& r, const std::string& rsc, const std::string& txt,
                      const std::string& hin, bool separate) {
  int flags = 0;
  if ((r.rsc_size != 0 && links_compare_cached_file(rsc + ".rsc", false, r.rsc_size) != 0) ||
      (r.edition != 0 && links_compare_cached_file(rsc + ".rsc", true, r.edition) != 0))
    flags = kWantAll;
  else if (r.txt_size != 0 && links_compare_cached_file(txt + ".txt", false, r.txt_size) != 0)
    flags = kWantTxt | kWantHin;
  else if (r.hin_size > 0 && links_compare_cached_file(hin + ".hin", false, r.hin_size) != 0)
    flags = kWantHin;
  bool current = flags == 0;
  if (r.expert == 1 && r.share == 0) {
    current = false;
    if (flags == 0 && r.def_size != 0) flags = kWantAll;
  } else if (r.expert == 1 && current && r.def_size != 0 && r.rsc_size != 0 &&
             links_compare_cached_file(rsc + ".def", false, r.def_size) != 0) {
    current = false;
    flags = kWantAll;
  }
  if (r.rsc_size == 0 && r.txt_size == 0 && r.hin_size == 0 && r.def_size == 0) return kCacheCurrent;
  return current ? kCacheCurrent : separate ? flags : 0;
}

void links_remember_resource(int32_t rsc, const char16_t* server_name, const char16_t* cache_name) {
  if (rsc < 0 || !server_name) return;
  std::vector<NameRecord>& t = name_table();
  if (size_t(rsc) >= t.size()) t.resize(size_t(rsc) + 1);
  NameRecord& r = t[size_t(rsc)];
  ++r.uses;
  if (!cache_name && r.server == server_name) return;
  r.server = server_name;
  r.has_cache = cache_name != nullptr;
  r.cache = cache_name ? cache_name : u"";
  r.uses = 1;
}

void links_forget_resource(int32_t rsc) {
  std::vector<NameRecord>& t = name_table();
  if (rsc < 0 || size_t(rsc) >= t.size()) return;
  NameRecord& r = t[size_t(rsc)];
  if (--r.uses <= 0) r = NameRecord{};
}

const char16_t* links_rs_name(int32_t rsc) {
  const std::vector<NameRecord>& t = name_table();
  if (rsc < 0 || size_t(rsc) >= t.size() || t[size_t(rsc)].uses <= 0) return nullptr;
  return t[size_t(rsc)].server.c_str();
}

const char16_t* links_rs_cache_name(int32_t rsc) {
  const std::vector<NameRecord>& t = name_table();
  if (!links_rs_name(rsc) || !t[size_t(rsc)].has_cache) return nullptr;
  return t[size_t(rsc)].cache.c_str();
}

long links_rs_uses(int32_t rsc) { return links_rs_name(rsc) ? name_table()[size_t(rsc)].uses : 0; }

void links_free_rs_names() { std::vector<NameRecord>().swap(name_table()); }

int links_upload_file(const std::string& cache_path, const std::string& server_path, const char* ext) {
  const std::string file = cache_path + ext;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  auto put32 = [](std::vector<uint8_t>& b, int32_t v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    b.insert(b.end(), p, p + 4);
  };
  std::vector<uint8_t> fields;
  const std::u16string target = widen(server_path + ext);
  const auto* t = reinterpret_cast<const uint8_t*>(target.c_str());
  fields.insert(fields.end(), t, t + 2 * (target.size() + 1));
  put32(fields, kCreateMode);
  put32(fields, 1);
  const int32_t id = links_client_request(241, fields.data(), long(fields.size()));
  if (id == -1) {
    ::close(fd);
    return -1;
  }
  std::vector<uint8_t> piece(kUploadPiece);
  for (;;) {
    const ssize_t n = ::read(fd, piece.data(), piece.size());
    if (n <= 0) break;
    fields.clear();
    put32(fields, id);
    put32(fields, int32_t(n));
    fields.insert(fields.end(), piece.begin(), piece.begin() + n);
    if (links_client_request(242, fields.data(), long(fields.size())) == -1) break;
  }
  ::close(fd);
  fields.clear();
  put32(fields, id);
  links_client_request(243, fields.data(), long(fields.size()));
  return 1;
}

int links_rs_load() {
  LinksLink& l = links();
  const uint32_t flags = links_connect().settings;
  const bool separate = flags & kSeparateNames;
  LinksLoadRequest r = links_read_load_request(flags);
  const std::string given = r.name;
  const int expert_before = qe_set_expert_mode(r.expert);
  strip(r.name, ".rsc");
  strip(r.rsc, ".rsc");
  strip(r.txt, ".txt");
  strip(r.hin, ".hin");
  for (std::string* s : {&r.rsc, &r.txt, &r.hin})
    if (s->empty()) *s = r.name;
  qe_write_protoA("\fxis_rs_load(%s)", r.name.c_str());
  if (separate) {
    qe_write_protoA("rsc: %s", r.rsc.c_str());
    qe_write_protoA("txt: %s", r.txt.c_str());
    qe_write_protoA("dialog: %s", r.hin.c_str());
  } else {
    qe_write_protoA("country: %s", r.language.c_str());
  }
  qe_write_protoA("edition: %d", int(r.edition));

  const std::string dir = links_cache_dir(cache_connection(), true);
  std::string res = r.name, rsc = r.rsc, txt = r.txt, hin = r.hin;
  for (std::string* p : {&res, &rsc, &txt, &hin}) {
    const std::string language = r.expert == 1 ? "" : separate ? links_parent_language(*p) : r.language;
    links_cache_path(*p, language, true, dir);
  }
  // Names that cannot be cached take nothing: the object server sends no
  // part after a current status, and the load fails.
  const bool usable = r.ok && !res.empty() && !rsc.empty() && !txt.empty() && !hin.empty();
  const uint8_t status = uint8_t(usable ? links_load_status(r, rsc, txt, hin, separate) : kCacheCurrent);
  links_send_bulk(&status, 1, 0);

  bool stored = usable;
  if ((status & 0x0f) == 0) {
    // The object server sends every part with a size when no part was
    // named; so does the station take them.
    const int take = (status & 0xf0) ? (status & 0xf0) : kWantAll;
    long total = r.def_size;
    if (take & kWantRsc) total += r.rsc_size;
    if (take & kWantTxt) total += r.txt_size;
    if (take & kWantHin) total += r.hin_size;
    const size_t slash = r.name.rfind('/');
    const std::string file = slash == std::string::npos ? r.name : r.name.substr(slash + 1);
    // The transfer's text, then the resource's base name.
    std::u16string label = links_status_transfer_label(kTextTransfer);
    if (!label.empty()) label += u' ';
    label += std::u16string(file.begin(), file.end());
    if (links_status_drawn()) links_status_transfer_text(label.c_str());
    links_transfer_begin(total, label.c_str());
    links_dispatch().transfer = true;
    if (take & kWantRsc) stored = receive_part(rsc + ".rsc") && stored;
    if (r.txt_size != 0 && (take & kWantTxt)) stored = receive_part(txt + ".txt") && stored;
    if (r.def_size != 0) stored = receive_part(rsc + ".def") && stored;
    if (r.hin_size != 0 && (take & kWantHin)) stored = receive_part(hin + ".hin") && stored;
    links_transfer_end();
    links_dispatch().transfer = false;
  }

  int32_t result = -1;
  if (stored) {
    const std::u16string list =
        widen(res + ";" + rsc + ".rsc;" + rsc + ".def;" + txt + ".txt;" + hin + ".hin");
    const std::u16string as_given = widen(given);
    if (r.expert == 16) qe_set_expert_mode(0);
    bool with_list = true;
    if (r.share == 0) {
      result = qe_rs_loadW(list.c_str());
    } else if (r.share == 1) {
      with_list = r.rsc_size != 0;
      result = qe_rs_load_sharedW(with_list ? list.c_str() : as_given.c_str());
    } else {
      result = qe_rs_shareW(as_given.c_str());
      if (result >= 0) links_remember_resource(result, widen(r.name).c_str(), nullptr);
    }
    if (result >= 0 && r.share != 2 && with_list) {
      qe_rs_renameA(reinterpret_cast<const char*>(intptr_t(result)), r.name.c_str());
      links_remember_resource(result, widen(r.name).c_str(), widen(res).c_str());
    }
  }
  l.result = result;
  qe_set_expert_mode(expert_before);
  qe_write_protoA("\x9dreturn = %ld", long(result));
  return 0;
}

int links_rs_save() {
  LinksLink& l = links();
  bool ok = true;
  std::string name = take_text8(&ok);
  l.result = -1;
  qe_flush();
  const int32_t current = qe_rs_name();
  const char16_t* server = links_rs_name(current);
  // Only a resource the object server loaded here goes back to it: any
  // other name would be a station path chosen from outside.
  if (!ok || !server) return 0;
  std::replace(name.begin(), name.end(), '\\', '/');
  strip(name, ".rsc");
  std::string cache = name;
  links_cache_path(cache, "", true, links_cache_dir(cache_connection(), true));
  if (cache.empty()) return 0;
  const auto id = reinterpret_cast<const char*>(intptr_t(current));
  const std::string server_name = narrow(server);
  qe_rs_renameA(id, cache.c_str());
  l.result = qe_rs_saveW(widen(cache).c_str());
  qe_rs_renameA(id, server_name.c_str());
  const int32_t saved = l.result;
  links_remember_resource(current, widen(server_name).c_str(), widen(cache).c_str());
  if (saved < 0) return 0;
  const LinksHeldRecords held;
  for (const char* ext : {".rsc", ".txt", ".hin", ".def"})
    if (links_upload_file(cache, name, ext) < 0) break;
  l.result = saved;
  return 0;
}

int links_rs_creat() {
  LinksLink& l = links();
  const int32_t shared = int32_t(links_get_u32());
  bool ok = true;
  const std::u16string name = widen(take_text8(&ok));
  l.result = -1;
  if (!ok) return 0;
  l.result = shared ? qe_rs_creat_sharedW(name.c_str()) : qe_rs_creatW(name.c_str());
  if (l.result >= 0) links_remember_resource(l.result, name.c_str(), nullptr);
  return 0;
}

int links_rs_free() {
  const int32_t n = int32_t(links_get_u32());
  links_forget_resource(n);
  links().result = qe_rs_free(n);
  return 0;
}

}  // namespace qe::link
