// Reading hand-made project texts in the HMI tests.
#pragma once
#include <memory>
#include <string>

#include "library/core/heap.h"
#include "library/hmi/hmi.h"
#include "tests/support/fixtures.h"

namespace qe::test {

struct ProjectFree {
  void operator()(hmi_project* p) const { XML_FreeStruct(p); }
};
using Project = std::unique_ptr<hmi_project, ProjectFree>;

// Writes `text` into a fresh file and reads it as a project.
inline Project read_project_text(const std::string& text, const std::string& name = "project.xml") {
  TempDir dir;
  write_file(dir.file(name), text);
  return Project(XML_ReadFileA(dir.file(name).c_str()));
}

// A project file around the given sections.
inline std::string project_xml(const std::string& body, const std::string& name = "Plant") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Sarvint9:HMI xmlns:Sarvint9=\"urn:sarvint9:hmi\" name=\"" +
         name + "\" version=\"1.000\" edition=\"0\">\r\n" + body + "</Sarvint9:HMI>\r\n";
}

// Blocks in use on the checked heap.
inline long heap_blocks() {
  long blocks = 0;
  qe_alloc_check(nullptr, &blocks, nullptr, nullptr, nullptr, nullptr);
  return blocks;
}

}  // namespace qe::test
