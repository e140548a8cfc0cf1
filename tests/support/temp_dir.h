// A fresh directory for a test's files, under $TMPDIR (or /tmp), removed with everything
// in it when the fixture goes. Removal uses the C library's tree walk, not the code under
// test, and first makes every directory writable again (tests change modes).
//
//   quon_test::TempDir dir;
//   std::string f = dir.path("a.txt");   // "<dir>/a.txt"
#pragma once

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace quon_test {

class TempDir {
 public:
  explicit TempDir(const char* tag = "quon_fs") {
    const char* tmp = ::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + tag + "_XXXXXX";
    if (::mkdtemp(tmpl.data()) != nullptr) root_ = tmpl;
  }
  TempDir(const TempDir&) = delete;
  ~TempDir() {
    if (root_.empty()) return;
    ::nftw(root_.c_str(), unlock, 64, FTW_PHYS);
    ::nftw(root_.c_str(), remove_one, 64, FTW_DEPTH | FTW_PHYS);
  }
  bool ok() const { return !root_.empty(); }
  const std::string& root() const { return root_; }
  std::string path(const std::string& name) const { return root_ + "/" + name; }

 private:
  static int unlock(const char* p, const struct stat* st, int type, struct FTW*) {
    if (type == FTW_D || type == FTW_DNR) ::chmod(p, (st->st_mode & 07777) | 0700);
    return 0;
  }
  static int remove_one(const char* p, const struct stat*, int type, struct FTW*) {
    if (type == FTW_DP || type == FTW_D || type == FTW_DNR) ::rmdir(p);
    else ::unlink(p);
    return 0;
  }
  std::string root_;
};

}  // namespace quon_test
