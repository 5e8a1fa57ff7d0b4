// Drawings written at build time with the library's vector-object writer:
// an element list put together figure by figure, with named values whose key
// frames move the figures, saved as a .qvo file.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "library/vectors/vector.h"

namespace qe::figures {

// Palette indexes the drawings use (the server's standard colours).
enum Colour : uint8_t {
  kBlack = 0, kDarkRed = 1, kDarkGreen = 2, kNavy = 4, kDarkGrey = 7, kLightGrey = 8, kRed = 9, kGreen = 10,
  kYellow = 11, kWhite = 15, kNoColour = 254
};

// Picture coordinates: x to the right, y downwards (as the server's graphic
// boxes draw a view of one scale), in picture units.
struct Point {
  int32_t x = 0, y = 0;
};

// A point at `radius` from `centre`, `degrees` clockwise from 12 o'clock.
Point on_circle(Point centre, double radius, double degrees);

class Drawing {
 public:
  Drawing(int32_t width, int32_t height) : width_(width), height_(height) {}
  // A drawing whose box starts at `origin` rather than at 0, 0.
  Drawing(int32_t width, int32_t height, Point origin) : width_(width), height_(height), origin_(origin) {}
  ~Drawing();
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;

  // A named value the figures' key frames follow: positions min..max, the
  // value starting at `start`. Its animation number is its order of definition.
  int value(const char* name, int32_t min, int32_t max, int32_t start = 0);
  // A value the user sets by dragging across the picture: picture x `from`
  // gives min, `to` gives max; the box reports each new value.
  int dragged_value(const char* name, int32_t min, int32_t max, int32_t from, int32_t to, int32_t start = 0);

  void line(Point from, Point to, uint8_t colour, int32_t width);
  void rect(Point corner, int32_t w, int32_t h, uint8_t fill, uint8_t outline, int32_t outline_width);
  void disc(Point centre, int32_t radius, uint8_t fill, uint8_t outline, int32_t outline_width);

  // A line whose end (and, with tails, start) follows the named value: at
  // each key its ends lie where `ends` puts them.
  struct Ends {
    Point from, to;
  };
  void moving_line(int value, const std::vector<int32_t>& keys, const std::function<Ends(int32_t key)>& ends,
                   uint8_t colour, int32_t width);
  // A disc whose fill changes from `off` to `on` as the value goes from
  // `low` to `high`.
  void lamp(int value, Point centre, int32_t radius, uint8_t off, uint8_t on, int32_t low, int32_t high,
            uint8_t outline);

  // A two-state value (0 and 1) that a press anywhere on the box sets to 1;
  // a box whose handle has 0x1000 keeps it there until the program sets it back.
  int pressed_value(const char* name);
  // A value the program moves within a range it sets (the mode record takes
  // the range; positions 0..positions). A press reaches it only on the
  // figures it moves: a slider's mode would take every press in the box and
  // hold the server until the button is up.
  int marker(const char* name, int32_t positions);

  // Elements as they are, for figures the helpers above do not make: a
  // figure start, a name for the figure just started, a 16-bit text at the
  // current point, a key frame of the current figure.
  void element(uint8_t code, uint8_t p1, uint8_t p2, uint8_t p3, int32_t v1, int32_t v2) { push(code, p1, p2, p3, v1, v2); }
  void name(const char* name);
  void text(const char16_t* text, uint8_t colour, uint8_t align);
  void key_frame(int attribute, int value, int32_t amount, int32_t at) { key(attribute, value, amount, at); }
  size_t size() const { return elements_.size(); }

  // Writes the drawing as a vector object; false when the file cannot be written.
  [[nodiscard]] bool save(const std::string& path) const;

 private:
  void push(uint8_t code, uint8_t p1, uint8_t p2, uint8_t p3, int32_t v1, int32_t v2);
  void line_attr(int32_t width);
  void key(int attribute, int value, int32_t amount, int32_t at);
  int define(const char* name, int32_t min, int32_t max, int32_t start, const vector_element* mode, int32_t name_value);

  char* keep(const char* name);

  int32_t width_, height_;
  Point origin_{};
  int values_ = 0;
  std::vector<vector_element> elements_;
  std::vector<char*> names_;
  std::vector<char16_t*> texts_;
};

// The drawings of one program into `folder`; false when one cannot be written.
bool write_clock(const std::string& folder);
bool write_power_supply(const std::string& folder);
bool write_core_meter(const std::string& folder);
bool write_vector_editor(const std::string& folder);  // the two below
bool write_vecedit_chart(const std::string& folder);
bool write_vecedit_panels(const std::string& folder);
bool write_tree_editor(const std::string& folder);

}  // namespace qe::figures
