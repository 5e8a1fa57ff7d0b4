// Stand-in until the library exports its own: remove this file then.
#include "server/text/scripts.h"

extern "C" int qe_calculate_binary_search_size(int count) {
  int size = 2;
  while (size <= count) size *= 2;
  return size;
}
