#include "std/sys/personality/lsda.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/internal/byte_reader.h"

using namespace quon;
using quon::core::result::Result;
using namespace quon::std::sys::personality::lsda;
using namespace quon::core::internal::byte_reader;  // the DW_EH_PE_* encodings

namespace {

using Bytes = ::std::vector<u8>;

Bytes uleb(u64 v) {
  Bytes out;
  do {
    u8 b = v & 0x7f;
    v >>= 7;
    out.push_back(v ? (b | 0x80) : b);
  } while (v);
  return out;
}

Bytes sleb(i64 v) {
  Bytes out;
  for (;;) {
    u8 b = v & 0x7f;
    v >>= 7;
    bool done = (v == 0 && !(b & 0x40)) || (v == -1 && (b & 0x40));
    out.push_back(done ? b : (b | 0x80));
    if (done) return out;
  }
}

Bytes le(u64 v, int n) {
  Bytes out;
  for (int i = 0; i < n; ++i) out.push_back(u8(v >> (8 * i)));
  return out;
}

Bytes cat(::std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One value in a call-site format.
Bytes offset(u8 format, i64 v) {
  switch (format) {
    case DW_EH_PE_absptr: case DW_EH_PE_udata4: case DW_EH_PE_sdata4: return le(u64(v), 4);
    case DW_EH_PE_udata2: case DW_EH_PE_sdata2: return le(u64(v), 2);
    case DW_EH_PE_udata8: case DW_EH_PE_sdata8: return le(u64(v), 8);
    case DW_EH_PE_uleb128: return uleb(u64(v));
    case DW_EH_PE_sleb128: return sleb(v);
  }
  return {};
}

struct Record {
  i64 start, len, lpad;
  u64 action;
};

Bytes call_sites(u8 format, ::std::initializer_list<Record> records) {
  Bytes out;
  for (const Record& r : records)
    out = cat({out, offset(format, r.start), offset(format, r.len), offset(format, r.lpad),
               uleb(r.action)});
  return out;
}

// header: landing-pad base (encoding byte and value), type table omitted, call sites.
Bytes lsda(Bytes lpstart, u8 cs_encoding, Bytes sites, Bytes actions = {}) {
  return cat({lpstart, {DW_EH_PE_omit, cs_encoding}, uleb(sites.size()), sites, actions});
}

constexpr usize FN = 0x10000;  // function start used throughout
EHContext at(usize ip) { return EHContext{ip, FN, 0, 0}; }

EHAction act(EHActionKind k, usize lpad = 0) { return EHAction{k, lpad}; }
const EHAction NONE = act(EHActionKind::None);
const EHAction TERMINATE = act(EHActionKind::Terminate);
EHAction cleanup(usize lpad) { return act(EHActionKind::Cleanup, lpad); }
EHAction catch_at(usize lpad) { return act(EHActionKind::Catch, lpad); }
EHAction filter(usize lpad) { return act(EHActionKind::Filter, lpad); }

struct Case {
  const char* name;
  Bytes table;
  EHContext ctx;
  bool error;
  EHAction expected;
};

Case ok(const char* name, Bytes table, EHContext ctx, EHAction expected) {
  return Case{name, ::std::move(table), ctx, false, expected};
}
Case err(const char* name, Bytes table, EHContext ctx) {
  return Case{name, ::std::move(table), ctx, true, NONE};
}

::std::string describe(const Result<EHAction, Unit>& r) {
  if (r.is_err()) return "error";
  return "kind " + ::std::to_string(int(r.value().kind)) + " lpad " +
         ::std::to_string(r.value().landing_pad);
}

void run(const ::std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Result<EHAction, Unit> r = find_eh_action(c.table.data(), c.ctx);
    if (c.error) {
      EXPECT_TRUE(r.is_err()) << c.name << ": got " << describe(r);
    } else {
      EXPECT_TRUE(r.is_ok() && r.value() == c.expected)
          << c.name << ": got " << describe(r) << ", want kind " << int(c.expected.kind)
          << " lpad " << c.expected.landing_pad;
    }
  }
}

// For tables whose meaning depends on where they are stored (pc-relative values).
void expect_in_place(const char* name, const Bytes& table, EHContext ctx, EHAction expected) {
  Result<EHAction, Unit> r = find_eh_action(table.data(), ctx);
  EXPECT_TRUE(r.is_ok() && r.value() == expected) << name << ": got " << describe(r);
}

const Bytes OMIT = {DW_EH_PE_omit};
const u8 ULEB = DW_EH_PE_uleb128;

}  // namespace

