// The personality routine's exception-table walk (`lsda::find_eh_action`) over tables
// built from the input, against a synthetic frame context.
//
// A table has no overall length; only the call-site table (its length) and the action
// table (up to the type table's base) have known ends, and the walk promises to stay inside
// them. So the target writes the header itself, from choices the input makes (landing-pad
// base encoding and value, call-site encoding byte, where the type table begins), and takes
// the call-site records, the action records and the type table raw from the input. The
// whole table sits in an allocation of exactly its size and the type table is poisoned:
// the walk never reads type entries, so touching them, or anything past the end, is an
// address-sanitizer report. Indirect encodings are left out of the landing-pad base: they
// load from whatever address the input names, which only a real table makes valid.
//
// Input: [context: func_start u32, ip offset u16, text base u32, data base u32]
//        [lpad encoding choice u8, lpad value u32] [call-site encoding u8]
//        [call-site length u16] [action length u16] [bytes...]
#include <sanitizer/asan_interface.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/internal/byte_reader.h"
#include "std/sys/personality/lsda.h"
#include "support/fuzz_input.h"

using namespace quon;
using namespace quon::std::sys::personality::lsda;
using namespace quon::core::internal::byte_reader;

namespace {

void put_uleb(::std::vector<u8>& out, u64 v) {
  do {
    u8 b = v & 0x7f;
    v >>= 7;
    out.push_back(v != 0 ? b | 0x80 : b);
  } while (v != 0);
}

void put_sleb(::std::vector<u8>& out, i64 v) {
  bool more = true;
  while (more) {
    u8 b = v & 0x7f;
    v >>= 7;
    more = !((v == 0 && !(b & 0x40)) || (v == -1 && (b & 0x40)));
    out.push_back(more ? b | 0x80 : b);
  }
}

template <class T>
void put(::std::vector<u8>& out, T v) {
  u8 b[sizeof(T)];
  ::std::memcpy(b, &v, sizeof(T));
  out.insert(out.end(), b, b + sizeof(T));
}

// Landing-pad base encodings: every base and format the reader knows, and a few it must
// refuse (unknown base, a format the base does not allow, the reserved formats).
constexpr u8 LPAD_ENCODINGS[] = {
    DW_EH_PE_omit,
    DW_EH_PE_absptr,
    DW_EH_PE_pcrel | DW_EH_PE_sdata4,
    DW_EH_PE_pcrel | DW_EH_PE_sleb128,
    DW_EH_PE_textrel | DW_EH_PE_udata2,
    DW_EH_PE_textrel | DW_EH_PE_uleb128,
    DW_EH_PE_datarel | DW_EH_PE_sdata2,
    DW_EH_PE_datarel | DW_EH_PE_udata8,
    DW_EH_PE_funcrel | DW_EH_PE_udata4,
    DW_EH_PE_funcrel | DW_EH_PE_sdata8,
    DW_EH_PE_aligned,
    DW_EH_PE_udata4,          // no base with a non-pointer format: refused
    0x70,                     // unknown base: refused
    DW_EH_PE_pcrel | 0x05,    // reserved format: refused
    DW_EH_PE_funcrel | 0x0d,  // reserved format: refused
};

// Writes the landing-pad base value the way `encoding` stores it.
void put_lpad_value(::std::vector<u8>& out, u8 encoding, u32 value) {
  if (encoding == DW_EH_PE_omit) return;
  if ((encoding & 0x70) == DW_EH_PE_aligned) {
    usize pad = (4 - out.size() % 4) % 4;
    out.insert(out.end(), pad, 0);
    put<u32>(out, value);
    return;
  }
  if ((encoding & 0x70) == 0 && (encoding & 0x0f) != DW_EH_PE_absptr) return;
  switch (encoding & 0x0f) {
    case DW_EH_PE_absptr: put<u32>(out, value); break;
    case DW_EH_PE_uleb128: put_uleb(out, value); break;
    case DW_EH_PE_udata2: put<u16>(out, u16(value)); break;
    case DW_EH_PE_udata4: put<u32>(out, value); break;
    case DW_EH_PE_udata8: put<u64>(out, u64(value)); break;
    case DW_EH_PE_sleb128: put_sleb(out, i32(value)); break;
    case DW_EH_PE_sdata2: put<i16>(out, i16(value)); break;
    case DW_EH_PE_sdata4: put<i32>(out, i32(value)); break;
    case DW_EH_PE_sdata8: put<i64>(out, i64(i32(value))); break;
    default: break;  // refused before any value is read
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  fuzz::FuzzInput in(data, size);
  u32 func_start = in.take<u32>();
  u16 ip_offset = in.take<u16>();
  u32 text_base = in.take<u32>();
  u32 data_base = in.take<u32>();
  u8 lpad_encoding = LPAD_ENCODINGS[in.below(sizeof LPAD_ENCODINGS)];
  u32 lpad_value = in.take<u32>();
  u8 call_site_encoding = in.take<u8>();
  u16 call_site_len = in.take<u16>();
  u16 action_len = in.take<u16>();
  Slice<const u8> body = in.rest();
  if (call_site_len > body.len) call_site_len = u16(body.len);
  if (action_len > body.len - call_site_len) action_len = u16(body.len - call_site_len);
  usize type_len = body.len - call_site_len - action_len;

  // The aligned encoding pads to the table's address; allocations are at least 4-aligned,
  // so the padding depends only on the offset inside the table.
  ::std::vector<u8> bytes;
  bytes.push_back(lpad_encoding);
  put_lpad_value(bytes, lpad_encoding, lpad_value);
  bytes.push_back(DW_EH_PE_udata4);  // type table encoding: present, never read
  ::std::vector<u8> rest_of_header;
  rest_of_header.push_back(call_site_encoding);
  put_uleb(rest_of_header, call_site_len);
  // The type table's base, as an offset from the end of this very field.
  put_uleb(bytes, rest_of_header.size() + call_site_len + action_len);
  bytes.insert(bytes.end(), rest_of_header.begin(), rest_of_header.end());
  bytes.insert(bytes.end(), body.ptr, body.ptr + body.len);

  usize table_size = bytes.size();
  u8* table = static_cast<u8*>(::std::malloc(table_size));
  if (reinterpret_cast<usize>(table) % 4 != 0) {
    ::std::fprintf(stderr, "eh_table: allocation not 4-aligned\n");
    ::std::abort();
  }
  ::std::memcpy(table, bytes.data(), table_size);
  ASAN_POISON_MEMORY_REGION(table + table_size - type_len, type_len);

  EHContext ctx{usize(func_start) + ip_offset, func_start, text_base, data_base};
  core::result::Result<EHAction, Unit> found = find_eh_action(table, ctx);
  if (found.is_ok()) {
    EHActionKind kind = found.value().kind;
    if (u8(kind) > u8(EHActionKind::Terminate)) {
      ::std::fprintf(stderr, "eh_table: action kind %u out of range\n", unsigned(kind));
      ::std::abort();
    }
  }

  ASAN_UNPOISON_MEMORY_REGION(table + table_size - type_len, type_len);
  ::std::free(table);
  return 0;
}
