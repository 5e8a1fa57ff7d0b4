// Finding resource files on disk (path lists, language directories and their
// fallbacks), resource data sent by the client, and whole text files.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/trace/debug_channel.h"
#include "library/files/files.h"
#include "library/compression/gzip.h"
#include "library/core/heap.h"
#include "lookup.h"
#include "pools.h"
#include "library/resources/languages.h"
#include "resources.h"
#include "rsc_parts.h"
#include "rsc_text.h"
#include "server/core/request_loop.h"
#include "server/core/server.h"
#include "server/core/tasks.h"
#include "server/objects/task_registration.h"
#include "object_drawing.h"

namespace qe {
namespace {

constexpr int32_t kSentData = 16;
constexpr long kLargestData = 256L << 20;  // larger sizes are garbage, not resources

// The ';'-separated entry that holds `ext`, else the first; its start in `path`.
std::string chosen_entry(const std::string& path, const char* ext, size_t* start) {
  size_t at = ext && *ext ? path.find(ext) : std::string::npos;
  size_t from = 0;
  if (at != std::string::npos) {
    size_t semi = path.rfind(';', at);
    from = semi == std::string::npos ? 0 : semi + 1;
  }
  size_t to = path.find(';', from);
  *start = from;
  return path.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

const char* lang_dir_of(int32_t language) {
  const char* dir = qe_get_lang_dir(language);
  return dir ? dir : qe_get_lang_dir(1);
}

RscPartsRecord* g_parts = nullptr;

int part_index(const char* ext) {
  static const char* const kExts[] = {".rsc", ".txt", ".hin", ".def"};
  for (int k = 0; k < 4; ++k)
    if (std::strcmp(ext, kExts[k]) == 0) return k;
  return -1;
}

std::vector<std::string> part_tries(const char* path_arg, int32_t mode, const char* ext);

int g_sent_phase = 0;  // phases of sent data taken in the current request

// Takes the next phase of sent data (count bytes into buffer). The first
// phase came with the request; each further one is asked of the client. An
// empty phase still travels as one empty chunk, which is taken too.
bool take_sent_phase(uint8_t* buffer, int32_t count) {
  if (g_sent_phase++ > 0 && !wait_for_client()) return false;
  uint8_t scratch[4];
  return count > 0 ? receive_bulk_data(buffer, count, 1) != nullptr : receive_bulk_data(scratch, 1, 1) != nullptr;
}

}  // namespace

void begin_sent_data() { g_sent_phase = 0; }

// Inserts the language directory between the directory part and the file
// name, unless the directory already ends with it; whether it inserted.
bool lang_rsc_path(std::string& path, int32_t language) {
  const char* dir = lang_dir_of(language);
  if (!dir) return false;
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string tail = std::string("/") + dir;
  if (folder.size() >= tail.size() && folder.compare(folder.size() - tail.size(), tail.size(), tail) == 0)
    return false;
  path = (folder.empty() ? std::string() : folder + "/") + dir + "/" + file;
  return true;
}

int32_t open_rsc_file(const char* path_arg, int32_t mode, const char* ext, int32_t data_size,
                      int32_t sent_size, int32_t spare) {
  rsc_input_close();
  if (!ext) ext = "";
  if (mode == kSentData) {
    if (test_state_flag(kFlagPreferDiskFile)) {
      int32_t fd = open_rsc_file(path_arg, 0, ext, data_size, sent_size, spare);
      if (fd != -1) {
        // The client sends the phase anyway: it is taken and dropped.
        int32_t n = sent_size > 0 && sent_size < data_size ? sent_size : data_size;
        std::vector<uint8_t> dropped(n > 0 && n <= kLargestData ? static_cast<size_t>(n) : 0);
        if (!take_sent_phase(dropped.data(), static_cast<int32_t>(dropped.size()))) {
          qe_close(fd);
          rsc_input_close();
          return -1;
        }
        return fd;
      }
      error_word = -1;
    }
    free_rsc_memory_input();
    if (data_size < 0 || data_size > kLargestData) return -1;
    auto* buffer = static_cast<uint8_t*>(qe_alloc(static_cast<long>(data_size) + 16));
    if (!buffer) {
      qe_dll_printf("Sarvint9: calloc(size=%ld) failed\n", static_cast<long>(data_size) + 16);
      error_word = kAllocErrorWord;
      return -1;
    }
    if (sent_size > 0 && sent_size < data_size) {
      auto* packed = static_cast<uint8_t*>(qe_alloc(static_cast<long>(sent_size) + 16));
      bool ok = packed && take_sent_phase(packed, sent_size);
      long produced = -1;
      if (ok && packed[0] == 0x1F && packed[1] == 0x8B) {
        gzip_ctrl(GZIP_ALLOC, -1);
        long status = 0;
        long got = 0, n = gzip_decompress(&status, sent_size, packed, sent_size, buffer, data_size);
        while (!(status & GZIP_INPUT_DATA_REQUIRED) && n > 0 && got + n < data_size) {
          got += n;
          n = gzip_decompress(&status, sent_size, nullptr, 0, buffer + got, data_size - got);
        }
        if (n >= 0 && !(status & GZIP_ERROR)) produced = got + n;
        gzip_ctrl(GZIP_FREE, -1);
      } else if (ok) {
        long count = 0;
        if (decompress(0, sent_size, sent_size, packed, buffer, data_size, &count) >= 0) produced = count;
        decompress(-3, 0, 0, nullptr, nullptr, 0, nullptr);
      }
      qe_free(packed);
      // The unpacked data must fill what the client announced.
      if (produced != data_size) {
        qe_free(buffer);
        return -1;
      }
    } else if (!take_sent_phase(buffer, data_size)) {
      qe_free(buffer);
      return -1;
    }
    rsc_input_set_memory(buffer, data_size);
    return kMemoryInput;
  }

  free_rsc_memory_input();
  if (!path_arg) return -1;
  for (const std::string& t : part_tries(path_arg, mode, ext)) {
    int fd = qe_openA(t.c_str(), 0);
    if (fd >= 0) {
      rsc_input_set_file(fd, qe_get_size(fd));
      if (g_parts) {
        const int k = part_index(ext);
        if (k >= 0) {
          g_parts->path[k] = t;
          g_parts->size[k] = qe_get_size(fd);
        }
      }
      return fd;
    }
  }
  return -1;
}

std::string find_rsc_part(const char* path, int32_t mode, const char* ext) {
  if (!path) return {};
  for (const std::string& t : part_tries(path, mode, ext ? ext : ""))
    if (qe_accessA(t.c_str(), 0) == 0) return t;
  return {};
}

void record_rsc_parts(RscPartsRecord* record) { g_parts = record; }

namespace {

// The files open_rsc_file tries for `ext`, in order, each once.
std::vector<std::string> part_tries(const char* path_arg, int32_t mode, const char* ext) {
  std::string path(path_arg);
  size_t start = 0;
  std::string entry = chosen_entry(path, ext, &start);
  std::vector<std::string> tries;
  if (start == 0) {
    size_t slash = entry.rfind('/');
    size_t dot = entry.rfind(".rsc");
    if (dot != std::string::npos && dot + 4 == entry.size() && (slash == std::string::npos || dot > slash))
      entry.resize(dot);
    int32_t language = task_language(current_task());
    if (language < 0) language = server_state().language;
    std::string lang_path = entry;
    bool inserted = (mode == 0 || mode == 2 || mode == 3) && lang_rsc_path(lang_path, language);
    tries.push_back(lang_path + ext);
    if (inserted) {
      tries.push_back(entry + ext);
      std::string first_language = entry;
      lang_rsc_path(first_language, 1);
      tries.push_back(first_language + ext);
    }
  } else {
    tries.push_back(entry);
  }
  std::vector<std::string> once;
  for (const std::string& t : tries)
    if (std::find(once.begin(), once.end(), t) == once.end()) once.push_back(t);
  return once;
}

}  // namespace

void* read_text_file(int32_t input, int32_t mode, int32_t* out_length) {
  if (out_length) *out_length = 0;
  int64_t size = rsc_input_size();
  if (input >= 0 && size <= 0) size = qe_get_size(input);
  if (size < 0 || size > kLargestData) size = 0;
  auto* buffer = static_cast<uint8_t*>(qe_alloc(-(static_cast<long>(size) + 4)));
  if (!buffer) {
    qe_dll_printf("Sarvint9: calloc(size=%ld) failed\n", static_cast<long>(size) + 4);
    error_word = kAllocErrorWord;
    if (input >= 0) qe_close(input);
    return nullptr;
  }
  int32_t got = size > 0 ? rsc_read(input, buffer, static_cast<int32_t>(size)) : 0;
  if (got < 0) got = 0;
  std::memset(buffer + got, 0, 4);
  if (input >= 0) qe_close(input);
  rsc_input_close();
  if (mode == 2) {
    int32_t units = 0;
    char16_t* text = decode_text_buffer(buffer, got, &units);
    qe_free(buffer);
    if (!text) return nullptr;
    int32_t o = 0;
    for (int32_t i = 0; i < units; ++i) {
      char16_t c = text[i];
      if (c == u'\r') {
        if (i + 1 < units && text[i + 1] == u'\n') continue;
        c = u'\n';
      }
      text[o++] = c == 0x0080 ? char16_t{0x20AC} : c;
    }
    text[o] = 0;
    if (out_length) *out_length = o;
    return text;
  }
  int32_t o = 0;
  for (int32_t i = 0; i < got; ++i) {
    uint8_t c = buffer[i];
    if (c == '\r') {
      if (i + 1 < got && buffer[i + 1] == '\n') continue;
      c = '\n';
    }
    buffer[o++] = c;
  }
  buffer[o] = 0;
  if (out_length) *out_length = o;
  return buffer;
}

}  // namespace qe
