// Names of the tool commands.
#include "toollink/comm_cmd.h"

namespace qe::toollink {

namespace {
struct CommandName {
  int number;
  const char* name;
};
#define OVT_COMM_CMD_ROW(number, name) {number, #name},
constexpr CommandName kCommands[] = {OVT_COMM_COMMANDS(OVT_COMM_CMD_ROW)};
#undef OVT_COMM_CMD_ROW
}  // namespace

const char* comm_cmd_name(int number) {
  for (const auto& c : kCommands)
    if (c.number == number) return c.name;
  return nullptr;
}

int comm_cmd_count() { return static_cast<int>(sizeof kCommands / sizeof kCommands[0]); }

}  // namespace qe::toollink
