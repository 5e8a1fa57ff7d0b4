#include "form_build.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "Sarvint9.h"
#include "editors/shared/resource_header.h"
#include "library/images/bitmap.h"
#include "library/objects/choices.h"
#include "library/objects/object_desc.h"
#include "library/transport/transport.h"
#include "library/vectors/graphic.h"
#include "utf.h"

namespace fs = std::filesystem;

namespace qe::formc {
using namespace qe::rscheader;
namespace {

constexpr int kRscInfoWords = 25;
constexpr int kInfoFormat = 13, kInfoEdition = 21;
constexpr int kDefaultTemplate = 15;
// A graphic object's view of its drawing: one scale for x and y (isotropic),
// the picture's extent taken from the drawing's box.
constexpr int kWholeDrawing = 1 | 0x800 | 0x8000;
// The box's attribute that makes each drawing fit that view to its work area.
constexpr int kFitDrawing = 0x800;
// What the compiler does not give objects yet: their own images and the pool
// references (set_text_from and the image calls). Failing is better than a
// resource without them.
constexpr const char* kNoImages = "objects take no image files yet: give them an icon pool entry";
constexpr const char* kNoPoolUse = "the server cannot yet give an object a text or image from a pool";

// What is being built: a refused request is reported at its statement.
Where g_at;
int g_failures = 0;
std::string g_refusal;

int note_refusal(qe_error_record* r) {
  if (g_failures++ == 0) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "the server refused command %d (error word 0x%08x)", int(r->command),
                  unsigned(r->error));
    g_refusal = buf;
  }
  return 0;
}

struct Builder {
  const Form& form;
  size_t language;
  std::string* error;
  std::vector<int> built{};                   // the window's objects made so far
  std::vector<const FormObject*> unlinked{};  // on a register made after them

  bool fail(Where at, const std::string& m) {
    *error = form.file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " + m;
    return false;
  }
  // The first refusal since the statement began, reported at it.
  bool settled(Where at) {
    // An answered request: the refusals of the queued ones are in by then.
    int32_t info[kRscInfoWords];
    qe_get_rsc_info(-1, info);
    if (g_failures == 0) return true;
    return fail(at, g_refusal);
  }
  std::u16string text(const Texts& t) const { return t.set ? utf16(t.by_language[language]) : std::u16string(); }

  bool pools() {
    for (const PoolEntry& e : form.pools) {
      g_at = e.at;
      const intptr_t name = e.name.empty() ? 0 : reinterpret_cast<intptr_t>(e.name.c_str());
      if (qe_obj_insert(e.pool, e.pool, 0, e.id, name, -1, -1) != e.id)
        return fail(e.at, "pool entry " + std::to_string(e.id) + " could not be made");
      if (e.pool == kTextPool || e.pool == kFontPool) {
        qe_set_text_unformatedW(e.pool, e.id, text(e.text).c_str(), -1);
      } else if (!e.file.empty() && !pool_image(e)) {
        return false;
      }
      if (!settled(e.at)) return false;
    }
    return true;
  }

  bool read_whole(Where at, const std::string& file, std::string* data) {
    std::ifstream in(file, std::ios::binary);
    data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return fail(at, "the image file " + file + " cannot be read");
    return true;
  }

  // An icon file goes whole into its icon pool entry, a BMP file into its
  // bitmap pool entry, a vector object into its vector pool entry; the parser
  // has checked what they are.
  bool pool_image(const PoolEntry& e) {
    std::string data;
    if (!read_whole(e.at, e.file, &data)) return false;
    const int kind = e.pool == kIconPool    ? QE_IMAGE_ICON_FILE
                     : e.pool == kVectorPool ? QE_IMAGE_VECTOR_OBJECT
                                             : QE_IMAGE_BMP;
    if (qe_set_bitmap(e.pool, e.id, kind, data.data(), long(data.size())) != 0)
      return fail(e.at, "the image of pool entry " + std::to_string(e.id) + " was refused");
    return true;
  }

  static void apply(Object& d, const std::vector<Field>& fields) {
    auto* bytes = reinterpret_cast<uint8_t*>(&d);
    for (const Field& f : fields) {
      if (f.size > 4) {
        for (int i = 0; i < f.size; ++i) bytes[f.offset + i] = uint8_t(f.values[size_t(i)]);
        continue;
      }
      const auto v = static_cast<uint32_t>(f.values[0]);
      for (int i = 0; i < f.size; ++i) bytes[f.offset + i] = uint8_t(v >> (8 * i));
    }
  }

