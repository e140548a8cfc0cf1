// The format-record interpreter (`core::fmt::write`) over records decoded from the input.
//
// Each input becomes one well-formed `Arguments`, as compiled code would emit it: pieces
// (one per placeholder, plus an optional trailing one), value entries with a formatting
// function of the library (strings, characters, integers in decimal and hexadecimal,
// nested records, locations, errors) or a target-local one that calls `pad_integral` or
// `write_fmt`, and, in a record with specs, count entries that widths and precisions
// refer to; specs carry any flag word. Texts are arbitrary bytes, each in an allocation
// of exactly its length.
//
// The record is written twice. Into a sink that accepts everything, it must succeed.
// Then into a sink that refuses the k-th write: it must fail, the sink must not be called
// again after the refusal (the sink aborts if it is), and what reached the sink must be
// exactly what the first k writes of the first run wrote.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include "core/fmt/formatter.h"
#include "core/fmt/num.h"
#include "core/panic/location.h"
#include "support/fuzz_input.h"
#include "support/recording_sink.h"

using namespace quon;
using namespace quon::core::fmt;
using quon::fuzz::FuzzInput;
using quon::fuzz::RecordingSink;

namespace {

constexpr usize MAX_DEPTH = 3;
constexpr usize MAX_ENTRIES = 6;

struct Integral {
  bool is_nonnegative;
  Str prefix;
  Str digits;
};

// One value of any kind the record can point at; addresses stay fixed in a deque.
struct Value {
  Str text;
  u32 ch;
  bool boolean;
  u32 u32_;
  u64 u64_;
  U128 u128_;
  Location location;
  Integral integral;
  const Arguments* nested;
};

Result fmt_integral(const void* v, Formatter* f) {
  const Integral* i = static_cast<const Integral*>(v);
  return f->pad_integral(i->is_nonnegative, i->prefix, i->digits);
}

Result fmt_nested_write_fmt(const void* v, Formatter* f) {
  return f->write_fmt(*static_cast<const Arguments* const*>(v));
}

// Everything one decoded record owns.
struct Pool {
  ::std::deque<::std::vector<char>> texts;
  ::std::deque<Value> values;
  ::std::deque<::std::vector<Str>> pieces;
  ::std::deque<::std::vector<FormatArgument>> args;
  ::std::deque<::std::vector<ArgumentSpec>> specs;
  ::std::deque<Arguments> records;

