// qe_formc: compiles a form description into a resource (.rsc, .txt, .def,
// .hin and the program's C header) through a server of its own on the
// display in memory, and describes an existing resource as text (-d).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Sarvint9.h"
#include "form_build.h"
#include "form_describe.h"
#include "form_parse.h"
#include "private_session.h"

namespace {

using namespace qe::formc;

constexpr char kUsage[] =
    "usage: qe_formc <form file> <resource folder> [-h <header folder>] [-I <folder>]...\n"
    "       qe_formc -d <file.rsc> [-f <folder for image files>]\n"
    "       qe_formc -?\n"
    "  -h <folder>  also writes the program's C header <resource>.h there\n"
    "  -I <folder>  looks there for files the form does not find beside itself\n"
    "  -d           describes the resource as text on standard output\n"
    "  -f <folder>  where -d writes the resource's image files (default: .)\n"
    "  -?           shows this text\n"
    "  QE_FORMC_VERBOSE=1 shows the output of the server the run starts.\n";

struct Args {
  bool help = false;
  bool describe = false;
  std::string input, dir, header_dir, files_dir = ".";
  std::vector<std::string> search;
};

bool parse_args(int argc, char** argv, Args* a) {
  for (int i = 1; i < argc; ++i) {
    const std::string s = argv[i];
    if (s == "-?") a->help = true;
    else if (s == "-d") a->describe = true;
    else if ((s == "-h" || s == "-f") && i + 1 < argc) (s == "-h" ? a->header_dir : a->files_dir) = argv[++i];
    else if (s == "-I" && i + 1 < argc) a->search.push_back(argv[++i]);
    else if (a->input.empty()) a->input = s;
    else if (a->dir.empty() && !a->describe) a->dir = s;
    else return false;
  }
  return a->help || (!a->input.empty() && (a->describe || !a->dir.empty()));
}

// The server of the run: off any X display, in the main language, dating its
// files by SOURCE_DATE_EPOCH.
bool connect(qe::demo::PrivateSession& session, const std::string& language) {
  setenv("SOURCE_DATE_EPOCH", std::to_string(source_date()).c_str(), 1);
  // The server's banner and notes stay out of the build's output and out of
  // a description on standard output; QE_FORMC_VERBOSE=1 shows them.
  const char* verbose = std::getenv("QE_FORMC_VERBOSE");
  const bool quiet = !(verbose && *verbose == '1');
  const int out = dup(1), err = dup(2), null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (quiet && null >= 0) {
    dup2(null, 1);
    dup2(null, 2);
  }
  const bool started = session.start_server({"-noinfo", "-vga=640x480", "-l=" + language});
  dup2(out, 1);
  dup2(err, 2);
  for (int fd : {out, err, null})
    if (fd >= 0) close(fd);
  if (!started) {
    std::fprintf(stderr, "qe_formc: can't start the server\n");
    return false;
  }
  char name[] = "qe_formc";
  char* argv[] = {name, nullptr};
  if (qe_init_appl(1, argv) < 1) {
    std::fprintf(stderr, "qe_formc: can't connect to the server\n");
    return false;
  }
  return true;
}

int run(const Args& a, qe::demo::PrivateSession& session) {
  if (a.describe) {
    if (!connect(session, "en")) return 1;
    std::string text, error;
    const bool ok = describe_resource(a.input, a.files_dir, &text, &error);
    qe_deinit_appl();
    if (!ok) {
      std::fprintf(stderr, "qe_formc: %s\n", error.c_str());
      return 1;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  // The description is checked whole before a server starts.
  const ParseResult parsed = parse_form_file(a.input, a.search);
  if (!parsed.ok) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return 1;
  }
  if (!connect(session, parsed.form.languages[0])) return 1;
  std::string error;
  const bool ok = compile_form(parsed.form, {a.dir, a.header_dir}, &error);
  qe_deinit_appl();
  if (!ok) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!parse_args(argc, argv, &args)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (args.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  unsetenv("QEDISPLAY");
  unsetenv("DISPLAY");
  qe::demo::PrivateSession& session = qe::demo::PrivateSession::begin("formc");
  InitAppl();
  const int rc = run(args, session);
  DeinitAppl();
  session.end();
  return rc;
}
