// The library's templates instantiated as a program would instantiate them, for the header
// link check (headers_link_test.sh): explicit instantiations of the class templates with
// representative types (the library's own readers and writers where a template wants one),
// and one function that uses the function templates and member templates. Nothing here
// runs; it only has to compile against the installed headers and link against the
// installed object. A new class template in a header gets its line here.
#include "alloc/boxed.h"
#include "alloc/string.h"
#include "alloc/sync.h"
#include "alloc/vec.h"
#include "core/cell/lazy.h"
#include "core/cell/once.h"
#include "core/cell/ref_cell.h"
#include "core/char/decode.h"
#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/fmt/write.h"
#include "core/num/bignum.h"
#include "core/option.h"
#include "core/panic/location.h"
#include "core/result.h"
#include "core/str/iter.h"
#include "core/str/pattern.h"
#include "std/io/adapters.h"
#include "std/io/buffered/bufreader.h"
#include "std/io/buffered/bufwriter.h"
#include "std/io/buffered/linewriter.h"
#include "std/io/buffered/linewritershim.h"
#include "std/io/copy.h"
#include "std/io/cursor.h"
#include "std/io/print.h"
#include "std/io/pipe.h"
#include "std/io/read.h"
#include "std/io/seek.h"
#include "std/io/stdio.h"
#include "std/io/util.h"
#include "std/io/write.h"
#include "std/panic.h"
#include "std/panic/panic_any.h"
#include "std/panicking/begin_panic_payload.h"
#include "std/sync/lazy_lock.h"
#include "std/sync/nonpoison/condvar.h"
#include "std/sync/nonpoison/mutex.h"
#include "std/sync/once.h"
#include "std/sync/once_lock.h"
#include "std/sync/poison.h"
#include "std/sync/poison/condvar.h"
#include "std/sync/poison/mutex.h"
#include "std/sync/poison/rwlock.h"
#include "std/sync/reentrant_lock.h"
#include "std/sys/fd/unix.h"
#include "std/sys/io/io_slice/iovec.h"
#include "std/sys/pal/unix/weak.h"
#include "std/sys/thread_local/native/eager.h"
#include "std/thread.h"
#include "std/thread/scoped.h"
#include "std/thread/spawnhook.h"

using quon::Slice;
using quon::String;
using quon::u8;
using quon::Vec;
namespace core = quon::core;
namespace alloc = quon::alloc;
namespace io = quon::std::io;
namespace qsync = quon::std::sync;
namespace thr = quon::std::thread;
namespace eager = quon::std::sys::thread_local_::native::eager;

namespace representative {
// A value with a destructor of its own.
struct Counted {
  int n = 0;
  // Having a destructor with a body makes the type non-trivially destructible, so a container or
  // guard instantiated with it has to compile the code that destroys its value.
  ~Counted() { n = -1; }
};
void drop_int(int* p) { delete p; }
}  // namespace representative
using representative::Counted;

// ---- core and alloc ----
template class core::option::Option<quon::u64>;
// An explicit instantiation compiles the ordinary members of the class even when nothing calls
// them, so a library function that only a rarely used member needs still becomes a reference the
// linker must resolve.
template class core::result::Result<quon::u32, quon::i32>;
template class core::cell::RefCell<Vec<u8>>;
// Only Arc itself is instantiated in full here. The types nested in its argument get just the
// members that Arc's code uses, so full coverage of a mutex needs its own line, as in the
// synchronisation group.
template class alloc::sync::Arc<qsync::Mutex<Vec<u8>>>;
template class alloc::vec::Vec<quon::u64>;
template class alloc::boxed::Box<Counted>;
template struct alloc::raw_vec::RawVec<Counted>;
template class core::cell::once::OnceCell<quon::u64>;
template class core::cell::lazy::LazyCell<quon::u64>;
template class core::num::bignum::BigN<quon::u32, 40>;
// Each searcher gives a separate class with its own compiled members, so instantiating the
// splitter for a character search proves nothing about the string search on the next line.
template class core::str::iter::SplitInternal<core::str::pattern::CharSearcher>;
template class core::str::iter::SplitInternal<core::str::pattern::StrSearcher>;
template class core::char_::decode::DecodeUtf16<core::char_::decode::UnitSlice>;
template class alloc::boxed::DynBox<quon::FnVTable<void>>;
template struct core::fmt::detail::SinkTable<String>;

