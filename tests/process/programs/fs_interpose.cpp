// Directory walks under an interposed C library. The program defines `readdir64` and
// `openat64` itself, so the library's calls reach these first:
//   "types <dir>"             every entry's type byte reads as unknown; writes
//                             "<name>:<type letter>" per entry of <dir> (f d l p s c b).
//   "remove <dir>"            the same unknown type bytes while removing <dir> whole;
//                             writes "result:ok" or "result:<errno>".
//   "swap <tree> <sentinel>"  the first time the library opens an entry named "victim"
//                             below <tree>, that directory is moved aside and a symbolic
//                             link to <sentinel> put in its place, just before the open
//                             runs; writes "fired:<n>" and the removal's "result:...".
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <unistd.h>

#include "program.h"
#include "std/fs.h"

namespace {

namespace fs = quon::std::fs;

bool unknown_types = false;
const char* swap_to = nullptr;
int fired = 0;

quon::std::path::Path P(const char* s) {
  return quon::std::path::Path(quon::Slice<const quon::u8>{reinterpret_cast<const quon::u8*>(s), strlen(s)});
}

char letter(const fs::FileType& t) {
  if (t.is_file()) return 'f';
  if (t.is_dir()) return 'd';
  if (t.is_symlink()) return 'l';
  if (t.is_fifo()) return 'p';
  if (t.is_socket()) return 's';
  if (t.is_char_device()) return 'c';
  if (t.is_block_device()) return 'b';
  return '?';
}

void say_result(const quon::std::io::Result<quon::Unit>& r) {
  prog::say(1, "result:");
  if (r.is_ok()) prog::say(1, "ok");
  else prog::say_num(1, (unsigned long long)r.err().raw_os_error().unwrap_or(-1));
  prog::say(1, "\n");
}

quon::i32 body() {
  const char* mode = prog::arg(1);
  const char* a = prog::arg(2);
  if (mode == nullptr || a == nullptr) return 2;
  if (strcmp(mode, "types") == 0) {
    unknown_types = true;
    auto rd = fs::read_dir(P(a));
    if (rd.is_err()) return 3;
    while (auto e = rd.value().next()) {
      if (e->is_err()) return 4;
      auto t = e->value().file_type();
      auto name = e->value().file_name_ref().as_bytes();
      if (write(1, name.ptr, name.len) < 0) return 5;
      char tail[3] = {':', t.is_ok() ? letter(t.value()) : '!', '\n'};
      if (write(1, tail, 3) < 0) return 5;
    }
    return 0;
  }
  if (strcmp(mode, "remove") == 0) {
    unknown_types = true;
    say_result(fs::remove_dir_all(P(a)));
    return 0;
  }
  if (strcmp(mode, "swap") == 0) {
    swap_to = prog::arg(3);
    if (swap_to == nullptr) return 2;
    auto r = fs::remove_dir_all(P(a));
    prog::say(1, "fired:");
    prog::say_num(1, fired);
    prog::say(1, "\n");
    say_result(r);
    return 0;
  }
  return 2;
}

}  // namespace

extern "C" struct dirent64* readdir64(DIR* d) {
  using Real = struct dirent64* (*)(DIR*);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "readdir64"));
  struct dirent64* e = real(d);
  if (e != nullptr && unknown_types) e->d_type = DT_UNKNOWN;
  return e;
}

extern "C" int openat64(int dirfd, const char* name, int flags, ...) {
  using Real = int (*)(int, const char*, int, ...);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "openat64"));
  va_list ap;
  va_start(ap, flags);
  mode_t mode = va_arg(ap, mode_t);
  va_end(ap);
  if (swap_to != nullptr && fired == 0 && strcmp(name, "victim") == 0) {
    ++fired;
    if (renameat(dirfd, "victim", dirfd, "victim.moved") != 0 || symlinkat(swap_to, dirfd, "victim") != 0) fired = 100;
  }
  return real(dirfd, name, flags, mode);
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
