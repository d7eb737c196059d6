// Process entry of the golden executable. Filled in as the cases land.
int main() { return 0; }
