// OS-9 data modules: mkdatmod wraps a finished archive for a target
// processor, and the module takes the archive's place.
#include <cstdint>
#include <string>

#include "library/core/programs.h"
#include "library/files/files.h"
#include "tools/QeArchive/archive_format.h"
#include "tools/QeArchive/script.h"

namespace qe {
namespace {

// One row per target: the script's word, the "-m=" words, the module kind and
// the processor word of mkdatmod.
struct TargetRow {
  ModuleTarget target;
  const char* script;
  const char* option1;
  const char* option2;
  const char* kind;
  const char* processor;
};
constexpr TargetRow kTargets[] = {
    {ModuleTarget::m68k, "68K", "68k", "68K", " -to=os9", "68k"},
    {ModuleTarget::x86, "X86", "x86", "X86", " -to=os9000", "386"},
    {ModuleTarget::ppc, "PPC", "PPC", "ppc", " -to=os9000", "ppc"},
    {ModuleTarget::arm, "ARM", nullptr, nullptr, " -to=os9000", "arm"},
    {ModuleTarget::armv5, "ARMV5", "ARMV5", "armv5", " -to=os9000", "armV5"},
    {ModuleTarget::sh4, "SH4", "SH4", "sh4", " -to=os9000", "sh4"},
};

const TargetRow* row_of(ModuleTarget t) {
  for (const TargetRow& r : kTargets)
    if (r.target == t) return &r;
  return nullptr;
}

// One argument of the command line: quoted when it holds a blank. The
// library's splitter drops quotes that open an argument.
std::string arg(const std::string& s) { return s.find_first_of(" \t") == std::string::npos ? s : "\"" + s + "\""; }

// The output is a module when its size word (either byte order) is its length.
bool is_module(const std::string& path) {
  int32_t length = 0;
  if (qe_getstatA(path.c_str(), &length, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr) != 0 || length < 8)
    return false;
  const int file = qe_openA(path.c_str(), QE_FILE_READ);
  if (file < 0) return false;
  uint8_t head[8];
  const bool read = qe_read(file, head, 8) == 8;
  qe_close(file);
  return read && (qez::get_le32(head + 4) == uint32_t(length) || qez::get_be32(head + 4) == uint32_t(length));
}

}  // namespace

ModuleTarget module_target_from_script(const std::string& word) {
  for (const TargetRow& r : kTargets)
    if (word == r.script) return r.target;
  return ModuleTarget::none;
}

ModuleTarget module_target_from_option(const std::string& word) {
  for (const TargetRow& r : kTargets)
    if ((r.option1 && word == r.option1) || (r.option2 && word == r.option2)) return r.target;
  return ModuleTarget::none;
}

const char* module_target_name(ModuleTarget t) {
  const TargetRow* r = row_of(t);
  return r ? r->script : "";
}

bool make_data_module(ArchiveSettings& s, const std::string& path, ModuleTarget target, const std::string& name) {
  const TargetRow* row = row_of(target);
  if (!row || path.size() < 3) return false;
  // Path and name come from a script: neither may add arguments of its own.
  for (const std::string* part : {&path, &name})
    if (part->find('"') != std::string::npos) {
      s.interface().report(ArchiveText::module_refused, *part);
      return false;
    }
  const std::string output = path.substr(0, path.size() - 3) + "new";
  std::string line = "mkdatmod " + arg(path) + " " + arg(output);
  if (!name.empty()) line += " " + arg("-n=" + name);
  line += std::string(row->kind) + " -tp=" + row->processor;
  qe_unlinkA(output.c_str());
  qe_systemA(line.c_str(), 0);
  if (!is_module(output)) {
    qe_unlinkA(output.c_str());
    s.errors++;
    s.interface().report(ArchiveText::module_failed, path);
    return false;
  }
  qe_unlinkA(path.c_str());
  if (qe_renameA(output.c_str(), path.c_str()) != 0) {
    s.errors++;
    s.interface().report(ArchiveText::module_failed, path);
    return false;
  }
  return true;
}

}  // namespace qe