  // Captions and help texts are formats: a '%' stands for itself doubled.
  static std::u16string literal(const std::u16string& s) {
    std::u16string out;
    for (char16_t c : s) {
      out += c;
      if (c == u'%') out += u'%';
    }
    return out;
  }

  bool window(const Window& w) {
    g_at = w.at;
    const intptr_t name = w.name.empty() ? 0 : reinterpret_cast<intptr_t>(w.name.c_str());
    if (qe_obj_insert(-1, w.kind == 0 ? 13 : w.kind, 0, w.number, name, -1, -1) != w.number)
      return fail(w.at, "window " + std::to_string(w.number) + " could not be made");
    Object d{};
    if (qe_get_obj_desc(w.number, -1, &d) < 0) return fail(w.at, "window " + std::to_string(w.number) + " is not there");
    if (w.box) {
      d.x = w.box->x;
      d.y = w.box->top;
      d.width = w.box->width;
      d.height = w.box->height;
    }
    apply(d, w.fields);
    qe_set_obj_desc(w.number, -1, &d);
    if (w.text.set) qe_set_captionW(w.number, -1, literal(text(w.text)).c_str());
    if (!settled(w.at)) return false;
    built.clear();
    unlinked.clear();
    for (const FormObject& o : w.objects) {
      if (!object(w.number, o)) return false;
      built.push_back(o.number);
    }
    if (!link_to_registers(w.number)) return false;
    if (!w.dialogue.set) return true;
    // Section "#<tree>#" of the language's .hin, which the save writes.
    const std::u16string message = text(w.dialogue);
    if (qe_set_dialog_text(-1, w.number, message.c_str()) != 0)
      return fail(w.at, "the dialogue text of window " + std::to_string(w.number) + " could not be set");
    return settled(w.at);
  }

  static int menu_byte(const FormObject& o, int offset) {
    for (const Field& f : o.fields)
      if (f.offset == offset && f.size == 1) return int(int8_t(f.values[0]));
    return -1;
  }

  bool object(int tree, const FormObject& o) {
    g_at = o.at;
    if (o.text_pool >= 0 || o.icon_pool >= 0 || o.bitmap_pool >= 0 || o.vector_pool >= 0) return fail(o.at, kNoPoolUse);
    const bool standard = o.number < 0;
    const intptr_t name = o.name.empty() ? 0 : reinterpret_cast<intptr_t>(o.name.c_str());
    // A menu goes to its position; an item to its menu (group) and position there.
    const int c = o.type == 15 ? menu_byte(o, 14) : o.type == 16 ? std::max(menu_byte(o, 13), 0) : -1;
    const int d = o.type == 16 ? menu_byte(o, 14) : -1;
    const int got = qe_obj_insert(tree, standard ? o.number : o.type, 0, o.number, name, c, d);
    if (got != o.number) return fail(o.at, "object " + std::to_string(o.number) + " could not be made");
    describe(tree, o);
    if (o.text.set && o.text_pool < 0) {
      // Lists, list texts and graphic boxes show their text as a caption.
      if (o.type == 6 || o.type == 21 || o.type == 32) qe_set_captionW(tree, o.number, literal(text(o.text)).c_str());
      else qe_set_text_unformatedW(tree, o.number, text(o.text).c_str(), -1);
    }
    if (o.help.set) qe_set_obj_helpW(tree, o.number, literal(text(o.help)).c_str());
    if (o.value.set || o.templ || o.classes) edit_text(tree, o);
    if (!o.entries.empty() && !entries(tree, o)) return false;
    if (!o.icon_file.empty()) return fail(o.at, kNoImages);
    if (!o.vector_file.empty() && !drawing(tree, o)) return false;
    return settled(o.at);
  }

  // The graphic object keeps the vector object and shows its box whole at one
  // scale, fitted again when the object's size changes.
  bool drawing(int tree, const FormObject& o) {
    std::string data;
    if (!read_whole(o.at, o.vector_file, &data)) return false;
    vector_object* vo = qe_vector_object_structur_get(data.data(), long(data.size()));
    if (!vo) return fail(o.at, "the vector object " + o.vector_file + " cannot be read");
    const int x = vo->box_x, y = vo->box_y, w = vo->box_width, h = vo->box_height;
    qe_vector_object_free(vo);
    if (w <= 0 || h <= 0) return fail(o.at, "the vector object " + o.vector_file + " has an empty box");
    if (qe_set_data(tree, o.number, QE_IMAGE_VECTOR_OBJECT, data.data(), long(data.size())) != 0)
      return fail(o.at, "the vector object of object " + std::to_string(o.number) + " was refused");
    qe_set_attr(tree, o.number, kFitDrawing, 1);
    qe_set_g_view(tree, o.number, kWholeDrawing, x, y, w, h, x, y, w, h);
    return true;
  }

