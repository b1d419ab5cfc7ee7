// The game's entry point (placeholder until the command line lands).
int main() { return 0; }
