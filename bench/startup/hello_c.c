// The peer of the start-up benchmark: the smallest C program that greets through the C
// library and exits. Built with QUERY_MAIN_STACK it first asks the C library for the main
// thread's stack the way the runtime's stack-overflow set-up does, so that step's cost can
// be told apart from the rest of start-up. Built with OPEN_MAPS it only opens and closes the
// kernel's mapping list, the one file any exact answer to that query has to open: what the
// kernel charges for that is a cost no start-up that records the range can avoid.
#ifdef QUERY_MAIN_STACK
#define _GNU_SOURCE
#include <pthread.h>
#endif
#ifdef OPEN_MAPS
#include <fcntl.h>
#include <unistd.h>
#endif
#include <stdio.h>

int main(void) {
#ifdef QUERY_MAIN_STACK
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 1;
  void* lowest;
  size_t size;
  if (pthread_attr_getstack(&attr, &lowest, &size) != 0 || pthread_attr_destroy(&attr) != 0)
    return 1;
#endif
#ifdef OPEN_MAPS
  // Without /proc the runtime finds no range either: both then skip the file.
  int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) close(fd);
#endif
  fputs("hello\n", stdout);
  return 0;
}
