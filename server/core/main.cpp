// Sarvint9, the server of a display.
#include "server.h"

int main(int argc, char** argv) { qe::server_main(argc, argv); }
