// Opening an API book of 2,000 topics: with valid index files and with none
// (built and written), up to the first topic formatted, beside reading the
// topic text whole alone in the same run. No server is asked.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <string>

#include "tools/QeManual/api_data.h"
#include "tools/QeManual/topic_index.h"

namespace {

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Opens the book and formats the topic of `name`.
size_t open_and_show(const std::string& book, const std::string& user, const std::u16string& name) {
  using namespace qe::manual;
  TextLines con;
  read_text_lines(book + ".con", &con);
  const ApiNames names = make_api_names(con.lines);
  TopicIndex index;
  load_topic_index(book, user, names.names, &index);
  TopicSections sections(book, &names.names, &index);
  const std::vector<Text>* lines = nullptr;
  bool error = false;
  if (!sections.section(name, &lines, &error)) return 0;
  LineFormatter f;
  f.names = &names;
  size_t n = 0;
  for (size_t i = 0; i < lines->size(); ++i) n += f.format((*lines)[i], &name, int(i), true, false).size();
  return n;
}

}  // namespace

int main() {
  constexpr int kTopics = 2000, kRounds = 5;
  char dir_template[] = "/tmp/manual_api_bench_XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  const std::string book = dir + "/Sarvint9", user = dir + "/user/Help/Sarvint9/EN/Sarvint9";
  std::string hlp = "Sarvint9 API\n", con;
  for (int i = 0; i < kTopics; ++i) {
    const std::string name = "qe_function_" + std::to_string(i);
    con += name + "\nQE_CONSTANT_" + std::to_string(i) + "\n";
    hlp += name + "()    Does the work of number " + std::to_string(i) + ".\nFunction:\nint " + name +
           "(\n  int tree,\n  int object);\nParameter:\n\ttree\tthe tree\n\tobject\tthe object\nReturn value:\n"
           "QE_CONSTANT_" + std::to_string(i) + " or 0; see qe_function_" + std::to_string((i + 1) % kTopics) + ".\n";
  }
  for (const auto& [file, text] : {std::pair{book + ".hlp", hlp}, std::pair{book + ".con", con}}) {
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  const std::u16string first = u"qe_function_1000";
  double built = 0, valid = 0, whole = 0;
  size_t shown = 0;
  for (int r = 0; r < kRounds; ++r) {
    std::remove((user + ".zuo").c_str());
    std::remove((user + ".que").c_str());
    auto t0 = Clock::now();
    shown = open_and_show(book, user, first);
    built += ms_since(t0);
    t0 = Clock::now();
    open_and_show(book, user, first);
    valid += ms_since(t0);
    t0 = Clock::now();
    qe::manual::TextLines all;
    qe::manual::read_text_lines(book + ".hlp", &all);
    whole += ms_since(t0);
  }
  std::printf("%d topics, %zu bytes of topic text, %zu characters shown\n", kTopics, hlp.size(), shown);
  std::printf("no index (built) %8.2f ms to the first topic\n", built / kRounds);
  std::printf("valid index      %8.2f ms to the first topic\n", valid / kRounds);
  std::printf("P.hlp whole      %8.2f ms\n", whole / kRounds);
  std::system(("rm -rf " + dir).c_str());
  return 0;
}