  Str text(FuzzInput& in, usize max) {
    Slice<const u8> b = in.bytes(in.below(u32(max) + 1));
    ::std::vector<char>& t = texts.emplace_back(b.ptr, b.ptr + b.len);
    return Str{t.data(), t.size()};
  }
};

const Arguments* decode_record(FuzzInput& in, Pool& pool, usize depth);

// A scalar value: 0..0x10FFFF without the surrogates.
u32 scalar(FuzzInput& in) {
  u32 c = in.take<u32>() % 0x10F800;
  return c < 0xD800 ? c : c + 0x800;
}

FormatArgument decode_value(FuzzInput& in, Pool& pool, usize depth) {
  Value& v = pool.values.emplace_back();
  auto entry = [&](const void* p, FormatFn f) { return FormatArgument::from_value(p, f); };
  switch (in.below(depth < MAX_DEPTH ? 24 : 21)) {
    case 0: v.text = pool.text(in, 24); return entry(&v.text, display_str);
    case 1: v.ch = scalar(in); return entry(&v.ch, display_char);
    case 2: v.boolean = in.flag(); return entry(&v.boolean, display_bool);
    case 3: v.u32_ = in.take<u32>(); return entry(&v.u32_, num::display_u32);
    case 4: v.u32_ = in.take<u32>(); return entry(&v.u32_, num::display_i32);
    case 5: v.u32_ = in.take<u32>(); return entry(&v.u32_, num::display_usize);
    case 6: v.u32_ = in.take<u32>(); return entry(&v.u32_, num::display_isize);
    case 7: v.u64_ = in.take<u64>(); return entry(&v.u64_, num::display_u64);
    case 8: v.u64_ = in.take<u64>(); return entry(&v.u64_, num::display_i64);
    case 9: v.u32_ = in.take<u32>(); return entry(&v.u32_, num::lower_hex_u32);
    case 10: v.u32_ = in.take<u32>(); return entry(&v.u32_, num::upper_hex_u32);
    case 11: v.u32_ = in.take<u32>(); return entry(&v.u32_, num::lower_hex_usize);
    case 12: v.u32_ = in.take<u32>(); return entry(&v.u32_, num::upper_hex_usize);
    case 13: v.u64_ = in.take<u64>(); return entry(&v.u64_, num::lower_hex_u64);
    case 14: v.u64_ = in.take<u64>(); return entry(&v.u64_, num::upper_hex_u64);
    case 15: v.u128_ = in.take<U128>(); return entry(&v.u128_, num::lower_hex_u128);
    case 16: v.u128_ = in.take<U128>(); return entry(&v.u128_, num::upper_hex_u128);
    case 17: return entry(&v, in.flag() ? display_error : debug_error);
    case 18:
      v.location = Location{pool.text(in, 16), in.take<u32>(), in.take<u32>()};
      return entry(&v.location, core::panic::location::display_location);
    case 19:
    case 20:
      v.integral = Integral{in.flag(), pool.text(in, 4), pool.text(in, 40)};
      return entry(&v.integral, fmt_integral);
    case 21: v.nested = decode_record(in, pool, depth + 1); return entry(v.nested, display_arguments);
    case 22: v.nested = decode_record(in, pool, depth + 1); return entry(v.nested, debug_arguments);
    default: v.nested = decode_record(in, pool, depth + 1); return entry(&v.nested, fmt_nested_write_fmt);
  }
}

// Widths and precisions up to 1023, as in the padding target (fmt_pad.cpp): each fill
// character is a sink call.
u16 count_value(FuzzInput& in) { return in.take<u16>() & 0x3ff; }

CountSpec decode_count(FuzzInput& in, const ::std::vector<u32>& counts) {
  switch (in.below(3)) {
    case 0: return CountSpec{CountTag::Is, count_value(in), 0};
    case 1:
      if (!counts.empty()) return CountSpec{CountTag::Param, 0, counts[in.below(u32(counts.size()))]};
      return CountSpec{CountTag::Is, count_value(in), 0};
    default: return CountSpec{CountTag::Implied, 0, 0};
  }
}

const Arguments* decode_record(FuzzInput& in, Pool& pool, usize depth) {
  bool with_specs = in.flag();
  usize n_args = in.below(MAX_ENTRIES + 1);
  ::std::vector<FormatArgument>& args = pool.args.emplace_back();
  ::std::vector<u32> values, counts;
  for (usize i = 0; i < n_args; ++i) {
    if (with_specs && in.below(4) == 0) {
      counts.push_back(u32(i));
      args.push_back(FormatArgument::from_count(count_value(in)));
    } else {
      values.push_back(u32(i));
      args.push_back(decode_value(in, pool, depth));
    }
  }

  ::std::vector<ArgumentSpec>& specs = pool.specs.emplace_back();
  specs.reserve(MAX_ENTRIES);  // a record with specs has a spec array, even an empty one
  if (with_specs && !values.empty()) {
    usize n_specs = in.below(MAX_ENTRIES + 1);
    for (usize i = 0; i < n_specs; ++i) {
      ArgumentSpec s;
      s.precision = decode_count(in, counts);
      s.width = decode_count(in, counts);
      s.position = values[in.below(u32(values.size()))];
      s.flags = in.take<u32>();
      specs.push_back(s);
    }
  }

  usize placeholders = with_specs ? specs.size() : args.size();
  usize n_pieces = placeholders + (in.flag() ? 1 : 0);
  ::std::vector<Str>& pieces = pool.pieces.emplace_back();
  for (usize i = 0; i < n_pieces; ++i) pieces.push_back(pool.text(in, 12));

  return &pool.records.emplace_back(Arguments{
      pieces.data(), pieces.size(), args.data(), args.size(),
      with_specs ? specs.data() : nullptr, with_specs ? specs.size() : 0});
}

[[noreturn]] void fail(const char* what) {
  ::std::fprintf(stderr, "fmt_write: %s\n", what);
  ::std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  FuzzInput in(data, size);
  usize refuse = in.take<u16>();
  Pool pool;
  const Arguments* record = decode_record(in, pool, 0);

  RecordingSink full;
  if (write(full.as_write(), record) != Result::Ok) fail("a sink that accepts everything saw a failure");
  if (full.writes() == 0) return 0;

  usize k = refuse % full.writes();
  RecordingSink refusing(k);
  if (write(refusing.as_write(), record) != Result::Err) fail("a refused write did not fail the record");
  if (!refusing.refused()) fail("the refused write was never made");
  if (refusing.output() != full.output().substr(0, full.output_after(k)))
    fail("the output before the refused write differs from the first run's");
  return 0;
}
