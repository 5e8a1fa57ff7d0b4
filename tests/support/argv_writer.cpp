// A program the tests start: writes its argument count and its arguments, one
// a line, into the file named by its first argument.
#include <fstream>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::ofstream out(argv[1]);
  out << argc - 1 << '\n';
  for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
  return out ? 0 : 1;
}
