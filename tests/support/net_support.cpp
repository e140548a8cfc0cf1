/*
 * Probes what the machine allows by trying it, a bind to the IPv6 loopback or a fork into a new
 * network namespace, so that tests can skip where it is refused.
 */
#include "support/net_support.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quon_net_test {

bool have_ipv6_loopback() {
  int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  // Port 0 lets the kernel choose, so a busy port cannot fail the probe.
  bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

int in_new_netns(int (*body)()) {
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) return -1;
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::close(pipefd[0]);
    // A user namespace first, so that no privilege is needed for the network one.
    char refused = (::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0 || ::unshare(CLONE_NEWNET) == 0) ? 0 : 1;
    (void)!::write(pipefd[1], &refused, 1);
    if (refused) ::_exit(0);
    ::_exit(body());
  }
  ::close(pipefd[1]);
  // Stays 1 if the child dies before reporting, which counts as refused.
  char refused = 1;
  ssize_t n = ::read(pipefd[0], &refused, 1);
  ::close(pipefd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (n != 1 || refused) return -1;
  // Death by signal 6 gives 134.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace quon_net_test
