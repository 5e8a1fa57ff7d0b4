#include "editors/shared/resource_header_file.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "editors/shared/pools/pool_files.h"
#include "editors/shared/pools/pool_tables.h"
#include "library/Sarvint9.h"
#include "library/objects/object_desc.h"

namespace qe::rscheader {
namespace {

constexpr int kWindowRecord = 13, kTreeEnd = 12;
constexpr int kFormatWord = 13, kEditionWord = 21;

void put_lines(HeaderWriter& w, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    header_buffer_put(w, line.data(), line.size());
    header_put_crlf(w);
  }
}

void flush(HeaderWriter& w) {
  if (w.fill == 0) return;
  if (w.file < 0 || qe_write(w.file, w.block.data(), static_cast<int>(w.fill)) != static_cast<int>(w.fill))
    w.failed = true;
  w.fill = 0;
}

std::vector<std::string> name_list(bool trees) {
  int32_t used = 0, spare = 0;
  char** names = nullptr;
  const int n = trees ? qe_get_tree_defs(&used, &spare, &names) : qe_get_obj_defs(&used, &spare, &names);
  std::vector<std::string> out;
  // A blank stands for a slot without a name.
  for (int i = 0; names && i < n; ++i) out.emplace_back(names[i] && std::strcmp(names[i], " ") != 0 ? names[i] : "");
  if (names) qe_free_list(names, n);
  return out;
}

}  // namespace

void header_buffer_put(HeaderWriter& w, const char* bytes, size_t count) {
  if (w.fill + count >= w.block.size()) flush(w);
  if (count >= w.block.size()) {
    if (w.file < 0 || qe_write(w.file, bytes, static_cast<int>(count)) != static_cast<int>(count)) w.failed = true;
    return;
  }
  std::memcpy(w.block.data() + w.fill, bytes, count);
  w.fill += count;
}

void header_put_crlf(HeaderWriter& w) { header_buffer_put(w, "\r\n", 2); }

void header_write_pool(int pool, HeaderWriter& w) {
  pools::PoolContext& context = pools::pool_context();
  const int before = context.resource;
  context.resource = qe_rs_name();
  pools::load_pool(pool, false);
  context.resource = before;
  HeaderPool section{pool, {}};
  for (const pools::PoolEntry& e : pools::pool_table(pool)) section.entries.push_back({e.number, e.name});
  pools::pool_table(pool).clear();
  put_lines(w, header_pool_section(section));
}

std::vector<HeaderWindow> header_window_table() {
  const std::vector<std::string> trees = name_list(true);
  const std::vector<std::string> objects = name_list(false);
  std::vector<HeaderWindow> out;
  for (size_t t = 0; t < trees.size(); ++t) {
    if (trees[t].empty()) continue;
    int count = 0;
    auto* records = static_cast<Object*>(qe_get_obj_desc_in(static_cast<int>(t), &count));
    if (!records) continue;
    HeaderWindow w{{static_cast<long>(t), trees[t]}, 0, {}};
    for (int i = 0; i < count; ++i) {
      const Object& o = records[i];
      if (o.typ == kWindowRecord) {
        w.window.value = o.name;
        // The server makes a form's record with -1.
        w.kind = o.structur < 0 ? 0 : o.structur;
        continue;
      }
      if (o.typ == kTreeEnd || o.name < 0) continue;
      const size_t n = static_cast<size_t>(o.name);
      if (n < objects.size() && !objects[n].empty()) w.objects.push_back({o.name, objects[n]});
    }
    qe_free(records);
    out.push_back(std::move(w));
  }
  return out;
}

int header_generate(const std::string& path, const std::string& date, long edition_before) {
  int32_t info[25] = {};
  qe_get_rsc_info(-1, info);
  HeaderInput in;
  in.path = path;
  in.date = date.empty() ? header_date(static_cast<long long>(std::time(nullptr)), true) : date;
  in.format = info[kFormatWord];
  in.edition = (edition_before >= 0 ? edition_before : info[kEditionWord]) + 1;
  const std::string file = path + ".h";
  HeaderWriter w;
  w.file = qe_creatA(file.c_str(), 0x666);
  if (w.file < 0) return -1;
  put_lines(w, header_opening(in));
  for (int pool : {pools::kTextPool, pools::kIconPool, pools::kBitmapPool, pools::kFontPool, pools::kVectorPool})
    header_write_pool(pool, w);
  for (const HeaderWindow& window : header_window_table()) put_lines(w, header_window_section(window));
  put_lines(w, header_closing(path));
  flush(w);
  if (qe_close(w.file) < 0) w.failed = true;
  return w.failed ? -1 : 0;
}

}  // namespace qe::rscheader
