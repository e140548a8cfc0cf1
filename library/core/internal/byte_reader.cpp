/*
 * Turns an encoded table field into an address: the encoding selects a base, the offset reader
 * supplies the value, and the sum may then be loaded through. Both functions advance the caller's
 * reader, so fields must be read in their stored order. An overrun does not by itself give Err;
 * the reader's flag has to be checked as well.
 */
#include "core/internal/byte_reader.h"

namespace quon::core::internal::byte_reader {

Result<usize, Unit> read_encoded_offset(ByteReader& reader, u8 encoding) {
  if (encoding & 0xf0) return Err(Unit{});
  switch (encoding) {
    case DW_EH_PE_absptr:
    case DW_EH_PE_udata4:
    case DW_EH_PE_sdata4:
      // Signed and unsigned share this read because usize is 32 bits wide, which leaves nothing to
      // sign-extend.
      return Ok(usize(reader.read<u32>()));
    case DW_EH_PE_uleb128:
      return Ok(usize(reader.read_uleb128()));
    case DW_EH_PE_udata2:
      return Ok(usize(reader.read<u16>()));
    case DW_EH_PE_sdata2:
      // Sign extension lets the offset point backwards: bytes FE FF give -2, or 0xFFFFFFFE, and
      // adding that to base 0x1000 wraps to 0xFFE.
      return Ok(usize(isize(reader.read<i16>())));
    case DW_EH_PE_udata8:
    case DW_EH_PE_sdata8:
      return Ok(usize(reader.read<u64>()));
    case DW_EH_PE_sleb128:
      return Ok(usize(reader.read_sleb128()));
    default:
      return Err(Unit{});
  }
}

Result<usize, Unit> read_encoded_pointer(ByteReader& reader, const PointerBases& bases,
                                         u8 encoding) {
  if (encoding == DW_EH_PE_omit) return Err(Unit{});

  usize base;
  switch (encoding & 0x70) {
    case DW_EH_PE_absptr:
      base = 0;
      break;
    case DW_EH_PE_pcrel:
      // Captured before the value is read, since the offset counts from the field's first byte.
      base = reinterpret_cast<usize>(reader.ptr);
      break;
    case DW_EH_PE_textrel:
      base = bases.text_start;
      break;
    case DW_EH_PE_datarel:
      base = bases.data_start;
      break;
    case DW_EH_PE_funcrel:
      if (bases.func_start == 0) return Err(Unit{});
      base = bases.func_start;
      break;
    case DW_EH_PE_aligned: {
      usize at = reinterpret_cast<usize>(reader.ptr);
      // Rounds up to a multiple of 4: at 0x1001 this gives 0x1004, so three padding bytes are
      // skipped.
      usize aligned = (at + (sizeof(usize) - 1)) & ~(sizeof(usize) - 1);
      reader.ptr += aligned - at;
      base = 0;
      break;
    }
    default:
      return Err(Unit{});
  }

  usize result;
  if (base == 0) {
    // Without a base the value is the address itself, stored as a raw pointer.
    if ((encoding & 0x0f) != DW_EH_PE_absptr) return Err(Unit{});
    result = reader.read<usize>();
  } else {
    Result<usize, Unit> offset = read_encoded_offset(reader, encoding & 0x0f);
    if (offset.is_err()) return Err(Unit{});
    result = base + offset.value();
  }

  if (encoding & DW_EH_PE_indirect) {
    if (result == 0) return Err(Unit{});
    result = *reinterpret_cast<const usize*>(result);
  }
  return Ok(result);
}

}  // namespace quon::core::internal::byte_reader
