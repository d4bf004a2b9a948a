// Placeholder until the simulator's command-line front end lands.
int main() { return 1; }
