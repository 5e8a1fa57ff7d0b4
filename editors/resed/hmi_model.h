// The HMI model of the edited resource: where its project file lies, the
// working copy the window editors read, and switching HMI mode on and off.
#pragma once
#include <string>

#include "library/hmi/hmi.h"

namespace qe::resed {

// The installation directory (the designer's, else the library's).
std::string installation_dir();

// The project file of a resource: language directories share one file
// (base/de/app and base/app give base/app.xml); a relative name lies under
// the installation's RSC. Empty when the path would not fit 1,000 bytes.
std::string hmi_xml_path_of(const std::string& name);

// The working copy of a project file: <user>/TMP/<process>_<base name>, the
// directory made when missing. Empty, after telling the user, when it cannot
// be reached. `process` below 0 stands for this process.
std::u16string hmi_work_path(const std::string& file, long process = -1);

// Reads the resource's project into designer().hmi_model and writes its
// working copy; the copy's UTF-8 path, or empty (then no model, or a model
// without a working copy).
std::string hmi_model_load(const std::string& name);

// A new project for the resource (timing 50, 300, 30) as designer().hmi_model.
// Its file is written only for a resource saved before and when no file of
// that name exists yet.
hmi_project* hmi_model_create(const std::string& name);

// 1 loads or makes the model, 0 drops it, -1 keeps the mode and makes sure a
// model is there when it is on. The mode.
int hmi_mode_set(int on);

// Frees the model and removes its working copy.
void hmi_model_drop();

}  // namespace qe::resed
