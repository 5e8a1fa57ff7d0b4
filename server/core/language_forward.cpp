// A second server (or QeLinkC) for a display that already has one hands its
// "-l=" on: it connects as a client, switches every task's language and leaves.
#include <cstring>

#include "api_area_server.h"
#include "library/connection/connect.h"
#include "library/objects/windows.h"
#include "library/resources/languages.h"

namespace qe {

void forward_language_option(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!argv[i] || std::strncmp(argv[i], "-l=", 3) != 0) continue;
    const int language = qe_get_lang_id(argv[i] + 3);
    if (language < 0) continue;
    char name[] = "QeLanguage";
    char* words[] = {name, nullptr};
    if (qe_init_appl(1, words) < 1) continue;
    qe_set_language(-1, language, 2);
    qe_deinit_appl();
  }
}

}  // namespace qe
