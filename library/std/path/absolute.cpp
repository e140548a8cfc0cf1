// `absolute`: a path made absolute without asking the file system anything but the current
// directory. Nothing is resolved: ".." stays where it is, since undoing it lexically would
// be wrong after a symbolic link.
#include "std/path.h"
#include "std/sys/pal/unix/os.h"

namespace quon::std::path {

io::Result<PathBuf> absolute(Path p) {
  const Slice<const u8> input = p.as_bytes();
  static constexpr u8 DOT[] = {'.'};
  Path rest = p;
  if (auto r = p.strip_prefix(Path(Slice<const u8>{DOT, 1})); r.is_ok()) rest = r.value();

  Components comps = rest.components();
  PathBuf out;
  if (rest.is_absolute()) {
    Slice<const u8> b = rest.as_bytes();
    // Exactly two leading slashes may mean something of their own to the system: keep them.
    if (b.len >= 2 && b.ptr[1] == '/' && (b.len == 2 || b.ptr[2] != '/')) {
      out.push(Path::new_("//"_s));
      comps.next();  // the root they stand for
    }
  } else {
    io::Result<alloc::vec::Vec<u8>> cwd = sys::pal::unix::os::getcwd();
    if (cwd.is_err()) return Err(::std::move(cwd.err()));
    out = PathBuf(::std::move(cwd.value()));
  }
  while (Option<Component> c = comps.next()) out.push(Path::from_os_str(c->as_os_str()));

  if (input.len != 0 && input.ptr[input.len - 1] == '/') out.push_trailing_sep();
  return Ok(::std::move(out));
}

}  // namespace quon::std::path
