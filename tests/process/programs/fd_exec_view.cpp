// Which descriptors a program started by exec inherits from a process that holds files
// opened through the library. "hold <dir> <file>": opens <file> for reading and for
// appending, clones one, starts a listing of <dir> (which holds the directory open),
// creates <dir>/new, then execs itself with "list". Lines: "before:<n>" for each
// descriptor open when "hold" started (what the test process passed on), "held:<n>" for
// each the library opened, "after:<n>" for each open in the program exec started.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include "program.h"
#include "std/fs.h"

namespace {

namespace fs = quon::std::fs;

quon::std::path::Path P(const char* s) {
  return quon::std::path::Path(quon::Slice<const quon::u8>{reinterpret_cast<const quon::u8*>(s), strlen(s)});
}

void list(const char* tag) {
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return;
  int own = dirfd(d);
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    if (atoi(e->d_name) == own) continue;
    prog::say(1, tag);
    prog::say(1, e->d_name);
    prog::say(1, "\n");
  }
  closedir(d);
}

void held(int fd) {
  prog::say(1, "held:");
  prog::say_num(1, (unsigned long long)fd);
  prog::say(1, "\n");
}

quon::i32 body() {
  if (prog::arg_is(1, "list")) {
    list("after:");
    return 0;
  }
  const char* dir = prog::arg(2);
  const char* file = prog::arg(3);
  if (!prog::arg_is(1, "hold") || dir == nullptr || file == nullptr) return 2;
  list("before:");
  auto a = fs::File::open(P(file));
  auto b = fs::OpenOptions::new_().append(true).open(P(file));
  if (a.is_err() || b.is_err()) return 4;
  auto c = a.value().try_clone();
  auto rd = fs::read_dir(P(dir));
  if (c.is_err() || rd.is_err()) return 5;
  auto first = rd.value().next();
  char created[4096];
  snprintf(created, sizeof created, "%s/new", dir);
  auto n = fs::File::create(P(created));
  if (n.is_err()) return 6;
  held(a.value().as_raw_fd());
  held(b.value().as_raw_fd());
  held(c.value().as_raw_fd());
  held(n.value().as_raw_fd());
  char self[4096];
  ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  if (len < 0) return 7;
  self[len] = 0;
  char* argv[] = {self, const_cast<char*>("list"), nullptr};
  execv(self, argv);
  return 8;
}

}  // namespace

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
