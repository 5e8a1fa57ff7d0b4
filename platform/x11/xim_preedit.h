// The text an input-method server composes, kept from its on-the-spot
// preedit callbacks: draws replace characters, the caret moves. Positions
// are in characters, as XIM counts them; text() and caret() are UTF-16.
#pragma once
#include <cstdint>
#include <string>

// X's headers come last: they define macros with common names.
#include <X11/Xlib.h>

namespace qe::platform {

class Preedit {
 public:
  // PreeditStart and PreeditDone: the text is empty at both.
  void start();
  void done();
  bool active() const { return active_; }
  // PreeditDraw: chg_length characters from chg_first are replaced by the
  // callback's text (none: deleted), the caret goes to its caret. Ranges
  // beyond the text are cut to it; a draw outside start and done starts.
  void draw(const XIMPreeditDrawCallbackStruct& d);
  // PreeditCaret: moves the caret as asked and answers its new position in
  // `c.position`.
  void move_caret(XIMPreeditCaretCallbackStruct& c);

  std::u16string text() const;
  int32_t caret() const;  // UTF-16 units before the caret

 private:
  std::u32string chars_;
  size_t caret_ = 0;  // characters
  bool active_ = false;
};

// A window's input context and what its preedit callbacks report.
struct ImeContext;
class PreeditListener {
 public:
  virtual ~PreeditListener() = default;
  virtual void preedit_changed(ImeContext& c) = 0;  // after a draw or a caret move
  virtual void preedit_done(ImeContext& c) = 0;
};

struct ImeContext {
  PreeditListener* listener = nullptr;
  unsigned long window = 0;
  XIC ic = nullptr;
  XIMStyle style = 0;
  Preedit preedit;
  bool done_pending = false;  // PreeditDone came; End unless a commit follows
  bool empty_pending = false;  // the text went empty; an Update unless a commit follows
  std::u16string shown;        // the last text and caret reported
  int32_t shown_caret = -1;
  bool ignore = false;        // callbacks during a reset of our own
  // The callbacks as handed to Xlib; they point back here.
  XICCallback start{};
  XIMCallback done{}, draw{}, caret{};
};

// Makes the context's XIC for window w: on-the-spot callbacks when the input
// method offers them, else over-the-spot at a spot (with `fontset`), else
// no preedit at all. False when the method takes none of these.
bool open_input_context(XIM im, ::Window w, XFontSet fontset, ImeContext& ctx);
// Over-the-spot: where the composition shows (window coordinates).
void set_input_spot(ImeContext& ctx, int x, int y);

// A callback's text in characters: wide strings as they are, multibyte ones
// in the locale's encoding (invalid bytes become U+FFFD).
std::u32string xim_text_chars(const XIMText& t);

}  // namespace qe::platform
