// Reading hand-made project texts in the HMI tests.
#pragma once
#include <memory>
#include <string>

#include <unistd.h>

#include "library/core/heap.h"
#include "library/events/events.h"
#include "library/hmi/hmi.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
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

// A connected task shows its errors in the error window and waits there: an
// OK queued beforehand confirms the first one.
inline bool queue_error_window_ok() {
  Qe_event ok{};
  ok.tree = 2;
  ok.object = -3;
  ok.from = getpid();
  return qe_send_task_event_ext(getpid(), &ok) >= 0;
}

// What the error window showed, as the debug line an unconnected task prints
// ("HMI_Error: <object>, <text>\n"); empty when no error was shown.
inline std::string error_window_report() {
  const int own = hmi_project_resource_by_name("QeHMI");
  if (own < 0) return "";
  const int before = qe_rs_name();
  qe__rs_change(own);
  char object[300] = {}, text[2000] = {};
  qe_get_textA(2, 79, object, -1);
  qe_get_textA(2, 49, text, -1);
  qe__rs_change(before);
  return std::string("HMI_Error: ") + object + ", " + text + "\n";
}

}  // namespace qe::test
