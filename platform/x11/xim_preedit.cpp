// On-the-spot preedit callbacks of XIM to a composition text.
#include "platform/x11/xim_preedit.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace qe::platform {

std::u32string xim_text_chars(const XIMText& t) {
  std::u32string out;
  if (t.encoding_is_wchar) {
    if (!t.string.wide_char) return out;
    for (unsigned short i = 0; i < t.length && t.string.wide_char[i]; ++i) out += char32_t(t.string.wide_char[i]);
    return out;
  }
  const char* s = t.string.multi_byte;
  if (!s) return out;
  size_t left = std::strlen(s);
  std::mbstate_t state{};
  while (left > 0) {
    wchar_t wc = 0;
    const size_t n = std::mbrtowc(&wc, s, left, &state);
    if (n == 0) break;
    if (n == size_t(-1) || n == size_t(-2)) {
      out += U'\xfffd';
      state = {};
      ++s, --left;
      continue;
    }
    out += char32_t(wc);
    s += n, left -= n;
  }
  return out;
}

void Preedit::start() {
  chars_.clear();
  caret_ = 0;
  active_ = true;
}

void Preedit::done() {
  chars_.clear();
  caret_ = 0;
  active_ = false;
}

void Preedit::draw(const XIMPreeditDrawCallbackStruct& d) {
  active_ = true;
  const size_t first = std::min(size_t(std::max(d.chg_first, 0)), chars_.size());
  const size_t length = std::min(size_t(std::max(d.chg_length, 0)), chars_.size() - first);
  const std::u32string inserted = d.text ? xim_text_chars(*d.text) : std::u32string();
  chars_.replace(first, length, inserted);
  caret_ = std::min(size_t(std::max(d.caret, 0)), chars_.size());
}

void Preedit::move_caret(XIMPreeditCaretCallbackStruct& c) {
  const size_t n = chars_.size();
  switch (c.direction) {
    case XIMForwardChar: caret_ = std::min(caret_ + 1, n); break;
    case XIMBackwardChar: caret_ = caret_ > 0 ? caret_ - 1 : 0; break;
    case XIMLineStart: caret_ = 0; break;
    case XIMLineEnd: caret_ = n; break;
    case XIMAbsolutePosition: caret_ = std::min(size_t(std::max(c.position, 0)), n); break;
    default: break;  // word, line and "don't change" moves keep it
  }
  c.position = int(caret_);
}

std::u16string Preedit::text() const {
  std::u16string out;
  for (char32_t c : chars_) {
    if (c >= 0x110000 || (c >= 0xd800 && c < 0xe000)) c = 0xfffd;
    if (c >= 0x10000) {
      out += char16_t(0xd800 + ((c - 0x10000) >> 10));
      out += char16_t(0xdc00 + ((c - 0x10000) & 0x3ff));
    } else {
      out += char16_t(c);
    }
  }
  return out;
}

int32_t Preedit::caret() const {
  int32_t units = 0;
  for (size_t i = 0; i < caret_; ++i) units += chars_[i] >= 0x10000 && chars_[i] < 0x110000 ? 2 : 1;
  return units;
}

// ---------------------------------------------------------------------------
// The callbacks Xlib calls with the context as client data.

