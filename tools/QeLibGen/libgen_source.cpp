#include "tools/QeLibGen/libgen_source.h"

#include <cstdio>
#include <cstring>

#include "library/compression/gzip.h"

namespace qe {
namespace {

constexpr size_t kIconSize = 766;
constexpr size_t kIconHead = 126;  // directory, entry, bitmap header, palette
constexpr size_t kBytesPerLine = 32;
constexpr int kLevel = 9;

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// The text in nine parts; every line ends in CR LF.
class Source {
 public:
  void line(const std::string& text = "") { out_ += text + "\r\n"; }
  void lines(std::initializer_list<const char*> texts) {
    for (const char* t : texts) line(t);
  }
  void raw(const std::string& text) { out_ += text; }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

std::string c_name(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

void head(Source& s, size_t n) {
  s.line("#include \"Sarvint9.h\"");
  s.line();
  s.line("#define RSCLIB_INFO_CNT " + std::to_string(long(n)));
  s.lines({"long qe_get_rsclib_cnt(void);", "void *qe_get_rsclib_data(char*,long,long*,long*,void*);",
           "long qe_rs_load_from_lib(char*);", "long qe_rs_share_from_lib(char*);",
           "long qe_rs_load_from_lib_ext(char*,long);", "", "struct _qe_rsclib_info {", "char *name;",
           "long compressed;", "long size;", "long compressed_size;", "void *data;", "};", ""});
}

void entry(Source& s, const LibComponent& c) {
  s.line("{\"" + c_name(c.name) + "\"," + std::to_string(c.compressed ? 1 : 0) + "," + std::to_string(c.size) + "," +
         std::to_string(long(c.stored.size())) + ",");
  if (c.stored.empty()) {  // an empty literal keeps the entry whole
    s.line("\"\"},");
    return;
  }
  std::string text = "\"";
  char hex[8];
  for (size_t i = 0; i < c.stored.size(); ++i) {
    std::snprintf(hex, sizeof hex, "\\x%02x", c.stored[i]);
    text += hex;
    if (i + 1 == c.stored.size()) break;
    if ((i + 1) % kBytesPerLine == 0) text += "\"\r\n\"";
  }
  s.line(text + "\"},");
}

void count_function(Source& s) { s.lines({"long qe_get_rsclib_cnt()", "{", "\treturn RSCLIB_INFO_CNT;", "}", ""}); }

void lookup(Source& s, bool any) {
  s.lines({"void *qe_get_rsclib_data(", "char *rsc_name,", "long do_decompress,", "long *size,",
           "long *compressed_size,", "void *data", ")", "{"});
  if (any)
    s.lines({
        "\tlong i;",
        "",
        "\tif(!rsc_name || strlen(rsc_name) > 255)",
        "\t\treturn\t0;",
        "\tfor(i=0;i<RSCLIB_INFO_CNT;i++)",
        "\t{",
        "\t\tif(!strcmp(_qe_rsclib_infO[i].name,rsc_name))",
        "\t\t{",
        "\t\t\tbreak;",
        "\t\t}",
        "\t}",
        "\tif(i == RSCLIB_INFO_CNT)",
        "\t{",
        "\t\tfor(i=0;i<RSCLIB_INFO_CNT;i++)",
        "\t\t{",
        "\t\t\tif(strlen(rsc_name) < strlen(_qe_rsclib_infO[i].name) && "
        "!strcmp(_qe_rsclib_infO[i].name+strlen(_qe_rsclib_infO[i].name)-strlen(rsc_name),rsc_name))",
        "\t\t\t{",
        "\t\t\t\tbreak;",
        "\t\t\t}",
        "\t\t}",
        "\t}",
        "\tif(i < RSCLIB_INFO_CNT)",
        "\t{",
        "\t\tif(size)\t*size = _qe_rsclib_infO[i].size;",
        "\t\tif(compressed_size)\t*compressed_size = _qe_rsclib_infO[i].compressed_size;",
        "\t\tif(do_decompress && !data && _qe_rsclib_infO[i].compressed_size < _qe_rsclib_infO[i].size)",
        "\t\t\tdata = qe_alloc(_qe_rsclib_infO[i].size);",
        "\t\tif(data)",
        "\t\t{",
        "\t\t\tif(!do_decompress || "
        "!_qe_rsclib_infO[i].compressed)\tmemcpy(data,_qe_rsclib_infO[i].data,_qe_rsclib_infO[i].compressed_size);",
        "\t\t\telse if(do_decompress)",
        "\t\t\t{",
        "\t\t\t\tlong gzip_flags = 0;",
        "\t\t\t\tchar *in_ptr = _qe_rsclib_infO[i].data;",
        "\t\t\t\tchar *out_ptr = data;",
        "\t\t\t\tlong block_size = _qe_rsclib_infO[i].size;",
        "\t\t\t\tlong n;",
        "",
        "\t\t\t\tgzip_ctrl(GZIP_ALLOC,-1);",
        "\t\t\t\tif(block_size > 32768)\tblock_size = 32768;",
        "\t\t\t\tn = "
        "gzip_decompress(&gzip_flags,_qe_rsclib_infO[i].compressed_size,in_ptr,_qe_rsclib_infO[i].compressed_size,"
        "out_ptr,_qe_rsclib_infO[i].size);",
        "\t\t\t\twhile(!(gzip_flags&GZIP_INPUT_DATA_REQUIRED) && n > 0)",
        "\t\t\t\t{",
        "\t\t\t\t\tout_ptr += n;",
        "\t\t\t\t\tn = gzip_decompress(&gzip_flags,_qe_rsclib_infO[i].size,0,0,out_ptr,_qe_rsclib_infO[i].size);",
        "\t\t\t\t}",
        "\t\t\t\tgzip_ctrl(GZIP_FREE,-1);",
        "\t\t\t}",
        "\t\t}",
        "\t\telse if(!do_decompress || !_qe_rsclib_infO[i].compressed)",
        "\t\t\tdata = _qe_rsclib_infO[i].data;",
        "\t\treturn data;",
        "\t}",
    });
  s.lines({"\treturn 0;", "}", ""});
}

void loaders(Source& s, bool any) {
  s.lines({"long qe_rs_load_from_lib(", "char *name", ")", "{"});
  s.line(any ? "\treturn qe_rs_load_from_lib_ext(name,0);" : "\treturn -1;");
  s.lines({"}", ""});
  s.lines({"long qe_rs_share_from_lib(", "char *name", ")", "{"});
  s.line(any ? "\treturn qe_rs_load_from_lib_ext(name,1);" : "\treturn -1;");
  s.lines({"}", ""});
  if (!any) return;
  s.lines({
      "long qe_rs_load_from_lib_ext(",
      "char *name,",
      "long mode",
      ")",
      "{",
      "\tlong sizeof_rsc;",
      "\tlong sizeof_txt;",
      "\tlong sizeof_hin;",
      "\tlong sizeof_compressed_rsc;",
      "\tlong sizeof_compressed_txt;",
      "\tlong sizeof_compressed_hin;",
      "\tchar *rsc,*txt,*hin;",
      "\tlong ret = -1;",
      "\tchar *buf = qe_alloc(1000);",
      "",
      "\tif(!name || !buf)\treturn\t-1;",
      "\tsprintf(buf,\"%s.rsc\",name);",
      "\trsc = (char*)qe_get_rsclib_data(buf,1,&sizeof_rsc,&sizeof_compressed_rsc,0);",
      "\tsprintf(buf,\"%s.txt\",name);",
      "\ttxt = (char*)qe_get_rsclib_data(buf,1,&sizeof_txt,&sizeof_compressed_txt,0);",
      "\tsprintf(buf,\"%s.hin\",name);",
      "\thin = (char*)qe_get_rsclib_data(buf,1,&sizeof_hin,&sizeof_compressed_hin,0);",
      "\tif(hin && txt && rsc)",
      "\t\tret = "
      "qe_rs_load_ext(name,mode,16,sizeof_rsc,sizeof_txt,sizeof_hin,sizeof_rsc,sizeof_txt,sizeof_hin,rsc,txt,hin);",
      "\tif(sizeof_rsc > sizeof_compressed_rsc && rsc) qe_free(rsc);",
      "\tif(sizeof_txt > sizeof_compressed_txt && txt) qe_free(txt);",
      "\tif(sizeof_hin > sizeof_compressed_hin && hin) qe_free(hin);",
      "\treturn ret;",
      "}",
      "",
  });
}

}  // namespace

bool is_builtin_component(const std::string& name) {
  return contains(name, "QeLogo") || contains(name, "QeCursor") || contains(name, "qe.conf");
}

bool valid_component_name(const std::string& name) {
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) return false;
  // A '{' before the closing quote would read back as the start of another name.
  return name.empty() || name.back() != '{';
}

LibComponent make_component(const std::string& name, std::vector<uint8_t> bytes, bool compress) {
  LibComponent c;
  c.name = name;
  c.size = long(bytes.size());
  if (bytes.size() == kIconSize && (contains(name, ".ico") || contains(name, ".ICO")))
    std::memset(bytes.data(), 0, kIconHead);
  if (compress && !bytes.empty()) {
    // One member, kept only when it is shorter than the file.
    std::vector<uint8_t> member(bytes.size());
    gzip_ctrl(GZIP_ALLOC, kLevel);
    long status = 0;
    long n = gzip_compress(&status, long(bytes.size()), bytes.data(), long(bytes.size()), member.data(),
                           long(member.size()));
    long total = n > 0 ? n : 0;
    while (n > 0 && !(status & GZIP_DONE) && total < long(member.size())) {
      n = gzip_compress(&status, long(bytes.size()), nullptr, 0, member.data() + total, long(member.size()) - total);
      if (n > 0) total += n;
    }
    gzip_ctrl(GZIP_FREE, -1);
    if (n >= 0 && (status & GZIP_DONE) && total > 0 && total < long(bytes.size())) {
      member.resize(size_t(total));
      c.compressed = true;
      c.stored = std::move(member);
      return c;
    }
  }
  c.stored = std::move(bytes);
  return c;
}

std::string library_source(const std::vector<LibComponent>& components) {
  Source s;
  const bool any = !components.empty();
  head(s, components.size());
  if (any) s.line("struct _qe_rsclib_info _qe_rsclib_infO[] = {");
  for (const LibComponent& c : components) entry(s, c);
  if (any) s.lines({"};", ""});
  count_function(s);
  lookup(s, any);
  bool builtin = false;
  for (const LibComponent& c : components) builtin = builtin || is_builtin_component(c.name);
  if (!builtin) loaders(s, any);
  return s.take();
}

std::vector<std::string> read_library_names(const std::string& text) {
  std::vector<std::string> names;
  for (size_t at = text.size() > 1 ? text.find("{\"", 1) : std::string::npos; at != std::string::npos;
       at = text.find("{\"", at + 2)) {
    std::string name;
    bool closed = false;
    for (size_t i = at + 2; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
        name.push_back(text[++i]);
        continue;
      }
      if (c == '"') {
        closed = true;
        break;
      }
      name.push_back(c);
    }
    if (!closed) break;  // a {" that never ends names nothing
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace qe