TEST(FindEhAction, NoTableIsNone) {
  Result<EHAction, Unit> r = find_eh_action(nullptr, at(FN));
  ASSERT_TRUE(r.is_ok());
  EXPECT_TRUE(r.value() == NONE);
}

TEST(FindEhAction, CallSiteRecordsAndActions) {
  // Two records: [0x10, 0x20) cleanup at 0x40, [0x30, 0x38) catch at 0x50.
  Bytes two = lsda(OMIT, ULEB, call_sites(ULEB, {{0x10, 0x10, 0x40, 0}, {0x30, 0x8, 0x50, 1}}),
                   {0x01, 0x00});
  Bytes actions = {0x00, 0x00,   // entry 1: filter 0 (cleanup)
                   0x01, 0x7d,   // entry 3: filter 1, next record link -3 (never followed)
                   0x7f, 0x00};  // entry 5: filter -1
  auto one = [&](u64 entry, i64 lpad = 0x40) {
    return lsda(OMIT, ULEB, call_sites(ULEB, {{0x10, 0x10, lpad, entry}}), actions);
  };
  run({
      ok("action 0 is a cleanup", one(0), at(FN + 0x18), cleanup(FN + 0x40)),
      ok("first byte of the record", one(0), at(FN + 0x10), cleanup(FN + 0x40)),
      ok("last byte of the record", one(0), at(FN + 0x1f), cleanup(FN + 0x40)),
      ok("filter 0 is a cleanup", one(1), at(FN + 0x18), cleanup(FN + 0x40)),
      ok("filter 1 is a catch", one(3), at(FN + 0x18), catch_at(FN + 0x40)),
      ok("negative filter", one(5), at(FN + 0x18), filter(FN + 0x40)),
      ok("landing pad 0 is none", one(3, 0), at(FN + 0x18), NONE),
      ok("before the first record", one(0), at(FN + 0xf), TERMINATE),
      ok("one past the record", one(0), at(FN + 0x20), TERMINATE),
      ok("second record", two, at(FN + 0x34), catch_at(FN + 0x50)),
      ok("gap between records", two, at(FN + 0x28), TERMINATE),
      ok("past the last record", two, at(FN + 0x38), TERMINATE),
      ok("omitted call sites, empty table", lsda(OMIT, DW_EH_PE_omit, {}), at(FN), TERMINATE),
      err("omitted call sites, records", lsda(OMIT, DW_EH_PE_omit, call_sites(ULEB, {{0, 4, 8, 0}})),
          at(FN)),
      err("call-site encoding with a base", lsda(OMIT, 0x13, call_sites(0x03, {{0, 4, 8, 0}})),
          at(FN)),
      ok("empty table", lsda(OMIT, ULEB, {}), at(FN), TERMINATE),
  });
}

TEST(FindEhAction, TypeTableOffsetIsSkipped) {
  // Type table present (indirect pcrel sdata4) with a two-byte ULEB offset.
  Bytes t = cat({OMIT, {0x9b}, uleb(300), {ULEB}});
  Bytes sites = call_sites(ULEB, {{0, 0x10, 0x20, 1}});
  t = cat({t, uleb(sites.size()), sites, {0x01, 0x00}});
  run({ok("type table skipped", t, at(FN + 4), catch_at(FN + 0x20))});
}

