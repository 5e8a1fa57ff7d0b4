// The archiver's interface defaults: reports go to the debug channel, and the
// answers are the ones that lose nothing.
#include <string>

#include "library/trace/debug_channel.h"
#include "tools/QeArchive/archive.h"

namespace qe {

std::string archive_text(ArchiveText text, const std::string& a) {
  switch (text) {
    case ArchiveText::cant_create: return "Can't create \"" + a + "\"";
    case ArchiveText::read_error: return "Read error in \"" + a + "\"";
    case ArchiveText::write_error: return "Can't write to \"" + a + "\"";
    case ArchiveText::cant_make_directory: return "Can't make the directory \"" + a + "\"";
    case ArchiveText::data_damaged: return "The data of \"" + a + "\" are damaged";
    case ArchiveText::cant_open: return "Can't open \"" + a + "\"";
    case ArchiveText::wrong_password: return "Wrong password";
    case ArchiveText::password_too_long: return "The password of \"" + a + "\" is longer than 32 characters";
    case ArchiveText::entry_outside: return "\"" + a + "\" would be written outside the destination; not extracted";
    case ArchiveText::entry_not_stored: return "\"" + a + "\" was not stored in the archive; extracted empty";
    case ArchiveText::not_an_archive: return "\"" + a + "\" is no archive or is damaged";
    case ArchiveText::script_cant_create: return "Can't create the script \"" + a + "\"";
    case ArchiveText::unnamed_archive: return "Error in script: Unnamed archive entry";
    case ArchiveText::module_failed: return "No data module was made of \"" + a + "\"; the archive is kept";
    case ArchiveText::module_refused: return "\"" + a + "\" cannot be passed to mkdatmod";
    case ArchiveText::expansion_refused:
      return "\"" + a + "\" would expand more than the bound (-ratio=) allows; not extracted";
    case ArchiveText::no_space: return "Not enough free space for \"" + a + "\"; not extracted";
    case ArchiveText::open_refused: return "\"" + a + "\" holds a double quote; it is not opened";
  }
  return a;
}

int ArchiveUi::report(ArchiveText text, const std::string& argument) {
  qe_dll_printf("QeArchive: %s\n", archive_text(text, argument).c_str());
  return kAnswerOk;
}

bool ArchiveUi::ask_password(std::string*) { return false; }

OverwriteAnswer ArchiveUi::ask_overwrite(const std::string&) { return OverwriteAnswer::skip; }

void ArchiveUi::progress(int, const std::string&) {}

void ArchiveUi::show_archive(const std::string&, int, const std::string&) {}

void ArchiveUi::print(const std::string& text) { qe_dll_printf("%s", text.c_str()); }

MissingAnswer ArchiveUi::missing_file(const std::string&, std::string*) { return MissingAnswer::keep; }

std::string ArchiveUi::choose_name(const std::string&) { return ""; }

void ArchiveUi::command_started(const std::string&) {}

void ArchiveUi::command_output(const std::string&) {}

void ArchiveUi::archive_built(int, const std::string&) {}

ArchiveTable& ArchiveTable::operator=(const ArchiveTable& other) {
  if (this == &other) return *this;
  clear();
  entries.reserve(other.entries.size());
  for (const archive_entry& e : other.entries) add_copy(e);
  return *this;
}

void ArchiveTable::add_copy(const archive_entry& e) {
  archive_entry c = e;
  c.path = e.path ? keep(e.path) : nullptr;
  c.dest_dir = e.dest_dir ? keep(e.dest_dir) : nullptr;
  c.dest_name = e.dest_name ? keep(e.dest_name) : nullptr;
  entries.push_back(c);
}

ArchiveUi& ArchiveSettings::interface() {
  static ArchiveUi defaults;
  return ui ? *ui : defaults;
}

}  // namespace qe
