// Stand-in for the HMI runtime's common entry: the keyboard's own main.
int qe_keyboard_main(int argc, char** argv);

int main(int argc, char** argv) { return qe_keyboard_main(argc, argv); }
