// The file-system questions a `Path` answers about itself, defined here because they need
// the file module, which the lexical path module sits below.
#include "std/fs.h"
#include "std/path.h"

namespace quon::std::path {

bool Path::exists() const {
  io::Result<bool> r = fs::exists(*this);
  return r.is_ok() && r.value();
}
io::Result<bool> Path::try_exists() const { return fs::exists(*this); }
bool Path::is_file() const { return fs::path_is_file(*this); }
bool Path::is_dir() const { return fs::path_is_dir(*this); }
bool Path::is_symlink() const { return fs::path_is_symlink(*this); }

}  // namespace quon::std::path
