// The case table. Filled in as the cases land.
