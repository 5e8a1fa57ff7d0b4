// The utilities that work through the client library.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "Sarvint9.h"
#include "objects/choices.h"
#include "toollink/frontend/winutils.h"

namespace {

constexpr int kTextMax = 255;
constexpr int kSetTextMax = 199;
constexpr int kIpTextMax = 31;
constexpr int kListStep = 32;

void set_entries(int window, int list, const std::vector<std::string>& texts, const std::vector<int32_t>& values) {
  std::vector<const char*> lines;
  lines.reserve(texts.size());
  for (const auto& t : texts) lines.push_back(t.c_str());
  qe_set_para_objA(window, list, lines.data(), values.data(), static_cast<int>(lines.size()), 0);
}

// The object's text, cut at `limit` characters; empty on failure.
std::string object_text(int window, int object, int line, size_t limit) {
  char buffer[1024] = {0};
  if (qe_get_textA(window, object, buffer, line) == -1) return {};
  buffer[sizeof buffer - 1] = 0;
  std::string text(buffer);
  if (text.size() > limit) text.resize(limit);
  return text;
}

}  // namespace

void ListeVonBis(int window, int list, int from, int to, const char* mask, const char* format) {
  if (to < from) return;
  if (!format) format = "%d";
  std::vector<std::string> texts;
  std::vector<int32_t> values;
  for (long n = from; n <= to; ++n) {
    if (mask && !mask[n - from]) continue;
    char text[kTextMax / 2 + 1];
    snprintf(text, sizeof text, format, static_cast<int>(n));
    texts.emplace_back(text);
    values.push_back(static_cast<int32_t>(n));
  }
  set_entries(window, list, texts, values);
}

void ListObjFuellen(int window, int list, const char* text) {
  std::vector<std::string> texts;
  std::vector<int32_t> values;
  std::string all = text ? text : "";
  size_t start = 0;
  for (int index = 0;; ++index) {
    size_t end = all.find(';', start);
    std::string item = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (texts.size() == texts.capacity()) {
      texts.reserve(texts.size() + kListStep);
      values.reserve(values.size() + kListStep);
    }
    size_t bar = item.find('|');
    if (bar != std::string::npos) {
      values.push_back(static_cast<int32_t>(strtol(item.c_str() + bar + 1, nullptr, 10)));
      item.resize(bar);
    } else {
      values.push_back(index);
    }
    texts.push_back(item);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  set_entries(window, list, texts, values);
}

int qe_set_pos_by_pval(int window, int list, int32_t value) {
  int32_t* values = nullptr;
  int count = 0;
  if (qe_get_para_objA(window, list, nullptr, &values, &count, nullptr) == -1) return -1;
  int row = -1;
  for (int i = 0; values && i < count; ++i) {
    if (values[i] == -1) break;
    if (values[i] == value) {
      row = i;
      break;
    }
  }
  if (values) qe_free(values);
  if (row >= 0) qe_set_pos(window, list, row);
  return row;
}

int QeGetTextN(int window, int object, int line, char* buffer, int size) {
  std::string text = object_text(window, object, line, kTextMax);
  if (!buffer || text.empty() || static_cast<int>(text.size()) >= size) return -1;
  memcpy(buffer, text.c_str(), text.size() + 1);
  return 0;
}

int QeSetTextN(int window, int object, int line, const char* text, int size) {
  if (!text || size < 1) return -1;
  std::string cut(text, strnlen(text, static_cast<size_t>(size - 1 < kSetTextMax ? size - 1 : kSetTextMax)));
  return qe_set_text_unformatedA(window, object, cut.c_str(), line) == -1 ? -1 : 0;
}

int QeReadIp(int window, int object, uint32_t* address) {
  std::string text = object_text(window, object, 0, kIpTextMax);
  uint32_t value = 0;
  if (text.empty() || qe::frontend::parse_ipv4(text.c_str(), &value) != 0) return -1;
  if (address) *address = value;
  return 0;
}

int QeWriteIp(int window, int object, uint32_t address) {
  char text[16] = "";
  if (address)
    snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
             address & 0xFF);
  return qe_set_text_unformatedA(window, object, text, 0) == -1 ? -1 : 0;
}

void QeTemplate(int) {
  auto digit = [](int c) { return c >= '0' && c <= '9'; };
  auto alpha = [](int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  auto hex = [&](int c) { return digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); };
  auto name = [&](int c) { return digit(c) || alpha(c) || c == '_' || c == '-'; };
  auto dotted = [&](int c) { return name(c) || c == '.'; };
  char map[256];
  auto install = [&](int cls, auto&& allowed) {
    for (int c = 0; c < 256; ++c) map[c] = allowed(c) ? static_cast<char>(c) : 0;
    map[0] = 0;
    qe_set_etext_validA(cls, map);
  };
  install('0', digit);
  install('4', hex);
  install('1', alpha);
  install('2', name);
  install('3', dotted);
}

int QeFileSelect(const char* caption, const char* directory, const char* filter, char* output) {
  qe_fsel_captionA("%s", caption ? caption : "");
  char chosen[2000] = "";
  int r = qe_fselA(nullptr, directory, filter, filter ? 1 : 0, chosen, 0x1A0);
  // A choice made with a filter comes back as 0x80000000 | its index.
  if (r != 1 && (r == -1 || !(r & int(0x80000000)))) return 0;
  if (output) snprintf(output, WIN_PATH_MAX + 1, "%s", chosen);
  return 1;
}

int32_t QeGetFileSize(const char* name) {
  int id = qe_openA(name, QE_FILE_READ);
  if (id == -1) return 0;
  int32_t size = 0;
  if (qe_getfstat(id, &size, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != 0)
    size = 0;
  qe_close(id);
  return size;
}

int WinSetIcon(int) {
  // The server owns the X window: the icon goes through the task, from a file
  // of the installation.
  std::string file = std::string(WinGetInstallDir()) + "/ICON/" WIN_TASK_ICON;
  return qe_set_task_icon(0, reinterpret_cast<intptr_t>(file.c_str()), 0, 0);
}
