// Stand-in for the HMI runtime's common entry: the font editor's own main.
int qe_showfont_main(int argc, char** argv);

int main(int argc, char** argv) { return qe_showfont_main(argc, argv); }
