// WinOvtQeConfig: the tool front end's entry.
#include "toollink/frontend/ovtqecfg.h"

int main(int argc, char** argv) { return qew_main(argc, argv); }
