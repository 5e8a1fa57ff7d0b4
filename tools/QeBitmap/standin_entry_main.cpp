// Stand-in for the HMI runtime's common entry: the bitmap tool's own main.
int qe_bitmap_main(int argc, char** argv);

int main(int argc, char** argv) { return qe_bitmap_main(argc, argv); }
