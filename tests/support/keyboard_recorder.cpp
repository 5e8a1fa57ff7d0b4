// Stands in for the soft keyboard: writes its arguments, one a line, into the
// file $QE_KEYBOARD_ARGS, then stays without ever registering until killed
// (a minute at most, should a test not get there).
#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  const char* file = std::getenv("QE_KEYBOARD_ARGS");
  if (file) {
    std::ofstream out(std::string(file) + ".part");
    for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
    out.close();
    // Whole or not at all for the reader.
    std::rename((std::string(file) + ".part").c_str(), file);
  }
  sleep(60);
  return 0;
}