TEST(FindEhAction, CallSiteFormats) {
  ::std::vector<Case> cases;
  struct F {
    const char* name;
    u8 format;
  };
  for (F f : {F{"absptr", 0x00}, F{"uleb128", 0x01}, F{"udata2", 0x02}, F{"udata4", 0x03},
              F{"udata8", 0x04}, F{"sleb128", 0x09}, F{"sdata2", 0x0a}, F{"sdata4", 0x0b},
              F{"sdata8", 0x0c}}) {
    cases.push_back(ok(f.name, lsda(OMIT, f.format, call_sites(f.format, {{0x100, 0x80, 0x300, 0}})),
                       at(FN + 0x120), cleanup(FN + 0x300)));
  }
  // Sign handling: 0xfff0 is -16 as sdata2 and 65520 as udata2; a negative SLEB128.
  Bytes neg2 = lsda(OMIT, 0x0a, call_sites(0x0a, {{-16, 0x20, 0x40, 0}}));
  Bytes pos2 = lsda(OMIT, 0x02, call_sites(0x02, {{0xfff0, 0x20, 0x40, 0}}));
  Bytes negleb = lsda(OMIT, 0x09, call_sites(0x09, {{-300, 0x200, 0x40, 0}}));
  cases.push_back(ok("sdata2 sign-extends", neg2, at(FN - 8), cleanup(FN + 0x40)));
  cases.push_back(ok("udata2 zero-extends", pos2, at(FN + 0xfff8), cleanup(FN + 0x40)));
  cases.push_back(ok("udata2 is not negative", pos2, at(FN - 8), TERMINATE));
  cases.push_back(ok("sleb128 negative", negleb, at(FN - 200), cleanup(FN + 0x40)));
  // An 8-byte value contributes its low 32 bits.
  cases.push_back(ok("udata8 high half ignored",
                     lsda(OMIT, 0x04, call_sites(0x04, {{0x1'0000'0100, 0x80, 0x300, 0}})),
                     at(FN + 0x120), cleanup(FN + 0x300)));
  for (u8 bad : {0x05, 0x06, 0x07, 0x08, 0x0d, 0x0e, 0x0f}) {
    Bytes sites = {0, 4, 8, 0};
    cases.push_back(err("unsupported format", lsda(OMIT, bad, sites), at(FN)));
  }
  run(cases);
}

namespace {
// A table whose landing-pad base is given by `encoding` and the value bytes; the record
// covers the function's first 0x10 bytes with landing pad +0x8.
Bytes with_base(u8 encoding, Bytes value) {
  return lsda(cat({{encoding}, value}), ULEB, call_sites(ULEB, {{0, 0x10, 0x8, 0}}));
}
}  // namespace

TEST(FindEhAction, LandingPadBaseApplications) {
  const usize T = 0x700000, D = 0x800000;
  EHContext ctx{FN + 4, FN, T, D};
  EHContext no_bases{FN + 4, FN, 0, 0};
  EHContext no_start{4, 0, T, D};
  run({
      ok("absolute", with_base(0x00, le(0x123400, 4)), ctx, cleanup(0x123408)),
      err("absolute needs a raw pointer", with_base(0x03, le(0x123400, 4)), ctx),
      ok("text-relative", with_base(0x2b, le(u64(-0x100), 4)), ctx, cleanup(T - 0x100 + 8)),
      ok("data-relative", with_base(0x31, uleb(0x40)), ctx, cleanup(D + 0x48)),
      ok("function-relative", with_base(0x42, le(0x20, 2)), ctx, cleanup(FN + 0x28)),
      err("function-relative without a start", with_base(0x40, le(0x20, 4)), no_start),
      ok("zero text base reads absolute", with_base(0x20, le(0x55000, 4)), no_bases,
         cleanup(0x55008)),
      err("zero text base needs a raw pointer", with_base(0x23, le(0x55000, 4)), no_bases),
      ok("zero data base reads absolute", with_base(0x30, le(0x66000, 4)), no_bases,
         cleanup(0x66008)),
      err("zero data base needs a raw pointer", with_base(0x3b, le(0x66000, 4)), no_bases),
      err("application 6", with_base(0x60, le(0, 4)), ctx),
      err("application 7", with_base(0x70, le(0, 4)), ctx),
      err("bad offset format", with_base(0x45, le(0, 4)), ctx),
  });
}

