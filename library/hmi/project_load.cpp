// Loading a project for the runtime: its resource into the server, the XML
// beside it, the task's icon and name, the remembered variables and the
// initial program list.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/files/dirs.h"
#include "library/hmi/hmi_internal.h"
#include "library/objects/dialogs.h"
#include "library/objects/windows.h"
#include "library/resources/languages.h"
#include "library/resources/resources.h"

namespace qe::hmi {

namespace {

constexpr int32_t kStart = 1, kLoadResource = 4, kKeepRemembered = 0x10;
constexpr int32_t kNoProject = 65549, kNotLoaded = 65550;

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The resource's path without ".rsc": the name as given when it exists, else
// under the installation's RSC folder for a relative name.
std::string resource_path(const char* name) {
  std::string path = name;
  if (path.find(".rsc") == std::string::npos) path += ".rsc";
  const bool relative = !name[0] || (name[0] != '/' && name[1] != ':');
  if (!exists(path) && relative) {
    char install[2000] = {};
    if (qe_get_sarvint9_pathA(install) >= 0) {
      path = std::string(install) + "/RSC/" + name;
      if (path.find(".rsc") == std::string::npos) path += ".rsc";
    }
  }
  if (const size_t dot = path.rfind(".rsc"); dot != std::string::npos && dot + 4 == path.size()) path.resize(dot);
  return path;
}

std::string base_name(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

hmi_project* empty_project(const std::string& file) {
  auto* p = static_cast<hmi_project*>(qe_calloc(1, sizeof(hmi_project)));
  if (p) p->file_name = dup_text(file);
  return p;
}

}  // namespace

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API int HMI_LoadResource(const char* name, int32_t* window_id, int32_t flags, int32_t* resource_id,
                            hmi_project** project) {
  if (resource_id) *resource_id = -1;
  if (!name) name = "";
  Runtime& rt = runtime();
  const std::string path = resource_path(name);
  int rsc = -1;
  if (flags & (kStart | kLoadResource)) {
    rsc = qe_rs_loadA(path.c_str());
    if (rsc < 0) {
      // Ends with 1: the session could not start.
      message_box(std::string("Can't open ") + name);
      qe_deinit_appl();
      std::exit(1);
    }
  }
  rt.current_project = XML_ReadFileA((path + ".xml").c_str());
  if (resource_id) *resource_id = rsc;
  if (project) *project = rt.current_project;
  if (!(flags & kStart)) return rt.current_project ? 0 : kNoProject;

  hmi_add_project_resource(name, rsc);
  hmi_project* p = rt.current_project;
  if (p && p->task) {
    if (p->task->icon_name) {
      for (int32_t i = 0; p->names && i < p->name_count; ++i)
        if (!std::strcmp(p->names[i].name, p->task->icon_name)) {
          qe_set_task_icon(2, rsc, p->names[i].window_id, p->names[i].object_id);
          break;
        }
    }
    if (p->task->name && p->task->name[0]) {
      rt.task_name = p->task->name;
      qe_set_task_iconnameW(p->task->name);
    }
  }
  // The task's language, when the project has it with its flag.
  if (const int language = qe_get_language(-1); p && language > 0) {
    int32_t n = 0;
    hmi_language* languages = HMI_EnumLanguages(p->file_name, &n, language);
    if (languages && n > 0 && languages[0].flag_icon) hmi_set_project_language(p, language, &languages[0]);
    free_languages(languages, n);
  }
  if (window_id) {
    char user[QE_USER_PATH_BUFFER] = {};
    qe_get_sarvint9_user_pathA(user);
    const std::string remembered = std::string(user) + "/" + base_name(path) + ".xml";
    if (rt.config_project) XML_FreeStruct(rt.config_project);
    rt.config_project = XML_ReadFileA(remembered.c_str());
    if (!rt.config_project) rt.config_project = empty_project(remembered);
  }
  if (p) {
    HMI_InitLocalVariables(p, 1);
    hmi_store_project_tables(rsc);
    if (!(flags & kKeepRemembered)) XML_RebuildConfig();
    run_program_actions(p->initial_count, p->initial, window_id);
  }
  hmi_store_project_tables(rsc);
  error_context() = ErrorContext{};
  return rsc < 0 ? kNotLoaded : 0;
}

}  // extern "C"
