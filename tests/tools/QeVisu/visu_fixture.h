// The viewer's test plant: the fixture resource Plant (main and details
// windows) copied into a folder with its project, whose main window shows a
// ramp generator's level as text and slider.
#pragma once
#include <string>

#include "tests/library/hmi/hmi_fixture.h"
#include "tests/support/fixtures.h"

namespace qe::test {

// Object numbers of Plant.form.
constexpr int kPlantMain = 0, kPlantDetails = 1;
constexpr int kLevelText = 1, kDetailsButton = 3, kBackButton = 6;
// Boxes in the main window: x, y from the upper left, width, height.
constexpr int kDetailsBox[4] = {12, 80, 100, 26};
constexpr int kSetpointBox[4] = {12, 120, 200, 22};

// `guarded`: "Details" asks for the password 1234 (Plant.Code) first.
inline std::string plant_project(bool guarded = false) {
  const std::string program =
      "<program>\n<main>\n<initial>\n<action cmd=\"SET_TASK_NAME\" name=\"Tank farm\"/>\n"
      "<action cmd=\"OPEN_WINDOW\" name=\"Main\"/>\n<action cmd=\"EXIT\" name=\"Main\"/>\n</initial>\n</main>\n"
      "<window name=\"Main\">\n"
      "<object name=\"LEVEL_TEXT\">\n<action cmd=\"TEXT\" variable=\"Gen1.Value\" class=\"Generator\" "
      "format=\"Level $(x)\"/>\n</object>\n"
      "<object name=\"LEVEL_SLIDER\">\n<action cmd=\"SLIDER\" variable=\"Gen1.Value\" class=\"Generator\" "
      "amin=\"0\" amax=\"100\"/>\n</object>\n"
      "<object name=\"DETAILS\">\n<action cmd=\"OPEN_WINDOW\" name=\"Details\"" +
      std::string(guarded ? " password=\"Plant.Code\"" : "") + "/>\n</object>\n"
      "<object name=\"SETPOINT_TEXT\">\n<action cmd=\"TEXT\" variable=\"Plant.Setpoint\" format=\"$(x)\"/>\n"
      "<action cmd=\"INPUT\" variable=\"Plant.Setpoint\" window=\"Main\" object=\"SETPOINT_TEXT\"/>\n"
      "</object>\n</window>\n"
      "<window name=\"Details\">\n"
      "<object name=\"LEVEL_DETAIL\">\n<action cmd=\"TEXT\" variable=\"Plant.Level\" format=\"$(f.x)\"/>\n</object>\n"
      "<object name=\"BACK\">\n<action cmd=\"CLOSE_WINDOW\" name=\"Details\"/>\n</object>\n</window>\n</program>\n";
  const std::string names =
      "<names>\n<window name=\"Main\" id=\"0\">\n<define name=\"LEVEL_TEXT\" id=\"1\"/>\n"
      "<define name=\"LEVEL_SLIDER\" id=\"2\"/>\n<define name=\"DETAILS\" id=\"3\"/>\n"
      "<define name=\"SETPOINT_TEXT\" id=\"4\"/>\n</window>\n"
      "<window name=\"Details\" id=\"1\">\n<define name=\"LEVEL_DETAIL\" id=\"5\"/>\n"
      "<define name=\"BACK\" id=\"6\"/>\n</window>\n</names>\n";
  // A ramp over a minute: it moves every few hundred milliseconds.
  const std::string model =
      "<model name=\"Variables\" class=\"Local\">\n<data>\n<memory name=\"Plant\">\n"
      "<variable name=\"Level\" type=\"double\" value=\"1.5\"/>\n"
      "<variable name=\"Setpoint\" type=\"sint32\" value=\"50\" min=\"0\" max=\"100\"/>\n"
      "<variable name=\"Code\" type=\"string\" value=\"1234\"/>\n</memory>\n"
      "<generator name=\"Gen1\" type=\"ramp\">\n"
      "<variable name=\"Value\" type=\"sint32\" value=\"0\" min=\"0\" max=\"100\"/>\n"
      "<variable name=\"Increment\" type=\"sint32\" value=\"1\"/>\n"
      "<variable name=\"Enable\" type=\"uint8\" value=\"1\"/>\n"
      "<variable name=\"Timing\" type=\"sint32\" value=\"60000\"/>\n</generator>\n</data>\n</model>\n";
  return project_xml(program + names + model);
}

// Plant.rsc (and its companions) of the test's fixture with Plant.xml beside them in `dir`.
inline bool write_plant(const TempDir& dir, const std::string& test, bool guarded = false) {
  for (const char* ext : {".rsc", ".txt", ".def", ".hin"})
    if (!write_file(dir.file(std::string("Plant") + ext),
                    read_file(std::string(QE_BINARY_DIR "/RSC/tests/") + test + "/Plant" + ext)))
      return false;
  return write_file(dir.file("Plant.xml"), plant_project(guarded));
}

}  // namespace qe::test
