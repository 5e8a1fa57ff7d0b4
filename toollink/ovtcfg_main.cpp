// WinOvtConfig: one action on one tightening tool per run. Linux keeps the
// low 8 bits of the value main returns: -1 reaches the caller as 255, -4 as
// 252, -5 as 251, -6 as 250.
#include "toollink/hostlog.h"
#include "toollink/ovtcfg.h"

int main(int argc, char** argv) {
  if (const int rc = OvtReadOpt(argc, argv); rc != 0) return rc > 0 ? 0 : -1;
  HostSetLogMask(255);
  HostOpenLog("127.0.0.1", "SyslogTdApi", LOG_PID | LOG_NDELAY, 0);
  static const char* const kLevels[] = {"LOG_EMERG", "LOG_ALERT",  "LOG_CRIT", "LOG_ERR",
                                        "LOG_WARNING", "LOG_NOTICE", "LOG_INFO", "LOG_DEBUG"};
  for (int level = LOG_EMERG; level <= LOG_DEBUG; ++level) HostLogMessage(level, "%s is logged.", kLevels[level]);
  if (ovtcomm_startup() != 1) return -1;
  DataPackInit();
  const int rc = OvtHandler();
  DataPackClean();
  ovtcomm_cleanup();
  HostCloseLog();
  return rc;
}
