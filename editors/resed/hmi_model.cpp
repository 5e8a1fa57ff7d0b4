#include "editors/resed/hmi_model.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "editors/resed/hmi_variables.h"
#include "editors/resed/resed_state.h"
#include "editors/shared/hmi/hmi_editor.h"
#include "library/Sarvint9.h"
#include "library/files/dirs.h"
#include "library/objects/dialogs.h"
#include "library/objects/lists.h"
#include "library/resources/languages.h"
#include "library/resources/resources.h"
#include "library/text/text.h"

namespace qe::resed {
namespace {

constexpr size_t kPathBuffer = 1000;
constexpr size_t kProjectNameLength = 99;
constexpr int kVariableList = 397;

std::string utf8_of(const std::u16string& text) {
  std::vector<char> out(text.size() * 4 + 1, 0);
  wcs_to_utf8(reinterpret_cast<const qe_wchar*>(text.c_str()), out.data());
  return out.data();
}

std::u16string utf16_of(const std::string& text) {
  std::vector<qe_wchar> out(text.size() + 1, 0);
  utf8_to_wcs(text.c_str(), out.data());
  return reinterpret_cast<const char16_t*>(out.data());
}

std::string base_name(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// "new", "new1" ...: the names rsc_new gives a resource not saved yet.
bool never_saved(const std::string& name) {
  if (name.rfind("new", 0) != 0) return name.empty();
  return name.find_first_not_of("0123456789", 3) == std::string::npos;
}

bool is_relative(const std::string& path) {
  return !path.empty() && path[0] != '/' && !(path.size() > 1 && path[1] == ':');
}

void remove_work_copy() {
  Designer& d = designer();
  if (!d.hmi_work_xml.empty()) unlink(utf8_of(d.hmi_work_xml).c_str());
  d.hmi_work_xml.clear();
}

// The project services (references, the working-copy update) work on the
// designer's model and its copy.
void share_with_services() {
  const Designer& d = designer();
  hmied::HmiEditorState& s = hmied::hmi_editor();
  s.project = d.hmi_model;
  s.path = d.hmi_model ? d.hmi_work_xml : u"";
  s.resource = d.edited_rsc;
  s.forms = d.form_rsc;
}

void show_directory_error(const std::u16string& dir) {
  qe_dialogboxW(reinterpret_cast<const qe_wchar*>(u"Can't access directory\n\"%s\"!"), 3, -1, -1, -1,
                reinterpret_cast<const qe_wchar*>(dir.c_str()));
}

}  // namespace

std::string installation_dir() {
  const Designer& d = designer();
  if (!d.install_dir.empty()) return d.install_dir;
  char buffer[2048] = {};
  return qe_get_sarvint9_pathA(buffer) == -1 ? "" : buffer;
}

std::string hmi_xml_path_of(const std::string& name) {
  std::string path = name;
  const size_t last = name.rfind('/');
  if (last != std::string::npos && last > 0) {
    const size_t before = name.rfind('/', last - 1);
    const size_t start = before == std::string::npos ? 0 : before + 1;
    const std::string dir = name.substr(start, last - start);
    // base/de/app and base/en/app share base/app.xml.
    if (!dir.empty() && qe_get_lang_id(dir.c_str()) != -1) path = name.substr(0, start) + name.substr(last + 1);
  }
  path += ".xml";
  if (is_relative(path)) {
    const std::string install = installation_dir();
    if (install.empty()) return "";
    path = install + "/RSC/" + path;
  }
  return path.size() < kPathBuffer ? path : "";
}

std::u16string hmi_work_path(const std::string& file, long process) {
  qe_wchar user[QE_USER_PATH_BUFFER + 1] = {};
  if (qe_get_sarvint9_user_pathW(user) < 0) return u"";
  const std::u16string dir = std::u16string(reinterpret_cast<const char16_t*>(user)) + u"/TMP";
  const std::string dir8 = utf8_of(dir);
  mkdir(dir8.c_str(), 0700);
  struct stat st {};
  if (stat(dir8.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || access(dir8.c_str(), W_OK | X_OK) != 0) {
    show_directory_error(dir);
    return u"";
  }
  // The process id keeps two designers on projects of one base name apart.
  if (process < 0) process = static_cast<long>(getpid());
  return dir + u"/" + utf16_of(std::to_string(process) + "_" + base_name(file));
}

void hmi_model_drop() {
  Designer& d = designer();
  hmied::HmiEditorState& s = hmied::hmi_editor();
  if (s.project == d.hmi_model) {
    s.project = nullptr;
    s.path.clear();
  }
  if (d.hmi_model) XML_FreeStruct(d.hmi_model);
  d.hmi_model = nullptr;
  remove_work_copy();
}

std::string hmi_model_load(const std::string& name) {
  Designer& d = designer();
  hmi_model_drop();
  if (name.empty() || name == "new") return "";
  const std::string path = hmi_xml_path_of(name);
  if (path.empty()) return "";
  hmi_project* p = XML_ReadFileA(path.c_str());
  if (!p) return "";
  share_with_services();  // the question of unknown names uses the designer's form
  hmied::hmi_rename_references_dialog(p);
  if (p->model_count <= 0) {
    XML_FreeStruct(p);
    return "";
  }
  d.hmi_model = p;
  if (!p->project_name || !*p->project_name) {
    if (p->project_name) qe_free(p->project_name);
    p->project_name = AllocString(base_name(name).substr(0, kProjectNameLength).c_str());
  }
  const std::u16string work = hmi_work_path(p->file_name ? p->file_name : path);
  if (work.empty()) return "";
  const std::string work8 = utf8_of(work);
  if (p->file_name) qe_free(p->file_name);
  p->file_name = AllocString(work8.c_str());
  if (XML_WriteFileW(p, reinterpret_cast<const qe_wchar*>(work.c_str())) != 1) {
    unlink(work8.c_str());
    return "";
  }
  d.hmi_work_xml = work;
  share_with_services();
  return work8;
}

hmi_project* hmi_model_create(const std::string& name) {
  Designer& d = designer();
  hmi_model_drop();
  const std::string path = name.empty() ? "" : hmi_xml_path_of(name);
  if (path.empty()) return nullptr;
  auto* p = static_cast<hmi_project*>(qe_alloc(sizeof(hmi_project)));
  if (!p) return nullptr;
  p->file_name = AllocString(path.c_str());
  p->project_name = AllocString(base_name(name).substr(0, kProjectNameLength).c_str());
  p->cycle = 50;
  p->delay = 300;
  p->delay_interval = 30;
  d.hmi_model = p;
  d.hmi_work_xml = hmi_work_path(path);
  if (!d.hmi_work_xml.empty() && XML_WriteFileW(p, reinterpret_cast<const qe_wchar*>(d.hmi_work_xml.c_str())) != 1)
    d.hmi_work_xml.clear();
  share_with_services();
  // A resource not saved yet has its path in the installation: its first save
  // writes the file. A file already there (unreadable, or without sources)
  // stays as the user left it.
  struct stat st {};
  if (!never_saved(name) && stat(path.c_str(), &st) != 0) XML_WriteFileA(p, path.c_str());
  return p;
}

int hmi_mode_set(int on) {
  Designer& d = designer();
  if (on == 0) {
    hmi_model_drop();
    d.hmi_xml_path.clear();
    d.hmi_mode = 0;
    if (d.form_rsc >= 0) {
      CurrentRsc form(d.form_rsc);
      qe_set_listA(kMainTree, kVariableList, nullptr, 0, 0, nullptr, 1);
    }
    return 0;
  }
  if (on == 1) d.hmi_mode = 1;
  if (d.hmi_mode && !d.hmi_model) {
    d.hmi_xml_path = hmi_model_load(d.edited_rsc_name);
    // A model kept without a working copy is not replaced by a new one.
    if (!d.hmi_model && hmi_model_create(d.edited_rsc_name)) variable_file_add(d.hmi_model, "QeLocal.xml");
  }
  if (d.hmi_mode && d.hmi_xml_path.empty() && !d.edited_rsc_name.empty())
    d.hmi_xml_path = hmi_xml_path_of(d.edited_rsc_name);
  return d.hmi_mode;
}

}  // namespace qe::resed
