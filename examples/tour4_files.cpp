// Tour, files and directories: a small tree in the temporary folder, a file written,
// appended to and read back, a rename, a sorted listing, the error of a missing file, and
// the whole tree removed.
#include <algorithm>

#include "alloc/slice.h"
#include "quon_main.h"
#include "std/env.h"
#include "std/fs.h"
#include "std/io/print.h"
#include "std/io/write.h"
#include "std/process.h"

using namespace quon;
namespace fs = quon::std::fs;
using quon::std::path::Path, quon::std::path::PathBuf;

static Path path(Str s) { return Path::new_(s); }
// The slice borrows the text's bytes without copying, so the text must outlive it; the literals
// passed below do.
static Slice<const u8> bytes(Str s) { return {s.bytes(), s.len}; }

static i32 program() {
  // The process id keeps the trees of programs running at the same time apart.
  String name = format<"tour-files-{}">(quon::std::process::id());
  PathBuf root = quon::std::env::temp_dir().join(path(name.as_str()));
  PathBuf notes = root.join(path("notes"_s));
  // One call makes the root, `notes` and `2027`; the rename below needs `2027` to exist already.
  fs::create_dir_all(notes.join(path("2027"_s))).expect("creating the folders");

  PathBuf todo = notes.join(path("todo.txt"_s));
  fs::write(todo, bytes("buy milk\n"_s)).expect("writing todo.txt");
  fs::File file = fs::OpenOptions::new_().append(true).open(todo).expect("opening todo.txt");
  quon::std::io::write::write_all(file, bytes("call home\n"_s)).expect("appending");
  // 9 bytes written first plus 10 appended give 19; without append mode the second write would
  // start at offset 0.
  u64 size = fs::metadata(todo).expect("reading the size").len();
  print<"todo.txt, {} bytes:\n{}">(size, fs::read_to_string(todo).expect("reading todo.txt"));

  fs::rename(todo, notes.join(path("2027/todo.txt"_s))).expect("moving todo.txt");
  fs::write(notes.join(path("readme.md"_s)), bytes("# notes\n"_s)).expect("writing readme.md");
  Vec<String> names;
  for (auto dir = fs::read_dir(notes).expect("listing"); auto entry = dir.next();) {
    fs::DirEntry& e = entry->expect("an entry");
    bool is_dir = e.file_type().expect("the entry's type").is_dir();
    names.push(format<"{}{}">(e.file_name(), is_dir ? "/"_s : ""_s));
  }
  alloc::slice::sort_by(names.as_mut_slice(), [](const String& a, const String& b) {
    Str x = a.as_str(), y = b.as_str();
    // A name that is a prefix of another sorts first. The leading `::` is needed because `std`
    // alone could also mean `quon::std`.
    return ::std::lexicographical_compare(x.ptr, x.ptr + x.len, y.ptr, y.ptr + y.len);
  });
  println<"notes/ holds {:?}">(names);

  // The rename left nothing at the old path, so this read fails and `err()` has an error to give.
  println<"todo.txt again: {}">(fs::read_to_string(todo).err());
  fs::remove_dir_all(root).expect("removing the tree");
  println<"tree removed: {}">(!root.exists());
  return 0;
}

QUON_MAIN(program, quon::std::rt::sigpipe::DEFAULT)