// ---- I/O ----
template class io::cursor::Cursor<Vec<u8>>;
template class io::buffered::bufreader::BufReader<quon::std::sys::fd::unix::FileDesc>;
// clang before 16 instantiates, in an explicit instantiation, the members whose constraints
// fail too (writing into a read-only cursor, seeking a pipe); with it these two are
// instantiated through their uses in use_function_templates instead.
#if !defined(__clang__) || __clang_major__ >= 16
template class io::cursor::Cursor<Slice<const u8>>;
template class io::buffered::bufwriter::BufWriter<io::pipe::PipeWriter>;
#endif
template class io::buffered::linewriter::LineWriter<io::stdio::StdoutRaw>;
template class io::buffered::linewritershim::LineWriterShim<io::stdio::StdoutRaw>;
template class io::adapters::Take<io::util::Repeat>;
template class io::adapters::Chain<io::util::Empty, io::cursor::Cursor<Vec<u8>>>;
template class io::adapters::Bytes<io::pipe::PipeReader>;
template struct quon::std::sys::io::io_slice::iovec::IoSliceOf<const u8>;
template struct io::write::detail::Adapter<Vec<u8>>;
template struct io::buffered::bufwriter::IntoInnerError<io::buffered::bufwriter::BufWriter<io::pipe::PipeWriter>>;
template struct quon::std::sys::io::io_slice::iovec::IoSliceOf<u8>;

// ---- Synchronisation ----
template class qsync::poison::mutex::Mutex<Vec<u8>>;
template class qsync::poison::mutex::MutexGuard<Vec<u8>>;
template class qsync::poison::rwlock::RwLock<String>;
template class qsync::poison::rwlock::RwLockReadGuard<String>;
template class qsync::poison::rwlock::RwLockWriteGuard<String>;
template class qsync::nonpoison::mutex::Mutex<Counted>;
template class qsync::nonpoison::mutex::MutexGuard<Counted>;
template class qsync::reentrant_lock::ReentrantLock<core::cell::RefCell<Counted>>;
template class qsync::reentrant_lock::ReentrantLockGuard<core::cell::RefCell<Counted>>;
template class qsync::once_lock::OnceLock<String>;
template class qsync::lazy_lock::LazyLock<String>;
template class qsync::poison::TryLockResult<qsync::poison::mutex::MutexGuard<Vec<u8>>>;
template class qsync::nonpoison::mutex::TryLock<Counted>;
// The argument is the function type int(int), not a pointer to such a function.
template class quon::std::sys::pal::unix::weak::Weak<int(int)>;
template struct quon::std::panicking::begin_panic_payload::Payload<String>;

// ---- Thread-locals and threads ----
template struct eager::EagerStorage<Counted>;
// The drop function is itself a template argument, fixed at compile time, so the slot's type
// differs for each function and not only for each pointee type.
template struct eager::PointerSlot<int, representative::drop_int>;
template class thr::JoinHandle<String>;
template struct thr::JoinInner<String>;
template struct thr::Packet<String>;
template class thr::scoped::ScopedJoinHandle<int>;

