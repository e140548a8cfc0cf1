// Counts the library's calls of `fork` and `posix_spawnp`: the program that includes this
// header (in one source file) defines both, forwarding to the C library's, so a report can
// say which spawn route was taken.
#pragma once

#include <dlfcn.h>
#include <spawn.h>
#include <unistd.h>

inline int fork_calls = 0;
inline int posix_spawn_calls = 0;

extern "C" pid_t fork() {
  using Fn = pid_t (*)();
  static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fork"));
  ++fork_calls;
  return next();
}

extern "C" int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                            const posix_spawnattr_t* attrs, char* const argv[], char* const envp[]) {
  using Fn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                     char* const*, char* const*);
  static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "posix_spawnp"));
  ++posix_spawn_calls;
  return next(pid, file, actions, attrs, argv, envp);
}

inline const char* spawn_route_taken() {
  return fork_calls > 0 && posix_spawn_calls == 0   ? "fork"
         : posix_spawn_calls > 0 && fork_calls == 0 ? "posix"
                                                    : "mixed";
}