  bool entries(int tree, const FormObject& o) {
    std::vector<std::u16string> texts;
    std::vector<const qe_wchar*> list;
    std::vector<int32_t> values;
    for (const Entry& e : o.entries) {
      texts.push_back(text(e.text));
      values.push_back(e.value);
    }
    for (const auto& t : texts) list.push_back(t.c_str());
    qe_set_para_objW(tree, o.number, list.data(), values.data(), int(list.size()), o.current);
    return settled(o.entries[0].at);
  }

  void describe(int tree, const FormObject& o) {
    Object d{};
    qe_get_obj_desc(tree, o.number, &d);
    if (o.box) {
      // Client-area box from the window's top left: y grows upwards.
      d.x = o.box->x;
      d.y = -(o.box->top + o.box->height);
      d.width = o.box->width;
      d.height = o.box->height;
    }
    apply(d, o.fields);
    // The resource is saved in format 40, whose loader takes a slider without
    // this bit for an older file and shrinks it by a pixel all round.
    if (o.type == 26) d.h_pos |= 1;
    // A register carries the objects on its pages when it is placed: one
    // made later would move those described before it by its own place.
    if (o.parent >= 0 && std::find(built.begin(), built.end(), o.parent) == built.end()) {
      unlinked.push_back(&o);
    } else if (o.parent >= 0) {
      d.refer_to_obj = int16_t(o.parent);
      d.refer_to_nr = int16_t(o.page);
    }
    qe_set_obj_desc(tree, o.number, &d);
  }

  // The objects described before their register join its page once every
  // object of the window has its place.
  bool link_to_registers(int tree) {
    for (const FormObject* o : unlinked) {
      g_at = o->at;
      Object d{};
      if (qe_get_obj_desc(tree, o->number, &d) < 0)
        return fail(o->at, "object " + std::to_string(o->number) + " is not there");
      d.refer_to_obj = int16_t(o->parent);
      d.refer_to_nr = int16_t(o->page);
      qe_set_obj_desc(tree, o->number, &d);
      if (!settled(o->at)) return false;
    }
    return true;
  }

  void edit_text(int tree, const FormObject& o) {
    const std::u16string templ = o.templ ? utf16(*o.templ) : std::u16string(kDefaultTemplate, u'_');
    const std::u16string classes = o.classes ? utf16(*o.classes) : std::u16string(templ.size(), u'x');
    qe_set_etextW(tree, o.number, text(o.value).c_str(), templ.c_str(), classes.c_str());
  }
};

// 8-bit name lists of the current resource (memory-list sources).
std::vector<std::string> names_from(int source) {
  int count = 0;
  auto** list = reinterpret_cast<char**>(__qe_get_textlist(source, -1, &count, 1));
  std::vector<std::string> out;
  for (int i = 0; list && i < count; ++i) out.emplace_back(list[i] ? list[i] : "");
  if (list) qe_free_list(list, count);
  return out;
}

// The header's names as the resource holds them (entries and objects without
// a name of their own carry the server's default names), objects in the
// server's tree order, after the save sorted the trees.
HeaderInput header_input(const Form& form) {
  HeaderInput in;
  in.path = form.resource;
  in.date = header_date(source_date());
  int32_t info[kRscInfoWords] = {};
  if (qe_get_rsc_info(-1, info) != -1) {
    in.format = info[kInfoFormat];
    in.edition = info[kInfoEdition];
  }
  const std::pair<int, int> pools[] = {{kTextPool, -1024}, {kIconPool, -1008}, {kBitmapPool, -992},
                                       {kFontPool, -976}, {kVectorPool, -960}};
  for (auto [kind, source] : pools) {
    HeaderPool pool{kind, {}};
    const std::vector<std::string> names = names_from(source);
    std::vector<int16_t> ids(names.size() + 1), types(names.size() + 1);
    qe_get_obj_typs(kind, types.data(), ids.data(), int(names.size()));
    for (size_t i = 0; i < names.size(); ++i) pool.entries.push_back({ids[i], names[i]});
    in.pools.push_back(std::move(pool));
  }
  const std::vector<std::string> trees = names_from(-1000), objects = names_from(-1001);
  auto name_at = [](const std::vector<std::string>& table, int i) {
    const std::string n = i >= 0 && size_t(i) < table.size() ? table[size_t(i)] : "";
    return n == " " ? std::string() : n;
  };
  // Windows in the order of the resource's tree table.
  std::vector<const Window*> windows;
  for (const Window& w : form.windows) windows.push_back(&w);
  std::sort(windows.begin(), windows.end(), [](const Window* a, const Window* b) { return a->number < b->number; });
  for (const Window* wp : windows) {
    const Window& w = *wp;
    HeaderWindow hw{{w.number, name_at(trees, w.number)}, w.kind, {}};
    int count = 0;
    auto* records = static_cast<Object*>(qe_get_obj_desc_in(w.number, &count));
    for (int i = 0; i < count; ++i)
      if (records[i].typ != 13 && records[i].typ != 12)
        hw.objects.push_back({records[i].name, name_at(objects, records[i].name)});
    qe_free(records);
    in.windows.push_back(std::move(hw));
  }
  return in;
}