// The function templates and member templates, each used once.
void use_function_templates() {
  // Nothing calls this function, but its external linkage obliges the compiler to emit it. Made
  // static or moved into an unnamed namespace, it could be dropped, and its references to the
  // library with it.
  Vec<u8> bytes;
  String text;
  u8 buffer[16];
  Slice<u8> into{buffer, sizeof buffer};

  // The result is kept in a named variable because p below is a reference: the object that holds
  // the two pipe ends has to outlive every use of p.
  auto piped = io::pipe::pipe();
  io::pipe::Pipe& p = piped.value();
  (void)io::read::read(p.reader, into);
  (void)io::read::read_exact(p.reader, into);
  (void)io::read::read_to_end(p.reader, bytes);
  (void)io::read::read_to_string(p.reader, text);
  (void)io::write::write_all(p.writer, bytes.as_slice());
  (void)io::write::flush(p.writer);
  (void)io::write::write_all(bytes, Slice<const u8>{buffer, 4});
  // A second pair of types for copy: a generated source into a vector, after one pipe end into the
  // other.
  io::util::Repeat zeros{0};
  (void)io::copy::copy(p.reader, p.writer);
  (void)io::copy::copy(zeros, bytes);
  // This cursor and the buffered pipe writer below stand in for the two explicit instantiations
  // that the compiler check above may leave out. Removing either use would lose that coverage
  // there, although newer compilers would still build the class.
  io::cursor::Cursor<Slice<const u8>> reading{Slice<const u8>{buffer, 4}};
  (void)io::read::read_to_end(reading, bytes);
  (void)io::seek::rewind(reading);
  // The cast turns the named writer into an rvalue, so it is moved into the buffer. Uses of
  // p.writer therefore come before this point, and later writes go through buffered.
  io::buffered::bufwriter::BufWriter<io::pipe::PipeWriter> buffered{
      static_cast<io::pipe::PipeWriter&&>(p.writer)};
  (void)io::write::write_all(buffered, bytes.as_slice());
  (void)buffered.flush();
  io::cursor::Cursor<Vec<u8>> cursor{Vec<u8>()};
  (void)io::seek::stream_position(cursor);
  (void)io::seek::rewind(cursor);
  Slice<io::write::IoSlice> none{nullptr, 0};
  quon::std::sys::io::io_slice::iovec::advance_slices(none, 0);

  // The format string is a template argument, so each distinct string makes a distinct type. The
  // arguments pair with the placeholders in order, text with {} and the byte with {:>8}, and are
  // passed by address, so both variables must outlive m.
  core::fmt::format_args::Args<"{} and {:>8}\n"> m{core::fmt::format_args::arg(&text, alloc::string::display_string),
                                                   core::fmt::format_args::arg(&buffer[0], core::fmt::num::display_u8)};
  io::stdio::_print(m.get());
  (void)io::write::write_fmt(bytes, m.get());
  quon::println<"{} {:x} {:?} {:e}">(text, buffer[0], 1.5, quon::U128{1, 0});
  quon::eprint<"{}">(quon::format<"{:p}">(&text));
  // map is a member template, which the explicit instantiation of Option<u64> does not cover; it
  // is compiled only because this closure is passed to it.
  core::option::Option<quon::u64> maybe;
  (void)(maybe.expect("present") + maybe.map([](quon::u64 v) { return v; }).unwrap());
  // decltype(got) is the plain Result type, so adding && makes the cast a move and expect is
  // called on an rvalue.
  core::result::Result<String, quon::i32> got = quon::Ok(String());
  (void)static_cast<decltype(got)&&>(got).expect("text").len();

  qsync::Mutex<Vec<u8>> mutex;
  qsync::Condvar condvar;
  {
    // The inner block ends the guard's life right after the wait, so the lock is not held through
    // the once, thread and panic calls that follow.
    auto guard = mutex.lock();
    (void)condvar.wait_timeout(guard, core::time::Duration{0, 1});
  }
  qsync::once::Once once;
  once.call_once([] {});
  qsync::once_lock::OnceLock<String> cell;
  (void)cell.get_or_init([] { return String(); });

  auto caught = quon::std::panic::catch_unwind([] { return 1; });
  (void)caught;
  // The closure's return type decides the handle's type: returning String gives the
  // JoinHandle<String> instantiated above. join is called on an rvalue, hence the cast of the
  // named handle.
  auto handle = thr::spawn([] { return String(); });
  (void)static_cast<thr::JoinHandle<String>&&>(handle).join();
  // Two closures drive two templates: scope takes the outer one, and the member template spawn of
  // Scope takes the inner one.
  thr::scoped::scope([](const thr::scoped::Scope& s) { s.spawn([] { return 1; }); });
  // The hook is a closure that returns another closure, so add_spawn_hook has to be compiled for
  // both types.
  thr::spawnhook::add_spawn_hook([](const thr::Thread&) { return [] {}; });
  // This call stays last because it panics instead of returning: code placed after it could be
  // discarded as unreachable, and its references would then escape the link check.
  quon::std::panic::panic_any(Counted{}, QUON_HERE);
}
