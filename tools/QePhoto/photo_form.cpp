#include "tools/QePhoto/photo_form.h"

#include <cstdio>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/desktop/file_selector.h"
#include "library/objects/choices.h"
#include "library/objects/dialogs.h"
#include "library/objects/object_desc.h"
#include "library/text/text_internal.h"
#include "tools/QePhoto/photo_copy.h"

namespace qe {
namespace {

// Tree 0.
constexpr int kName = 0, kScreen = 1, kRectangle = 2, kWindow = 4, kFormat = 6, kCopy = 8, kView = 9,
              kQuality = 11, kQualityText = 13, kChoose = 392;
// The window mode's prompt; the messages of the rectangle mode and of a refused file.
constexpr int kWindowPrompt = 3, kRectPrompt = 1, kFileRefused = 2;
constexpr int kJpegEntry = 2, kPngEntry = 3;
constexpr int kNameBytes = 2048;

class PhotoForm {
 public:
  PhotoForm(const PhotoOptions& o, int rsc) : depth_(o.depth), rsc_(rsc) {}

  void open(const std::string& name) {
    const char* entries[] = {"BMP 8 Bit", "BMP 24 Bit", "JPEG", "PNG"};
    qe_set_para_objA(0, kFormat, entries, nullptr, 4, depth_ == 8 ? 0 : 1);
    qe_set_text_unformatedA(0, kName, name.c_str(), -1);
    show_quality(100, false);
    qe_set_handling(0, kView, 1, 0);
    if (!qe_get_switch(0, kScreen) && !qe_get_switch(0, kRectangle) && !qe_get_switch(0, kWindow))
      qe_set_switch(0, kScreen, 1);
    draw();
  }
  // One event of the form; false once it should end.
  bool on_event(int code, const PhotoOptions& o, int* status) {
    switch (code) {
      case kScreen:
      case kRectangle:
      case kWindow:
        // One kind of copy at a time; the clicked switch is the server's.
        for (int k : {kScreen, kRectangle, kWindow})
          if (k != code) qe_set_switch(0, k, 0);
        return true;
      case kFormat:
        set_name(replace_extension(name(), selected_format(entry()).extension));
        update_quality_slider();
        return true;
      case kQuality: {
        const int q = slider();
        show_percent(q);
        if (entry() == kJpegEntry) quality_ = q;
        return true;
      }
      case kView:
        qe_systemA(("QeBitmap " + name()).c_str(), 1);
        return true;
      case kChoose:
        choose_file();
        return true;
      case kCopy: {
        const bool written = take_copy();
        if (!o.exit_after_copy) return true;
        *status = written ? 0 : 1;
        return false;
      }
      case -8:
        return false;
      default:
        return true;
    }
  }
  void close() {
    if (window_ > 0) qe_form_redraw(window_);
    window_ = -1;
  }

