// A project of `count` local sint32 variables "Plant.v<i>" (value i), read
// from a temporary XML file and made current; its local table's name in
// `table`. Ends the bench program when it cannot be made.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "library/hmi/hmi.h"
#include "library/hmi/hmi_internal.h"

inline hmi_project* load_bench_project(int count, const char* tag, std::string* table) {
  std::string body;
  for (int i = 0; i < count; ++i)
    body += "<variable name=\"v" + std::to_string(i) + "\" type=\"sint32\" value=\"" + std::to_string(i) + "\"/>\n";
  const std::string xml = "<Sarvint9:HMI name=\"Bench\">\n<model name=\"Variables\" class=\"Local\">\n<data>\n"
                          "<memory name=\"Plant\">\n" + body + "</memory>\n</data>\n</model>\n</Sarvint9:HMI>\n";
  const std::string file = "/tmp/" + std::string(tag) + std::to_string(getpid()) + ".xml";
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) std::exit(1);
  std::fwrite(xml.data(), 1, xml.size(), f);
  std::fclose(f);
  hmi_project* project = XML_ReadFileA(file.c_str());
  std::remove(file.c_str());
  if (!project) std::exit(1);
  HMI_InitLocalVariables(project, 0);
  qe::hmi::runtime().current_project = project;
  char name[128];
  hmi_local_table_name(project, name, sizeof name);
  *table = name;
  return project;
}
