// Stand-in until the package upload lands.
#include "toollink/ovtintcfg.h"

extern "C" int OvtUpdateTool(ST_ACCU_CONNECTION*, const char*) { return -1; }
