// The peer of the start-up benchmark: the smallest C program that greets through the C
// library and exits.
#include <stdio.h>

int main(void) {
  fputs("hello\n", stdout);
  return 0;
}
