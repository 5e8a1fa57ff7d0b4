#include "web_state.h"

#include <cstring>

#include "server/core/standin_server.h"
#include "server/objects/text_queries.h"

namespace qe {

WebState& web_state() {
  static WebState s;
  return s;
}

void read_web_options(int argc, char** argv) {
  static constexpr char kOption[] = "-httpd_whitelist=";
  for (int i = 1; i < argc && std::strcmp(argv[i], "-e") != 0; ++i)
    if (std::strncmp(argv[i], kOption, sizeof kOption - 1) == 0) web_state().white_list_file = argv[i] + sizeof kOption - 1;
}

std::string web_directory() { return get_rscpath() + "/WebVisu"; }

std::string white_list_file_name() {
  const std::string& named = web_state().white_list_file;
  return named.empty() ? web_directory() + "/WhiteList.txt" : named;
}

std::string peer_text(uint32_t a) {
  return std::to_string(a & 0xFF) + "." + std::to_string(a >> 8 & 0xFF) + "." + std::to_string(a >> 16 & 0xFF) + "." +
         std::to_string(a >> 24);
}

}  // namespace qe
