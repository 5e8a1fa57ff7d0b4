// QeVisu: shows an HMI project (its resource and the project XML beside it)
// and runs it until the session ends.
#include "library/core/entry/entry.h"
#include "library/hmi/hmi.h"

int program_main(int argc, char** argv) {
  if (!HMI_Attach(argc, argv, nullptr, 0x1)) return 1;
  while (!HMI_ExitCondition()) HMI_WaitForEvent();
  HMI_Detach();
  return 0;
}