namespace {

int on_start(XIC, XPointer client, XPointer) {
  auto* c = reinterpret_cast<ImeContext*>(client);
  if (!c->ignore) c->preedit.start();
  return -1;  // no limit on the composition's length
}

void on_done(XIC, XPointer client, XPointer) {
  auto* c = reinterpret_cast<ImeContext*>(client);
  if (c->ignore) return;
  c->preedit.done();
  if (c->listener) c->listener->preedit_done(*c);
}

void on_draw(XIC, XPointer client, XPointer data) {
  auto* c = reinterpret_cast<ImeContext*>(client);
  if (c->ignore || !data) return;
  c->preedit.draw(*reinterpret_cast<XIMPreeditDrawCallbackStruct*>(data));
  if (c->listener) c->listener->preedit_changed(*c);
}

void on_caret(XIC, XPointer client, XPointer data) {
  auto* c = reinterpret_cast<ImeContext*>(client);
  if (c->ignore || !data) return;
  c->preedit.move_caret(*reinterpret_cast<XIMPreeditCaretCallbackStruct*>(data));
  if (c->listener) c->listener->preedit_changed(*c);
}

// The input method's styles in our order of preference, among those it offers.
XIMStyle pick_style(XIM im, bool with_fontset) {
  const XIMStyle wanted[] = {XIMPreeditCallbacks | XIMStatusNothing, XIMPreeditCallbacks | XIMStatusNone,
                             XIMPreeditPosition | XIMStatusNothing, XIMPreeditPosition | XIMStatusNone,
                             XIMPreeditNothing | XIMStatusNothing, XIMPreeditNothing | XIMStatusNone,
                             XIMPreeditNone | XIMStatusNone};
  XIMStyles* offered = nullptr;
  if (XGetIMValues(im, XNQueryInputStyle, &offered, nullptr) != nullptr || !offered) return 0;
  XIMStyle best = 0;
  for (XIMStyle w : wanted) {
    if ((w & XIMPreeditPosition) && !with_fontset) continue;
    for (unsigned short i = 0; i < offered->count_styles && !best; ++i)
      if (offered->supported_styles[i] == w) best = w;
    if (best) break;
  }
  XFree(offered);
  return best;
}

XIC create_ic(XIM im, ::Window w, XIMStyle style, XFontSet fontset, ImeContext& ctx) {
  if (style & XIMPreeditCallbacks) {
    XVaNestedList attrs = XVaCreateNestedList(0, XNPreeditStartCallback, &ctx.start, XNPreeditDoneCallback,
                                              &ctx.done, XNPreeditDrawCallback, &ctx.draw,
                                              XNPreeditCaretCallback, &ctx.caret, nullptr);
    XIC ic = XCreateIC(im, XNInputStyle, style, XNClientWindow, w, XNFocusWindow, w, XNPreeditAttributes, attrs,
                       nullptr);
    XFree(attrs);
    return ic;
  }
  if (style & XIMPreeditPosition) {
    XPoint spot{0, 0};
    XVaNestedList attrs = XVaCreateNestedList(0, XNSpotLocation, &spot, XNFontSet, fontset, nullptr);
    XIC ic = XCreateIC(im, XNInputStyle, style, XNClientWindow, w, XNFocusWindow, w, XNPreeditAttributes, attrs,
                       nullptr);
    XFree(attrs);
    return ic;
  }
  return XCreateIC(im, XNInputStyle, style, XNClientWindow, w, XNFocusWindow, w, nullptr);
}

}  // namespace

bool open_input_context(XIM im, ::Window w, XFontSet fontset, ImeContext& ctx) {
  ctx.window = w;
  ctx.start = {reinterpret_cast<XPointer>(&ctx), on_start};
  ctx.done = {reinterpret_cast<XPointer>(&ctx), reinterpret_cast<XIMProc>(on_done)};
  ctx.draw = {reinterpret_cast<XPointer>(&ctx), reinterpret_cast<XIMProc>(on_draw)};
  ctx.caret = {reinterpret_cast<XPointer>(&ctx), reinterpret_cast<XIMProc>(on_caret)};
  if (!im) return false;
  XIMStyle style = pick_style(im, fontset != nullptr);
  XIC ic = style ? create_ic(im, w, style, fontset, ctx) : nullptr;
  // A method that refuses the preferred style may still take the plain one.
  if (!ic && style != (XIMPreeditNothing | XIMStatusNothing)) {
    style = XIMPreeditNothing | XIMStatusNothing;
    ic = create_ic(im, w, style, fontset, ctx);
  }
  ctx.ic = ic;
  ctx.style = ic ? style : 0;
  return ic != nullptr;
}

void set_input_spot(ImeContext& ctx, int x, int y) {
  if (!ctx.ic || !(ctx.style & XIMPreeditPosition)) return;
  XPoint spot{short(std::clamp(x, -32768, 32767)), short(std::clamp(y, -32768, 32767))};
  XVaNestedList attrs = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
  XSetICValues(ctx.ic, XNPreeditAttributes, attrs, nullptr);
  XFree(attrs);
}

}  // namespace qe::platform
