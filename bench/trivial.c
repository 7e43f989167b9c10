/* The cheapest process there is: the yardstick of start-up cost. */
int main(void) { return 0; }
