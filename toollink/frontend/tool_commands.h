/* What the front end hands the console program WinOvtConfig and reads back:
 * its argument vectors, the port strings, the private folder of the exchange
 * files, the identification file and the tool-options word. */
#ifndef QE_TOOLLINK_FRONTEND_TOOL_COMMANDS_H
#define QE_TOOLLINK_FRONTEND_TOOL_COMMANDS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "toollink/ovtcfg.h"
#include "toollink/ovtintcfg.h"

#define OVT_ID_FILE "ovt_id.bin"
#define OVT_WLAN_FILE "ovt_wlan.bin"
#define OVT_SW_FILE "ovt_sw.bin"
#define OVT_SIDE_IRDA 0
#define OVT_SIDE_RF 1
#define OVT_VERSION_TEXT "1.5.0.1888"

extern "C" {
/* 0 and the port string; -2 when that side has no connection type. */
int OvtFreeChannel(const ST_ACCU_CONNECTION* connection, int side, char* port, int size);
/* Bits 0-7 toolConfig, 12-19 ucWlanType, 20-25 ucWlanTypeEx. */
uint32_t OvtGenerateOptions(const COMM_CONNECT_R* tool);
/* The console program's language code of a client language. */
int eLangFromQeLang(int language);
/* 1 valid, 0 illegal. */
int OvtCheckXBeeChannel(const ST_XBEE* xbee, int value);
int OvtCheckXBeePanId(const ST_XBEE* xbee, int value);
int OvtCheckXBeeEncryption(const ST_XBEE* xbee, int value);
int OvtCheckXBeePower(const ST_XBEE* xbee, int value);
}

namespace qe::frontend {

using Command = std::vector<std::string>;

/* The console program beside this program. */
std::string console_program();
/* "WinOvtConfig", "-c", port, then the action's options: each value is one
 * argument, so no text from a form or a tool adds arguments. */
Command ovt_command(const std::string& port, const std::vector<std::string>& options);
/* The command as the messages show it. */
std::string command_text(const Command& command);

/* A folder of this user alone (0700, made with mkdtemp below TEMP, else
 * TMPDIR, else the system's temporary folder) for one action's exchange
 * files; it goes with them when the object does. */
class ExchangeDir {
 public:
  ExchangeDir();
  ~ExchangeDir();
  ExchangeDir(const ExchangeDir&) = delete;
  ExchangeDir& operator=(const ExchangeDir&) = delete;
  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  std::string file(const char* name) const { return path_ + "/" + name; }
  /* A new file of `size` bytes, 0600, never through a link: false when it
   * cannot be made or written whole. */
  bool write(const char* name, const void* data, size_t size) const;

 private:
  std::string path_;
};

/* The identification file: the record and the sub-type, every field in its
 * place; false when it is shorter than 136 bytes. */
bool decode_ovt_id(const uint8_t* bytes, size_t size, COMM_CONNECT_R* tool, uint32_t* subtype);
/* A fixed-width text of the record, never read past its width. */
std::string field_text(const char* field, size_t width);
/* The lines "Configuration\t", "IRDA Conf.\t", "RF Conf.\t" and their names. */
std::vector<std::string> option_lines(uint32_t options);
/* Above 2.1.38: the tool takes certificate packages. */
bool supports_eap_tls(const COMM_CONNECT_R* tool);

}  // namespace qe::frontend

#endif