 private:
  void draw() {
    window_ = qe_form_draw(0);
    qe_set_attr(0, -1, 2, 0);
  }
  std::string name() {
    std::vector<char> buffer(kNameBytes, 0);
    qe_get_textA(0, kName, buffer.data(), -1);
    buffer.back() = 0;
    return buffer.data();
  }
  void set_name(const std::string& n) { qe_set_text_unformatedA(0, kName, n.c_str(), -1); }
  int entry() {
    int count = 0, pos = 0;
    if (qe_get_para_objA(0, kFormat, nullptr, nullptr, &count, &pos) < 0) return 1;
    return pos;
  }
  int slider() {
    int length = 0, pos = 0;
    qe_get_slider(0, kQuality, &length, &pos);
    return pos;
  }
  static void show_percent(int q) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld%%", long(q));
    qe_set_text_unformatedA(0, kQualityText, text, -1);
  }
  void show_quality(int q, bool on) {
    qe_set_slider(0, kQuality, 100, q);
    show_percent(q);
    qe_set_handling(0, kQuality, 1, on ? 1 : 0);
    qe_set_attr(0, kQualityText, 16, on ? 0 : 1);
  }
  void update_quality_slider() {
    const int e = entry();
    if (e == kJpegEntry || e == kPngEntry) show_quality(quality_, true);
    else show_quality(100, false);
  }
  void choose_file() {
    const SelectedFormat f = selected_format(entry());
    const std::string pattern = std::string("*") + f.extension;
    std::vector<char> result(kNameBytes, 0);
    const std::string start = name();
    start.copy(result.data(), result.size() - 1);
    const int r = qe_fselA(nullptr, nullptr, pattern.c_str(), 1, result.data(), 0x120);
    if (r != 0 && r != -1) {
      result.back() = 0;
      const std::string chosen = chosen_name(result.data(), f.extension);
      if (qe_accessA(chosen.c_str(), 0x40000) == 0) message(kFileRefused, chosen);
      else set_name(chosen);
    }
    update_quality_slider();
  }
  // A message of the resource, its %s the name.
  int message(int number, const std::string& n) {
    const int flags = qe_set_text_formating(-1);
    qe_set_text_formating(1);
    const int answer = qe_dialogA(rsc_, number, n.c_str());
    if (!(flags & 1)) qe_set_text_formating(0);
    return answer;
  }
  // A relative name is taken from the current directory.
  static std::string absolute(const std::string& n) {
    if (n.empty() || n[0] == '/' || (n.size() > 1 && n[1] == ':') || is_station_name(n)) return n;
    char cwd[4096] = {};
    return qe_getcwdA(cwd, sizeof cwd) ? std::string(cwd) + "/" + n : n;
  }
  bool take_copy() {
    const SelectedFormat f = selected_format(entry());
    depth_ = f.depth;
    std::string n = fix_extension(name(), f.extension);
    set_name(n);
    n = absolute(n);
    int w = 0, h = 0;
    qe_get_screen_size(&w, &h);
    bool written = false;
    if (qe_get_switch(0, kScreen)) {
      close();
      written = copy_screen_area(n, {0, 0, w, h}, depth_, slider());
      draw();
    } else if (qe_get_switch(0, kWindow)) {
      written = copy_pointed_window(n);
    } else if (qe_get_switch(0, kRectangle)) {
      written = copy_dragged_rectangle(n);
    }
    if (written) qe_set_handling(0, kView, 1, 1);
    return written;
  }
  bool copy_pointed_window(const std::string& n) {
    // The prompt opens where the form is.
    Object head{}, prompt_head{};
    if (qe_get_obj_desc(0, -1, &head) >= 0 && qe_get_obj_desc(kWindowPrompt, -1, &prompt_head) >= 0) {
      prompt_head.x = head.x;
      prompt_head.y = head.y;
      prompt_head.attr &= ~0x202u;
      qe_set_obj_desc(kWindowPrompt, -1, &prompt_head);
    }
    const int w = qe_form_draw_ext(kWindowPrompt, window_, 4);
    const int code = qe_event();
    // A press on another task's window answers with the modal refocus, which
    // the server posts before it reads that press: the event holds the
    // pointer's place before it. The pointer still rests where it pressed.
    int px = 0, py = 0, left = 0, middle = 0, right = 0;
    qe_mouse_info(5, -1, &px, &py, &left, &middle, &right);
    if (w > 0) qe_form_redraw(w);
    if (code == -2) return false;
    close();
    bool written = false;
    if (const auto target = window_at(px, py)) {
      written = copy_window(n, target->window, slider()) == 1 ||
                copy_screen_area(n, {target->x, target->y, target->width, target->height}, depth_, slider());
    }
    draw();
    return written;
  }
  bool copy_dragged_rectangle(const std::string& n) {
    if (message(kRectPrompt, n) != QE_YES) return false;
    qe_grab_buttons();
    close();
    std::optional<PhotoRect> r;
    for (;;) {
      int x = 0, y = 0, left = 0, middle = 0, right = 0;
      if (qe_mouse_info(5, -1, &x, &y, &left, &middle, &right) < 0 || middle || right) break;
      if (left == 1) {
        PhotoRect got{};
        if (qe_size_box(x, y, 1, 1, 1, 1, &got.x, &got.y, &got.width, &got.height) == 1) r = got;
        break;
      }
      qe_tsleep(100);
    }
    qe_ungrab_buttons();
    const bool written = r && copy_screen_area(n, *r, depth_, slider());
    draw();
    return written;
  }
  struct Found {
    int32_t x, y, width, height, window;
  };
  static std::optional<Found> window_at(int32_t px, int32_t py) {
    std::vector<qe_window_stack_rec> recs(100);
    const int n = qe_get_window_stack(recs.data(), int(recs.size()), 0);
    for (int i = n - 1; i >= 0; --i) {
      const int32_t* w = recs[size_t(i)].word;
      if (px >= w[0] && px < w[0] + w[2] && py >= w[1] && py < w[1] + w[3]) return Found{w[0], w[1], w[2], w[3], w[6]};
    }
    return std::nullopt;
  }

  int depth_;
  int rsc_;
  int quality_ = 80;
  int window_ = -1;
};

}  // namespace

int run_photo_form(const PhotoOptions& o, int rsc) {
  std::string name = o.file;
  if (name.empty()) {
    // The default copy goes into the user's own directory, never the installation.
    char dir[1024] = {};
    if (qe_get_sarvint9_user_pathA(dir) >= 0) name = std::string(dir) + "/photo.bmp";
  }
  PhotoForm form(o, rsc);
  form.open(name);
  int status = 0;
  while (form.on_event(qe_event(), o, &status)) {
  }
  form.close();
  return status;
}

}  // namespace qe
