#include "web_state.h"

#include <cstring>

#include "library/trace/debug_channel.h"
#include "qe_types.h"
#include "server/core/options.h"
#include "server/core/standin_server.h"
#include "server/objects/text_queries.h"

namespace qe {

WebState& web_state() {
  static WebState s;
  return s;
}

namespace {

// A bound from "-<name>=<n>", n in least..most; the default stays otherwise.
template <typename T>
void read_bound(int argc, char** argv, const char* name, int32_t least, int32_t most, int32_t scale, T& bound) {
  if (!has_option(argc, argv, name)) return;
  int32_t v = 0;
  if (get_option(argc, argv, name, &v) == QE_FAILURE || v < least || v > most) {
    qe_dll_printf("Sarvint9: -%s: a number from %d to %d is expected\n", name, static_cast<int>(least),
                  static_cast<int>(most));
    return;
  }
  bound = static_cast<T>(static_cast<int64_t>(v) * scale);
}

}  // namespace

void read_web_options(int argc, char** argv) {
  static constexpr char kOption[] = "-httpd_whitelist=";
  WebState& w = web_state();
  for (int i = 1; i < argc && std::strcmp(argv[i], "-e") != 0; ++i)
    if (std::strncmp(argv[i], kOption, sizeof kOption - 1) == 0) w.white_list_file = argv[i] + sizeof kOption - 1;
  read_bound(argc, argv, "httpd_idle", 1, 86400, 1000, w.idle_ms);
  read_bound(argc, argv, "httpd_per_address", 1, 32, 1, w.unproven_per_address);
  read_bound(argc, argv, "httpd_output", 4, 1 << 20, 1024, w.output_bound);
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
