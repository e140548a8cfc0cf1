// Tour, the environment and arguments: the program's function takes its arguments from the
// entry macro; variables are read (one set by the caller, one missing), set, split as a
// search path and removed.
#include "quon_main.h"
#include "std/env.h"
#include "std/io/print.h"

using namespace quon;
namespace env = quon::std::env;
using quon::std::ffi::os_str::OsStr, quon::std::path::Path;

static OsStr os(Str s) { return OsStr::from_str(s); }

static i32 program(env::Args args) {
  String self = args.next().expect("the program's own path");
  auto name = Path::new_(self.as_str()).file_name().expect("a file name");
  println<"{} got {} arguments">(name, args.len());
  for (usize i = 1; auto a = args.next(); ++i) println<"  {}: {:?}">(i, *a);

  String greeting = env::var(os("TOUR_GREETING"_s)).unwrap_or(String::from("Hello"_s));
  println<"{}, tour!">(greeting);
  println<"TOUR_MISSING: {}">(env::var(os("TOUR_MISSING"_s)).err());

  env::set_var(os("TOUR_PATH"_s), os("/opt/tour/bin::/usr/bin"_s));
  auto value = env::var_os(os("TOUR_PATH"_s)).expect("TOUR_PATH, just set");
  for (auto dirs = env::split_paths(value.as_os_str()); auto dir = dirs.next();)
    println<"  search {:?}">(*dir);
  env::remove_var(os("TOUR_PATH"_s));
  println<"TOUR_PATH after removal: {:?}">(env::var_os(os("TOUR_PATH"_s)));
  return 0;
}

QUON_MAIN(program, quon::std::rt::sigpipe::DEFAULT)