TEST(FindEhAction, PcRelativeAlignedAndIndirectBases) {
  EHContext ctx{FN + 4, FN, 0, 0};
  // pc-relative: the value is relative to its own address (byte 1 of the table).
  Bytes pcrel = with_base(0x1b, le(0x40, 4));
  usize value_at = reinterpret_cast<usize>(pcrel.data()) + 1;
  expect_in_place("pc-relative", pcrel, ctx, cleanup(value_at + 0x40 + 8));

  // Aligned: the raw pointer starts at the next multiple of 4 after the encoding byte.
  alignas(4) u8 aligned[32] = {0x50, 0xee, 0xee, 0xee};
  u32 base = 0x4440;
  ::std::memcpy(aligned + 4, &base, 4);
  Bytes rest = cat({OMIT, {ULEB}, uleb(4), call_sites(ULEB, {{0, 0x10, 0x8, 0}})});
  ::std::memcpy(aligned + 8, rest.data(), rest.size());
  Result<EHAction, Unit> r = find_eh_action(aligned, ctx);
  ASSERT_TRUE(r.is_ok());
  EXPECT_TRUE(r.value() == cleanup(0x4448)) << describe(r);

  // Indirect: the encoded value is the address of the word holding the base.
  static usize stored_base = 0x9990;
  usize where = reinterpret_cast<usize>(&stored_base);
  run({ok("indirect absolute", with_base(0x80, le(where, 4)), ctx, cleanup(0x9998))});
  Bytes ind_pcrel = with_base(0x9b, le(0, 4));
  i32 delta = i32(where - (reinterpret_cast<usize>(ind_pcrel.data()) + 1));
  ::std::memcpy(ind_pcrel.data() + 1, &delta, 4);
  expect_in_place("indirect pc-relative", ind_pcrel, ctx, cleanup(0x9998));
}

TEST(InterpretCsAction, OnlyTheFirstActionRecordCounts) {
  auto is = [](const Result<EHAction, Unit>& r, EHAction want) {
    return r.is_ok() && r.value() == want;
  };
  // Entry 1: filter 0 with a link to a catch record; the link is not followed.
  const u8 actions[] = {0x00, 0x01, 0x01, 0x00};
  EXPECT_TRUE(is(interpret_cs_action(actions, 1, 0x77), cleanup(0x77)));
  EXPECT_TRUE(is(interpret_cs_action(actions, 3, 0x77), catch_at(0x77)));
  EXPECT_TRUE(is(interpret_cs_action(actions, 0, 0x77), cleanup(0x77)));
  // A multi-byte negative SLEB128 filter.
  const u8 wide[] = {0x80, 0x7f};  // -128
  EXPECT_TRUE(is(interpret_cs_action(wide, 1, 0x5), filter(0x5)));
  // With a known end: a record at or crossing it, or an entry that leaves the address
  // space, is an error; entry 0 reads nothing.
  EXPECT_TRUE(is(interpret_cs_action(actions, 3, 0x77, actions + 4), catch_at(0x77)));
  EXPECT_TRUE(interpret_cs_action(actions, 3, 0x77, actions + 2).is_err());
  EXPECT_TRUE(interpret_cs_action(wide, 1, 0x5, wide + 1).is_err());
  EXPECT_TRUE(is(interpret_cs_action(actions, 0, 0x77, actions), cleanup(0x77)));
  EXPECT_TRUE(interpret_cs_action(actions, u64(1) << 40, 0x77).is_err());
}

