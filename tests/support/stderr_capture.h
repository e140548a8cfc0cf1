// Death-test helper: the child sends descriptor 2 to a file that the parent reads after
// the child has died, so a test can compare standard-error bytes exactly.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace quon_test {

class StderrFile {
 public:
  StderrFile() {
    char tmpl[] = "/tmp/quon_stderr_XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    path_ = tmpl;
  }
  ~StderrFile() { unlink(path_.c_str()); }

  // In the child: from now on descriptor 2 writes to the file.
  void redirect() const {
    int fd = open(path_.c_str(), O_WRONLY | O_TRUNC);
    dup2(fd, 2);
    close(fd);
  }
  // In the parent: everything the child wrote.
  std::string contents() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

 private:
  std::string path_;
};

}  // namespace quon_test
