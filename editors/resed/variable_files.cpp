// Variable files: the sources of a model read from files, and a source
// written back to one (a Gamma source into the frame of the Gamma file).
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editors/resed/hmi_model.h"
#include "editors/resed/hmi_variables.h"
#include "editors/resed/resed_state.h"
#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/hmi/hmi_heap.h"
#include "library/Sarvint9.h"
#include "library/desktop/file_selector.h"
#include "library/objects/dialogs.h"
#include "library/objects/popups.h"
#include "library/objects/windows.h"

namespace qe::resed {
namespace {

constexpr int kAddFlags = 2048, kSaveFlags = 4384;
constexpr size_t kSelectorRoom = 2000;
constexpr const char* kConfigFiles[] = {"QeSystem.xml", "QeLocal.xml", "Gamma.xml"};

bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

std::string base_name(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool read_text(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

bool write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

std::string text_of(int number) {
  char buffer[2048] = {};
  CurrentRsc form(designer().form_rsc);
  qe_get_textA(-2, number, buffer, 0);
  return buffer;
}

bool editors_running() {
  for (const EditorSlot& s : designer().editors)
    if (s.key != -1) return true;
  return false;
}

// Below a button of the main window, where its popup opens.
void below(int object, int* x, int* y) {
  int w = 0, h = 0;
  CurrentRsc form(designer().form_rsc);
  if (qe_get_work_area_absolut(kMainTree, object, x, y, &w, &h) < 0) *x = *y = -1;
  else *y += h;
}

std::string choose_file(const std::string& start, int flags) {
  std::vector<char> chosen(kSelectorRoom, 0);
  std::snprintf(chosen.data(), chosen.size(), "%s", start.c_str());
  const int r = qe_fselA(nullptr, start.c_str(), "*.xml", 1, chosen.data(), flags);
  if (r != 1 && (r == -1 || !(static_cast<unsigned>(r) & 0x80000000u))) return "";
  return chosen.data();
}

const char* class_of_file(uint32_t flags) {
  if (flags & (HMI_PROJECT_GAMMA | HMI_PROJECT_GAMMA_SYSTEM)) return "Gamma";
  if (flags & HMI_PROJECT_LOGICAD) return "logiCAD";
  if (flags & HMI_PROJECT_RADCASE) return "RadCase";
  return "Local";
}

// The variables of a file read: its data, or the nodes of its first source.
void take_file_nodes(hmi_project* file, data_node** nodes, int32_t* count) {
  *nodes = nullptr;
  *count = 0;
  if (file->nodes && file->node_count > 0) {
    std::swap(*nodes, file->nodes);
    std::swap(*count, file->node_count);
    return;
  }
  for (int32_t e = 0; file->models && e < file->model_count; ++e) {
    hmi_model& m = file->models[e];
    if (!m.nodes || m.node_count <= 0) continue;
    std::swap(*nodes, m.nodes);
    std::swap(*count, m.node_count);
    return;
  }
}

void replace_nodes(hmi_model& m, data_node* nodes, int32_t count) {
  XML_FreeVariables(m.nodes, m.node_count);
  m.nodes = nodes;
  m.node_count = count;
}

void show_unreadable(const std::string& path) {
  qe_dialogboxA("Can't read variables from\n\"%s\"!", 9, QE_BOX_OK, -1, -1, path.c_str());
}

// Where the "action" elements of a text lie: each from "<action" to its end.
std::vector<std::string> action_elements(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = text.find("<action"); at != std::string::npos; at = text.find("<action", at + 1)) {
    const char next = at + 7 < text.size() ? text[at + 7] : 0;
    if (next != ' ' && next != '>' && next != '/' && next != '\t' && next != '\r' && next != '\n') continue;
    const size_t gt = text.find('>', at);
    if (gt == std::string::npos) break;
    size_t end = gt + 1;
    if (text[gt - 1] != '/') {
      const size_t close = text.find("</action>", gt);
      if (close == std::string::npos) break;
      end = close + 9;
    }
    out.push_back(text.substr(at, end - at));
    at = end - 1;
  }
  return out;
}

}  // namespace

std::string gamma_splice(const std::string& frame, const std::string& rendering) {
  const size_t fo = frame.find("<data>"), ro = rendering.find("<data>");
  if (fo == std::string::npos || ro == std::string::npos) return "";
  const size_t fc = frame.find("</data>", fo), rc = rendering.find("</data>", ro);
  if (fc == std::string::npos || rc == std::string::npos) return "";
  std::string out = frame.substr(0, fo) + "\n\t<data>\n\t\t";
  // The frame's actions stay: the Gamma file keeps them beside the variables.
  for (const std::string& a : action_elements(frame.substr(fo, fc - fo))) out += a + "\n\t\t";
  size_t body = ro + 6;
  while (body < rc && (rendering[body] == '\t' || rendering[body] == ' ')) ++body;
  out += rendering.substr(body, rc + 7 - body);
  out += frame.substr(fc + 7);
  return out;
}

int variable_file_write(hmi_model* entry, const std::string& path) {
  if (!entry || path.empty()) return 0;
  const std::string backup = path + ".bak";
  const bool moved = exists(path) && std::rename(path.c_str(), backup.c_str()) == 0;
  const int version = qe_get_version();
  hmi_project record{};
  record.nodes = entry->nodes;
  record.node_count = entry->node_count;
  record.file_name = entry->name;
  record.version_major = version / 1000;
  record.version_minor = version % 1000;
  record.edition = 1;
  hmied::set_heap_text(&entry->name, path.c_str());
  const bool gamma = entry->class_name && std::strcmp(entry->class_name, "Gamma") == 0;
  if (!gamma) {
    if (XML_WriteFileA(&record, path.c_str()) == 1) return 1;
    if (moved) std::rename(backup.c_str(), path.c_str());
    return 0;
  }
  int32_t length = 0;
  char* text = XML_WriteFileToMemory(&record, "Gamma", &length);
  const std::string rendering = text ? std::string(text, static_cast<size_t>(length)) : "";
  if (text) qe_free(text);
  // The frame of the file written over, else the installation's template.
  std::string frame;
  const bool framed = read_text(moved ? backup : path, &frame) ||
                      read_text(installation_dir() + "/CONFIG/Gamma.xml", &frame);
  const std::string spliced = framed ? gamma_splice(frame, rendering) : "";
  if (spliced.empty()) return 0;
  if (write_text(path, spliced)) return 1;
  if (moved) std::rename(backup.c_str(), path.c_str());
  return 0;
}

int variable_file_add(hmi_project* p, const char* which) {
  if (!p) return 0;
  Designer& d = designer();
  if (editors_running()) {
    qe_dialogA(d.form_rsc, kEditorsRunningDialog, "");
    return 0;
  }
  std::string path;
  if (which) {
    path = installation_dir() + "/CONFIG/" + which;
  } else {
    std::string start;
    for (int32_t e = 0; start.empty() && p->models && e < p->model_count; ++e)
      if (p->models[e].name) start = p->models[e].name;
    path = choose_file(start, kAddFlags);
    if (path.empty()) return 0;
  }
  hmi_project* file = XML_ReadFileA(path.c_str());
  data_node* nodes = nullptr;
  int32_t count = 0;
  if (file) take_file_nodes(file, &nodes, &count);
  const uint32_t flags = file ? file->flags : 0;
  if (file) XML_FreeStruct(file);
  if (!nodes) {
    show_unreadable(path);
    return 1;
  }
  const bool gamma_file = (flags & (HMI_PROJECT_GAMMA | HMI_PROJECT_GAMMA_SYSTEM)) != 0;
  for (int32_t e = 0; p->models && e < p->model_count; ++e) {
    hmi_model& m = p->models[e];
    const bool gamma = gamma_file && m.class_name && std::strcmp(m.class_name, "Gamma") == 0;
    if (!gamma && base_name(m.name ? m.name : "") != base_name(path)) continue;
    if (qe_dialogA(d.form_rsc, kSameSourceDialog, path.c_str()) == QE_YES) {
      if (gamma) {
        hmied::hmi_update_references(p, m.nodes, m.node_count, nodes, count);
        hmied::set_heap_text(&m.name, path.c_str());
      }
      replace_nodes(m, nodes, count);
    } else {
      XML_FreeVariables(nodes, count);
    }
    return 1;
  }
  hmi_model* added = hmied::append_record(&p->models, &p->model_count);
  if (!added) {
    XML_FreeVariables(nodes, count);
    return 1;
  }
  added->class_name = hmied::heap_text(class_of_file(flags));
  added->name = hmied::heap_text(path);
  added->nodes = nodes;
  added->node_count = count;
  return 1;
}

int variable_file_add_menu(hmi_project* p) {
  Designer& d = designer();
  if (!d.hmi_mode) {
    hmi_mode_set(1);
    p = d.hmi_model;
  }
  if (!p) return 0;
  bool system = false, local = false, gamma = false;
  for (int32_t e = 0; p->models && e < p->model_count; ++e) {
    const std::string c = p->models[e].class_name ? p->models[e].class_name : "";
    const std::string f = p->models[e].name ? p->models[e].name : "";
    if (c.find("Local") != std::string::npos) (f.find("QeSystem.xml") != std::string::npos ? system : local) = true;
    if (c.find("Gamma") != std::string::npos) gamma = true;
  }
  const bool off[5] = {system, local, gamma, true, false};
  std::string texts[5];
  const char* entries[5] = {};
  for (int k = 0; k < 5; ++k) {
    texts[k] = (off[k] ? std::string(1, char(QE_POPUP_ENTRY_DISABLED)) : "") + text_of(kSourceMenuFirstText + k);
    entries[k] = texts[k].c_str();
  }
  int x = -1, y = -1;
  below(kAddSourceButton, &x, &y);
  const int chosen = _qe_popup(5, x, y, QE_POPUP_8BIT, reinterpret_cast<const void* const*>(entries));
  if (chosen < 0 || chosen > 4 || chosen == 3 || off[chosen]) return 0;
  return variable_file_add(p, chosen < 3 ? kConfigFiles[chosen] : nullptr);
}

std::string variable_file_offered_path(const hmi_model& entry) {
  const std::string file = entry.name ? entry.name : "";
  bool config = false;
  for (const char* c : kConfigFiles) {
    const std::string tail = std::string("CONFIG/") + c;
    config = config || (file.size() >= tail.size() && file.compare(file.size() - tail.size(), tail.size(), tail) == 0);
  }
  const std::string& rsc = designer().edited_rsc_name;
  const size_t slash = rsc.rfind('/');
  if (!config || slash == std::string::npos) return file;
  const bool gamma = entry.class_name && std::strcmp(entry.class_name, "Gamma") == 0;
  return rsc.substr(0, slash + 1) + (gamma ? "system.xml" : "variables.xml");
}

int variable_file_save_as(hmi_project* p) {
  if (!p || p->model_count <= 0) return 0;
  std::vector<std::string> texts;
  for (int32_t e = 0; e < p->model_count; ++e) {
    const hmi_model& m = p->models[e];
    char line[2200];
    if (m.name && *m.name)
      std::snprintf(line, sizeof line, "%s: \"%s\"", m.class_name ? m.class_name : "", m.name);
    else
      std::snprintf(line, sizeof line, "%s:", m.class_name ? m.class_name : "");
    texts.push_back(line);
  }
  std::vector<const char*> entries;
  for (const std::string& t : texts) entries.push_back(t.c_str());
  int x = -1, y = -1;
  below(kSaveSourceButton, &x, &y);
  const int chosen = _qe_popup(static_cast<int>(entries.size()), x, y, QE_POPUP_8BIT,
                               reinterpret_cast<const void* const*>(entries.data()));
  if (chosen < 0 || chosen >= p->model_count) return 0;
  const std::string path = choose_file(variable_file_offered_path(p->models[chosen]), kSaveFlags);
  if (path.empty()) return 0;
  return variable_file_write(&p->models[chosen], path);
}

}  // namespace qe::resed
