/*
 * Lists the objects loaded in the process, with their segments and load bias, so that run-time
 * addresses can be turned into stated ones. Each listing reads the memory map first, then a
 * callback appends one entry per object to a shared list. The map serves only to name a main
 * program reported without a name, so failing to read it loses no object.
 */
#include "std/backtrace_qn/symbolize/libs_dl_iterate_phdr.h"

#include "std/sys/symbolize/unix.h"

namespace quon::std::backtrace_qn::symbolize::libs_dl_iterate_phdr {

namespace os = sys::symbolize::unix;
using alloc::vec::Vec;
using parse_running_mmaps::MapsEntry;

Option<usize> Library::avma_to_svma(usize avma) const {
  for (const LibrarySegment& s : segments) {
    // With bias 0x1000, a segment stated at 0x200 with length 0x100 covers 0x1200 up to but not
    // including 0x1300, so 0x1250 gives 0x250.
    usize start = s.stated_virtual_memory_address + bias;
    usize end = start + s.len;
    if (start <= avma && avma < end) return usize(avma - bias);
  }
  return None;
}

Vec<MapsEntry> parse_maps(Vec<u8>& text) {
  auto r = os::read_whole("/proc/self/maps");
  if (r.is_err()) return Vec<MapsEntry>();
  // Moved to the caller's buffer before parsing, so slices taken from the text outlive this call.
  text = ::std::move(r.value());
  auto e = parse_running_mmaps::parse_maps_text(text.as_slice());
  if (e.is_err()) return Vec<MapsEntry>();
  return ::std::move(e.value());
}

namespace {

Vec<u8> exe_or_empty() {
  auto r = os::current_exe();
  if (r.is_err()) return Vec<u8>();
  return ::std::move(r.value());
}

struct State {
  Vec<Library>* libs;
  Slice<const MapsEntry> maps;
};

int callback(void* ctx, const os::LoadedObject& o) {
  State* st = static_cast<State*>(ctx);
  // The list is empty only for the first object reported, so no later one can be named from the
  // map.
  bool is_main = st->libs->is_empty();
  bool is_static = o.addr == 0;
  Library lib{Vec<u8>(), Vec<LibrarySegment>(), o.addr};
  if (is_static) {
    lib.name = exe_or_empty();
  } else if (is_main && (o.name == nullptr || o.name[0] == 0)) {
    lib.name = infer_current_exe(st->maps, o.addr);
  } else if (o.name != nullptr) {
    lib.name.extend_from_slice(
        Slice<const u8>{reinterpret_cast<const u8*>(o.name), __builtin_strlen(o.name)});
  }
  if (o.headers != nullptr)
    for (u16 i = 0; i < o.count; ++i)
      lib.segments.push(LibrarySegment{o.headers[i].vaddr, o.headers[i].memsz});
  st->libs->push(::std::move(lib));
  return 0;
}

}  // namespace

Vec<u8> infer_current_exe(Slice<const MapsEntry> maps, usize load_address) {
  for (const MapsEntry& e : maps) {
    if (e.ip_matches(load_address) && e.pathname.len != 0) {
      Vec<u8> out;
      out.extend_from_slice(e.pathname);
      return out;
    }
  }
  return exe_or_empty();
}

Vec<Library> native_libraries() {
  Vec<u8> text;
  Vec<MapsEntry> maps = parse_maps(text);
  Vec<Library> libs;
  State st{&libs, maps.as_slice()};
  os::for_each_loaded_object(callback, &st);
  return libs;
}

}  // namespace quon::std::backtrace_qn::symbolize::libs_dl_iterate_phdr