namespace {
// A header with type table omitted and a call-site table of the claimed length, which
// need not be the length of the bytes that follow.
Bytes claimed(u8 cs_encoding, u64 claimed_length, Bytes rest) {
  return cat({OMIT, {DW_EH_PE_omit, cs_encoding}, uleb(claimed_length), rest});
}
// A table whose type-table offset is `ttype_offset`, whatever it points at.
Bytes with_ttype_offset(u64 ttype_offset, Bytes sites, Bytes actions) {
  return cat({OMIT, {0x9b}, uleb(ttype_offset), {ULEB}, uleb(sites.size()), sites, actions});
}
// A table with a type table whose base is right after `actions`; `beyond` follows it.
Bytes typed(Bytes sites, Bytes actions, Bytes beyond) {
  Bytes rest = cat({{ULEB}, uleb(sites.size()), sites, actions});
  return cat({OMIT, {0x9b}, uleb(rest.size()), rest, beyond});
}
}  // namespace

// Malformed tables whose bytes run past a part with a known end are errors; the bytes
// after that end are readable here, so a reader that crossed it would find an answer.
TEST(FindEhAction, ReadsStayInsideThePartsWithAKnownEnd) {
  const Bytes one_record = {0x00, 0x10, 0x08, 0x00};
  run({
      ok("record ending at the table end", claimed(ULEB, 4, cat({one_record, {0x00}})),
         at(FN + 4), cleanup(FN + 8)),
      err("record cut short by the table length", claimed(ULEB, 3, cat({one_record, {0x00}})),
          at(FN + 4)),
      err("fixed-size field crossing the table end",
          claimed(DW_EH_PE_udata4, 10, call_sites(DW_EH_PE_udata4, {{0, 0x10, 0x8, 0}})),
          at(FN + 4)),
      err("LEB128 field crossing the table end", claimed(ULEB, 2, {0x00, 0x90, 0x01, 0x08, 0x00}),
          at(FN + 4)),
      err("table length beyond 32 bits", claimed(ULEB, (u64(1) << 32) + 4, one_record),
          at(FN + 4)),
      err("table length past the end of memory", claimed(ULEB, 0xfffffff0u, one_record),
          at(FN + 4)),
      ok("action record before the type table", typed(call_sites(ULEB, {{0, 0x10, 0x8, 1}}),
                                                      {0x7f, 0x00}, {}),
         at(FN + 4), filter(FN + 8)),
      err("action entry past the type table base",
          typed(call_sites(ULEB, {{0, 0x10, 0x8, 5}}), {0x00, 0x00}, {0x00, 0x00, 0x01, 0x00}),
          at(FN + 4)),
      err("action record running into the type table base",
          typed(call_sites(ULEB, {{0, 0x10, 0x8, 2}}), {0x00, 0x80}, {0x01}), at(FN + 4)),
      err("indirect landing-pad base through a null address", with_base(0x80, le(0, 4)),
          at(FN + 4)),
  });
}

// The type table's base bounds only reads of action records: a cleanup record (entry 0)
// reads none and is answered even when that base is unusable, while a record that does
// read one is still refused.
TEST(FindEhAction, TypeTableBaseBoundsOnlyActionRecordReads) {
  struct Bound {
    const char* name;
    u64 ttype_offset;
  } bounds[] = {
      {"offset wrapping the address space", 0xffffffffu},
      {"offset beyond 32 bits", u64(1) << 40},
      {"base before the action table", 0},
  };
  const Bytes actions = {0x01, 0x00};
  for (const Bound& b : bounds) {
    run({
        ok(b.name, with_ttype_offset(b.ttype_offset, call_sites(ULEB, {{0, 0x10, 0x8, 0}}), actions),
           at(FN + 4), cleanup(FN + 8)),
        err(b.name, with_ttype_offset(b.ttype_offset, call_sites(ULEB, {{0, 0x10, 0x8, 1}}), actions),
            at(FN + 4)),
    });
  }
}
