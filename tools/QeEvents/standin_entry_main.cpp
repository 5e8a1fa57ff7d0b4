// Stand-in for the HMI runtime's common entry: the monitor's own main.
int qe_events_main(int argc, char** argv);

int main(int argc, char** argv) { return qe_events_main(argc, argv); }
