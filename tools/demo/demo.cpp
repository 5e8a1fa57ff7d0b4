// Demonstration of the system's main road, grown as the system grows.
#include <cstdio>

#include "Sarvint9.h"

int main() {
  qe_dll_printf("qe_demo: nothing to show yet\n");
  return 0;
}
