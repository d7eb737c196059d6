// The tool under test. Filled in by its own change.
int main() { return 2; }
