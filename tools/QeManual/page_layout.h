// Laying out a help page: one chapter, an anchor's part or a whole short text
// becomes a list of vector elements for the page view's graphic box, with the
// link records that let a click find its link. Texts and pictures are held
// here and reach the elements as payload handles.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "library/vectors/vector.h"
#include "tools/QeManual/bundle.h"
#include "tools/QeManual/help_text.h"

namespace qe::manual {

struct FontSpec {
  int height = 12;
  int type = 56;
  bool operator==(const FontSpec&) const = default;
};

// One font per line level 0..9, derived from the body font.
struct FontTable {
  FontSpec level[10];
  static FontTable from_body(int height, int type);
  const FontSpec& body() const { return level[0]; }
};

// Character widths of the screen's fonts.
class Metrics {
 public:
  virtual ~Metrics() = default;
  virtual int char_width(const FontSpec& font, char16_t c) = 0;
  virtual int tab_width(const FontSpec& font) = 0;
};

// The widths the server reports (qe_get_font_metric), cached per font.
std::unique_ptr<Metrics> server_metrics();

struct LinkRecord {
  int element = 0;   // the text element that holds the link
  int position = 0;  // in that text, in characters (inline sequences counted)
  Text href, target;
};

// What the page is laid out with besides the text.
struct LayoutEnv {
  Metrics* metrics = nullptr;
  FontTable fonts = FontTable::from_body(12, 56);
  std::vector<Text> keywords;
  int wrap_pixels = 0;     // "-lf=": used when above 50
  std::string book_dir;    // relative pictures
  std::string install_dir; // the installation's logo
  int resource = 0;        // the program's resource: icons
  int text_colour = 0;
  int link_colour = 2;
  bool api_names = false;  // lines with API names are marked for the formatter
};

struct LayoutRequest {
  const Text* text = nullptr;
  int margin = 16;
  int start_y = 0;
  Text section;  // "", a chapter prefix, "#anchor" or "refresh"
  bool force = false;
  const std::vector<BundleEntry>* bundle = nullptr;
  int view_width = 0, view_height = 0;  // the view's work area
  int top = 0;                          // the view's current top (y of its upper edge)
};

class PageLayout {
 public:
  PageLayout() = default;
  ~PageLayout();
  PageLayout(const PageLayout&) = delete;
  PageLayout& operator=(const PageLayout&) = delete;

  // The lowest y of the page, or 0 when nothing was done.
  int lay_out(const LayoutRequest& request, const LayoutEnv& env);

  const std::vector<vector_element>& elements() const { return elements_; }
  const std::vector<LinkRecord>& links() const { return links_; }
  // The text of a text element, or null.
  const Text* text_of(const vector_element& e) const;
  int lowest() const { return lowest_; }
  int page_width() const { return page_width_; }
  int top() const { return top_; }  // the view's top after the layout
  const Text& last_section() const { return last_section_; }
  // "CAPTION:" and "COLOR:" of the last layout (colour -1: none).
  const Text& caption() const { return caption_; }
  int background_rgb() const { return background_; }
  bool drawn_once() const { return done_once_; }

  // The link (or with API names the word) under the point.
  bool find_link(int x, int y, const LayoutEnv& env, Text* href, Text* target, const std::vector<Text>* api_names) const;

  void clear();

 private:
  friend class LayoutRun;
  int32_t keep_text(Text text);
  int32_t keep_data(std::vector<uint8_t> data);

  std::vector<vector_element> elements_;
  std::vector<LinkRecord> links_;
  std::deque<Text> texts_;
  std::deque<std::vector<uint8_t>> pictures_;
  std::vector<int32_t> handles_;
  std::vector<const Text*> element_texts_;  // per element: its text or null
  Text last_section_;
  Text caption_;
  int background_ = -1;
  int last_width_ = -1, last_height_ = -1, last_body_ = -1;
  int lowest_ = 0, page_width_ = 0, top_ = 0;
  bool done_once_ = false;
};

// The word under a character index of a text (inline sequences removed).
Text word_at(const Text& text, size_t index);

}  // namespace qe::manual
