// QeLinkC's banner and usage text.
#include <cstdio>

#include "link/objectserver/linkc_program.h"
#include "server/core/server.h"

namespace qe::link {
namespace {

struct UsageLine {
  const char* option;
  const char* text;
};

constexpr UsageLine kOptions[] = {
    {"-debug", "protocol client commands to stdout"},
    {"-e", "command line separator"},
    {"-events=<max. entries>", ""},
    {"", "all following args will be used as command string"},
    {"-l=[DE,EN,FR,JP...]", "language"},
    {"-log", "enable logging of API commands"},
    {"-p", "don't shutdown connection automatically"},
    {"-tasks=[max tasks]", ""},
};

constexpr UsageLine kSerialOptions[] = {
    {"-baud=[baudrate]", "default is 38400"},
    {"-mi", "modem: default initialization command \"ATM1X1E0&T0S0=1\""},
    {"-mi=[init string]", "modem: user defined initializationi command"},
    {"-mh=[hangup string]", "modem: user defined hangup command"},
    {"-p=[parameter block]", "3 parameters, each a character"},
    {"", "1. Byte size: 8, 7, 6"},
    {"", "2. Parity: n, o, e"},
    {"", "3. Stopbits: 1, 2 (1.5 Bit), 3 (2 Bit)"},
    {"-protocol=[type]", "no, hardware, xonxoff"},
    {"", "default == no"},
    {"-s=[serial port]", ""},
    {"-rd", "load resources always from disk\n"},
};

template <size_t N>
void add_lines(std::string* out, const UsageLine (&lines)[N]) {
  char line[160];
  for (const UsageLine& l : lines) {
    std::snprintf(line, sizeof line, "\n%-24s%s", l.option, l.text);
    *out += line;
  }
}

}  // namespace

std::string linkc_banner() {
  char version[120];
  std::snprintf(version, sizeof version, "%s, %s, %s\n", kVersionString, kBuildDate, kBuildTime);
  return std::string("QeLinkC (Object Server)\n") + "Copyright (c) the Sarvint9 makers\n" + version;
}

std::string linkc_usage() {
  std::string out = "Function: display redirection and remote file access (Server)\nOptions:";
  add_lines(&out, kOptions);
  out += "\n\nOptions for serial connections:";
  add_lines(&out, kSerialOptions);
  return out;
}

}  // namespace qe::link
