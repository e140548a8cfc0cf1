#include "std/sys/personality/lsda.h"

#include "core/internal/byte_reader.h"

namespace quon::std::sys::personality::lsda {

using core::result::Result;

namespace {

namespace byte_reader = core::internal::byte_reader;
using byte_reader::ByteReader;
using byte_reader::DW_EH_PE_omit;

core::result::Result<EHAction, Unit> action(EHActionKind kind, usize landing_pad = 0) {
  return Ok(EHAction{kind, landing_pad});
}

// `base + offset` for an offset read from the table, or nothing when it leaves the
// address space (a corrupt length or index).
Option<const u8*> offset_from(const u8* base, u64 offset) {
  if (offset > u64(~usize(0) - reinterpret_cast<usize>(base))) return None;
  return base + usize(offset);
}
// One call-site field. The compiler and the catch frames write them as ULEB128, which is
// read here in line; the other formats go through the general reader.
inline core::result::Result<usize, Unit> read_call_site_field(ByteReader& reader, u8 encoding) {
  if (encoding == byte_reader::DW_EH_PE_uleb128) return Ok(usize(reader.read_uleb128()));
  return byte_reader::read_encoded_offset(reader, encoding);
}
}  // namespace

core::result::Result<EHAction, Unit> interpret_cs_action(const u8* action_table, u64 cs_action_entry,
                                           usize landing_pad, const u8* action_end) {
  if (cs_action_entry == 0) return action(EHActionKind::Cleanup, landing_pad);
  // Only the first action record matters: the next-record link after the filter is
  // never followed, since no Quon frame needs more than one action.
  Option<const u8*> record = offset_from(action_table, cs_action_entry - 1);
  if (record.is_none()) return Err(Unit{});
  ByteReader reader{*record, action_end};
  i64 ttype_index = reader.read_sleb128();
  if (reader.overrun) return Err(Unit{});
  if (ttype_index == 0) return action(EHActionKind::Cleanup, landing_pad);
  if (ttype_index > 0) return action(EHActionKind::Catch, landing_pad);
  return action(EHActionKind::Filter, landing_pad);
}

core::result::Result<EHAction, Unit> find_eh_action(const u8* lsda, const EHContext& ctx) {
  if (lsda == nullptr) return action(EHActionKind::None);

  ByteReader reader{lsda};
  u8 lpad_base_encoding = reader.read<u8>();
  usize lpad_base = ctx.func_start;
  if (lpad_base_encoding != DW_EH_PE_omit) {
    core::result::Result<usize, Unit> base = byte_reader::read_encoded_pointer(
        reader, byte_reader::PointerBases{ctx.func_start, ctx.text_start, ctx.data_start},
        lpad_base_encoding);
    if (base.is_err()) return Err(Unit{});
    lpad_base = base.value();
  }

  // The type table is never read, but its base bounds the action records before it. The
  // bound matters only to a record that reads one: a cleanup record is answered whatever
  // the offset says.
  u8 ttype_encoding = reader.read<u8>();
  const u8* action_end = nullptr;
  bool ttype_base_unusable = false;
  if (ttype_encoding != DW_EH_PE_omit) {
    u64 ttype_offset = reader.read_uleb128();
    Option<const u8*> ttype_base = offset_from(reader.ptr, ttype_offset);
    if (ttype_base.is_some())
      action_end = *ttype_base;
    else
      ttype_base_unusable = true;
  }

  u8 call_site_encoding = reader.read<u8>();
  u64 call_site_table_length = reader.read_uleb128();
  Option<const u8*> call_sites_end = offset_from(reader.ptr, call_site_table_length);
  if (call_sites_end.is_none()) return Err(Unit{});
  const u8* action_table = *call_sites_end;
  // A base outside the address space leaves no action record readable: every read from
  // the action table on would cross it.
  if (ttype_base_unusable) action_end = action_table;

  if (call_site_encoding & 0xf0) {
    // Offsets in the call-site table are plain; only an empty table may say "omit",
    // which is how a function that must not unwind at all is described.
    if (call_site_table_length == 0) return action(EHActionKind::Terminate);
    return Err(Unit{});
  }
  u8 format = call_site_encoding & 0x0f;
  if ((format >= 0x5 && format <= 0x8) || format > 0xc) return Err(Unit{});

  // A record that does not end inside the call-site table is malformed.
  reader.end = action_table;
  while (reader.ptr < action_table) {
    core::result::Result<usize, Unit> cs_start = read_call_site_field(reader, call_site_encoding);
    core::result::Result<usize, Unit> cs_len = read_call_site_field(reader, call_site_encoding);
    core::result::Result<usize, Unit> cs_lpad = read_call_site_field(reader, call_site_encoding);
    u64 cs_action_entry = reader.read_uleb128();
    if (reader.overrun || cs_start.is_err() || cs_len.is_err() || cs_lpad.is_err())
      return Err(Unit{});

    usize start = ctx.func_start + cs_start.value();
    // Records are sorted by start address: once past the IP, no later one covers it.
    if (ctx.ip < start) break;
    if (ctx.ip < start + cs_len.value()) {
      if (cs_lpad.value() == 0) return action(EHActionKind::None);
      return interpret_cs_action(action_table, cs_action_entry, lpad_base + cs_lpad.value(),
                                 action_end);
    }
  }
  // An IP outside every record is in code that must not unwind.
  return action(EHActionKind::Terminate);
}

}  // namespace quon::std::sys::personality::lsda