bool write_text_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  return out.write(bytes.data(), std::streamsize(bytes.size())) && out.flush();
}

// Builds the resource in one language and saves it `edition` times: the
// writer counts the edition up by one per save.
bool build_and_save(const Form& form, size_t language, const std::string& base, std::string* header,
                    std::string* error) {
  Builder b{form, language, error};
  g_failures = 0;
  const int rsc = qe_rs_creatA(form.resource.c_str());
  if (rsc < 0) return b.fail({1, 1}, "the server could not create the resource");
  bool ok = b.pools();
  for (size_t i = 0; ok && i < form.windows.size(); ++i) ok = b.window(form.windows[i]);
  for (int e = 0; ok && e < form.edition; ++e)
    if (qe_rs_saveA(base.c_str()) != 0) ok = b.fail({1, 1}, "the server could not write " + base + ".rsc");
  if (ok && header) *header = c_header(header_input(form));
  qe_rs_free(rsc);
  return ok;
}

struct Move {
  std::string from, to;
};

}  // namespace

long long source_date() {
  const char* s = std::getenv("SOURCE_DATE_EPOCH");
  return s && *s ? std::atoll(s) : 0;
}

bool compile_form(const Form& form, const Output& out, std::string* error) {
  std::error_code ec;
  const bool made_dir = !fs::exists(out.dir);
  fs::create_directories(out.dir, ec);
  const std::string work = fs::absolute(out.dir).string() + "/.formc." + std::to_string(getpid());
  fs::remove_all(work, ec);
  fs::create_directories(work, ec);
  qe_error_action(QE_ERROR_CALLBACK, note_refusal);

  std::vector<Move> moves;
  std::string header;
  bool ok = true;
  for (size_t k = 0; ok && k < form.languages.size(); ++k) {
    const std::string dir = k == 0 ? work : work + "/" + form.languages[k];
    fs::create_directories(dir, ec);
    ok = build_and_save(form, k, dir + "/" + form.resource, k == 0 ? &header : nullptr, error);
    const std::string target = k == 0 ? out.dir : out.dir + "/" + form.languages[k];
    for (const char* ext : k == 0 ? std::vector<const char*>{".rsc", ".txt", ".def", ".hin"}
                                  : std::vector<const char*>{".txt", ".hin"})
      moves.push_back({dir + "/" + form.resource + ext, target + "/" + form.resource + ext});
  }
  const std::string header_tmp = out.header_dir + "/." + form.resource + ".h." + std::to_string(getpid());
  if (ok && !out.header_dir.empty()) {
    fs::create_directories(out.header_dir, ec);
    if (!write_text_file(header_tmp, header)) {
      *error = form.file + ":1:1: cannot write " + header_tmp;
      ok = false;
    }
    moves.push_back({header_tmp, out.header_dir + "/" + form.resource + ".h"});
  }
  for (const Move& m : moves)
    if (ok && !fs::exists(m.from)) {
      *error = form.file + ":1:1: the server wrote no " + m.from;
      ok = false;
    }
  if (ok)
    for (const Move& m : moves) {
      fs::create_directories(fs::path(m.to).parent_path(), ec);
      fs::rename(m.from, m.to, ec);
      if (ec) {
        *error = form.file + ":1:1: cannot rename " + m.from + " to " + m.to + ": " + ec.message();
        ok = false;
        break;
      }
    }
  fs::remove_all(work, ec);
  fs::remove(header_tmp, ec);
  if (!ok && made_dir) fs::remove(out.dir, ec);  // only when left empty
  return ok;
}

}  // namespace qe::formc
