// The language popup's plant: the fixture resource HmiLanguages (a tank's
// caption in English and German, an icon button that opens the popup) with
// its project and two language directories beside it, English and German,
// each with its flag.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "tests/library/hmi/hmi_fixture.h"
#include "tests/support/fixtures.h"

namespace qe::test {

constexpr int kLanguageMain = 0, kLanguageButton = 1, kTankText = 2, kDateText = 3;
constexpr int kPopup = 4, kPopupTemplate = 19;
// The button's box in the main window: x, y from the upper left, width, height.
constexpr int kLanguageButtonBox[4] = {20, 100, 140, 30};

// `start`: the program opens the main window under the task name "Languages",
// as the viewer runs it.
inline std::string languages_project(bool start = false) {
  const std::string initial = start ? "<action cmd=\"SET_TASK_NAME\" name=\"Languages\"/>\n"
                                      "<action cmd=\"OPEN_WINDOW\" name=\"Main\"/>\n<action cmd=\"EXIT\" name=\"Main\"/>\n"
                                    : "";
  return project_xml(
      "<program>\n<main>\n<initial>\n" + initial + "</initial>\n</main>\n<window name=\"Main\">\n"
      "<object name=\"LANGUAGE_BUTTON\">\n<action cmd=\"SELECT_LANGUAGE\"/>\n</object>\n"
      "<object name=\"DATE_TEXT\">\n<action cmd=\"TEXT\" variable=\"Plant.Day\" format=\"$(yyyy Month dd)\" access=\"R\"/>\n"
      "</object>\n</window>\n</program>\n"
      "<names>\n<window name=\"Main\" id=\"0\">\n<define name=\"LANGUAGE_BUTTON\" id=\"1\"/>\n"
      "<define name=\"TANK_TEXT\" id=\"2\"/>\n<define name=\"DATE_TEXT\" id=\"3\"/>\n</window>\n</names>\n"
      "<model name=\"Variables\" class=\"Local\">\n<data>\n<memory name=\"Plant\">\n"
      // Noon of 3 March 2025, UTC: that day in every zone.
      "<variable name=\"Day\" type=\"sint32\" value=\"1741003200\"/>\n</memory>\n</data>\n</model>\n",
      "HmiLanguages");
}

// A 32 by 32 icon file of 16 colours, every pixel of palette entry 1: red
// 0x40, green 255 - colour, blue colour.
inline std::vector<unsigned char> flag_icon(unsigned char colour) {
  std::vector<unsigned char> b(766, 0);
  const unsigned char head[] = {0, 0, 1, 0, 1, 0, 32, 32, 16, 0, 1, 0, 4, 0, 0xE8, 2, 0, 0, 22, 0, 0, 0,
                                40, 0, 0, 0, 32, 0, 0, 0, 64, 0, 0, 0, 1, 0, 4, 0};
  for (size_t i = 0; i < sizeof head; ++i) b[i] = head[i];
  // A palette of two colours: black and the flag's.
  b[62 + 4] = colour, b[62 + 5] = static_cast<unsigned char>(255 - colour), b[62 + 6] = 0x40;
  for (size_t i = 126; i < 126 + 512; ++i) b[i] = 0x11;
  return b;
}

// The project and its language directories in `dir`, each with the
// resource's texts as the build compiled them in `compiled` (the main
// language's beside the resource, the others in their folders); English
// sorts first by name.
inline bool write_language_plant(const TempDir& dir, const std::string& compiled, bool start = false) {
  const struct {
    const char* code;
    const char* cfg;
    unsigned char colour;
  } languages[] = {{"en", "LANGUAGE:English\r\nMARCH:March\r\nMONDAY:Monday\r\n", 0x30},
                   {"de", "LANGUAGE:German\r\nMARCH:M\xC3\xA4rz\r\nMONDAY:Montag\r\n", 0xC0}};
  for (const auto& l : languages) {
    std::filesystem::create_directories(dir.file(l.code));
    if (!write_file(dir.file(std::string(l.code) + "/language.cfg"), std::string(l.cfg)) ||
        !write_file(dir.file(std::string(l.code) + "/HmiLanguages.txt"),
                    read_file(compiled + (std::string(l.code) == "en" ? "" : std::string("/") + l.code) +
                              "/HmiLanguages.txt")) ||
        !write_file(dir.file(std::string(l.code) + "/Flag.ico"), flag_icon(l.colour)))
      return false;
  }
  return write_file(dir.file("HmiLanguages.xml"), languages_project(start));
}

}  // namespace qe::test
