// Printed names and parameter letters of the command table.
#include "library/transport/command_table.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace qe {
namespace {

// Every row in number order, none missing: the tables index by number.
constexpr bool rows_in_order() {
  bool ok = true;
  int next = 0;
#define QE_COMMAND(number, name, entry, batching) ok = ok && (number) == next++;
#define QE_COMMAND_EMPTY(number) ok = ok && (number) == next++;
#include "library/transport/command_list.h"
  ok = ok && next == QE_COMMAND_COUNT;
  int error = 0;
#define QE_ERROR_TEXT(number, entry) ok = ok && (number) == error++;
#include "library/transport/command_list.h"
  return ok && QE_ERROR_TEXT_BASE + error == QE_COMMAND_NAME_COUNT;
}
static_assert(rows_in_order());
// The batch and the server's request-size rules both count on exactly these.
static_assert(std::ranges::count(command_batching, Batching::queued) == 37);

constexpr bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// Prefix that replaces a command's kind letter; null when the entry prints as stored.
constexpr const char* kind_prefix(char kind) {
  switch (kind) {
    case 'G': return "qe_get_";
    case 'S': return "qe_set_";
    case 'O': return "qe_obj_";
    case 'R': return "qe_remote_";
    default: return nullptr;
  }
}

}  // namespace

std::string function_name(uint32_t number) {
  if (number >= QE_COMMAND_NAME_COUNT) return {};
  const std::string_view entry = command_name_table[number];
  if (entry.empty()) return std::to_string(number);

  const char kind = entry[0];
  const std::string_view rest = entry.substr(1);
  const bool error_text = number >= QE_ERROR_TEXT_BASE;
  std::string name;
  if (kind == 'L') {
    name.append("L_REMOTE_").append(rest);
  } else if (kind == 'W') {
    name.append("wrong ").append(rest);
  } else if (kind == 'C' && error_text) {
    name.append("can't open ").append(rest);
  } else if (error_text || number == QE_CMD_send_data) {
    name = entry;
  } else if (is_upper(kind)) {
    const char* prefix = kind_prefix(kind);
    name = prefix ? std::string(prefix).append(rest) : std::string(entry);
  } else {
    name.append("qe_").append(entry);
  }
  // Parameter letters are never printed.
  name.resize(std::min(name.find('('), name.size()));
  return name;
}

char parameter_letter(uint32_t number, int position) {
  if (number == 0 || number >= QE_COMMAND_COUNT || position < 0) return 'd';
  const std::string_view entry = command_name_table[number];
  const size_t open = entry.find('(');
  if (open == std::string_view::npos) return 'd';
  const std::string_view letters = entry.substr(open + 1, entry.find(')', open) - open - 1);
  // Positions past the stored letters are shown as decimal rather than read beyond them.
  return static_cast<size_t>(position) < letters.size() ? letters[position] : 'd';
}

}  // namespace qe

QE_API int qe_get_function_name(int number, char* buffer) {
  if (!buffer) return -1;
  const std::string name = qe::function_name(static_cast<uint32_t>(number));
  const size_t length = std::min<size_t>(name.size(), QE_FUNCTION_NAME_SIZE - 1);
  std::memcpy(buffer, name.data(), length);
  buffer[length] = '\0';
  return static_cast<uint32_t>(number) < QE_COMMAND_NAME_COUNT ? 1 : -1;
}

QE_API char qe_get_parameter_interpretation(unsigned number, int position) {
  return qe::parameter_letter(number, position);
}
