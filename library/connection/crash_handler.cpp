#include "library/connection/crash_handler.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/transport/client_state.h"
#include "library/core/modules.h"

namespace qe {
namespace {

// Enough for the handler's formatting, also when the fault was a stack overflow.
constexpr size_t kAltStackSize = 64 * 1024;

void write_all(const char* text) {
  size_t n = std::strlen(text);
  while (n > 0) {
    ssize_t w = write(STDERR_FILENO, text, n);
    if (w <= 0) return;
    text += w;
    n -= static_cast<size_t>(w);
  }
}

void on_crash(int signo, siginfo_t* info, void* context) {
  CrashTexts t;
  describe_crash(signo, info ? info->si_code : 0, info ? info->si_addr : nullptr, fault_was_write(context), &t);
  // The name is read, never allocated: the heap may be what broke.
  const std::string& name = client().task_name;
  const char* task = name.c_str();
  int pid = static_cast<int>(getpid());
  char buf[512];
  if (t.signal_text) {
    std::snprintf(buf, sizeof buf, "%s\nTask-ID: %d\nTask name: %s\n", t.signal_text, pid, task);
    write_all(buf);
  }
  std::snprintf(buf, sizeof buf, "%s\n\nTask-Name: %s\nTask-ID: %d\n", t.exception, task, pid);
  write_all(buf);
  _exit(signo);
}

}  // namespace

bool fault_was_write(void* context) {
#if defined(__x86_64__)
  auto* uc = static_cast<ucontext_t*>(context);
  return uc && (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;  // page-fault error code: write
#else
  (void)context;
  return false;
#endif
}

void describe_crash(int signo, int code, const void* address, bool write_access, CrashTexts* out) {
  out->signal_text = nullptr;
  const char* name = "Unrecognized Exception";
  switch (signo) {
    case SIGILL:
      out->signal_text = "Illegal instruction error";
      name = code == ILL_PRVOPC || code == ILL_PRVREG ? "Exception: PRIV_INSTRUCTION" : "Exception: ILLEGAL_INSTRUCTION";
      break;
    case SIGFPE:
      out->signal_text = "Floating point error";
      switch (code) {
        case FPE_INTDIV: name = "Exception: INT_DIVIDE_BY_ZERO"; break;
        case FPE_INTOVF: name = "Exception: INT_OVERFLOW"; break;
        case FPE_FLTDIV: name = "Exception: FLT_DIVIDE_BY_ZERO"; break;
        case FPE_FLTOVF: name = "Exception: FLT_OVERFLOW"; break;
        case FPE_FLTUND: name = "Exception: FLT_UNDERFLOW"; break;
        case FPE_FLTRES: name = "Exception: FLT_INEXACT_RESULT"; break;
        case FPE_FLTINV: name = "Exception: FLT_INVALID_OPERATION"; break;
        case FPE_FLTSUB: name = "Exception: ARRAY_BOUNDS_EXCEEDED"; break;
        default: break;
      }
      break;
    case SIGSEGV:
      out->signal_text = "Segmentation violation";
      name = "Exception: ACCESS_VIOLATION";
      break;
    case SIGBUS:
      name = code == BUS_ADRALN ? "Exception: DATATYPE_MISALIGNMENT" : "Exception: IN_PAGE_ERROR";
      break;
    default:
      break;
  }
  if (signo == SIGSEGV)
    std::snprintf(out->exception, sizeof out->exception, "%s\nError while %s Address 0x%x", name,
                  write_access ? "writing to" : "reading from",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(address)));
  else
    std::snprintf(out->exception, sizeof out->exception, "%s", name);
}

void install_crash_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  install_fault_handler(on_crash, {SIGSEGV, SIGILL, SIGFPE, SIGBUS});
}

void install_fault_handler(FaultHandler handler, std::initializer_list<int> signals) {
  alignas(16) static char alt_stack[kAltStackSize];
  stack_t ss{};
  ss.ss_sp = alt_stack;
  ss.ss_size = kAltStackSize;
  sigaltstack(&ss, nullptr);
  struct sigaction sa{};
  sa.sa_sigaction = handler;
  // A fault inside the handler takes the default action: the report runs once.
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  for (int s : signals) sigaction(s, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace qe
