// The interpreter of format records and the padding rules every formatting function
// relies on. Nothing here allocates; the first failure of a sink stops the whole
// operation and travels back unchanged.
#include "core/fmt/formatter.h"

#include "core/num/fmt.h"
#include "core/str/count.h"

namespace quon::core::fmt {

namespace {

inline Result write_piece(const WriteRef& sink, Str piece) {
  return sink.vtable->write_str(sink.data, piece.ptr, piece.len);
}

// The value of a width or precision: a literal, the count held by a count entry, or 0.
inline u16 resolve_count(const CountSpec& c, const FormatArgument* args) {
  switch (c.tag) {
    case CountTag::Is:
      return c.literal;
    case CountTag::Param:
      return u16(args[c.arg_index].count);
    default:
      return 0;
  }
}

struct Padding {
  u16 pre;
  u16 post;
};

// How much fill goes before and after; the flag word's alignment wins over the caller's
// default. An odd centre padding puts the extra character after.
inline Padding split_padding(u32 flag_word, u16 padding, Alignment default_align) {
  Alignment align = flags::alignment_of(flag_word);
  if (align == Alignment::Unknown) align = default_align;
  u16 pre = 0;
  switch (align) {
    case Alignment::Left:
      pre = 0;
      break;
    case Alignment::Right:
      pre = padding;
      break;
    default:
      pre = padding / 2;
      break;
  }
  return Padding{pre, u16(padding - pre)};
}

// One write_char per fill character: the sink sees a fill of any width the same way.
inline Result write_fill(Formatter* f, u32 fill, u16 n) {
  for (u16 i = 0; i < n; ++i)
    if (f->write_char(fill) != Result::Ok) return Result::Err;
  return Result::Ok;
}

// Sign and prefix of an integer. Shared by the three layouts of pad_integral and kept out
// of line so that each of them stays small.
[[gnu::noinline]] Result write_prefix(Formatter* f, u32 sign, const Str* prefix) {
  if (sign != 0 && f->write_char(sign) != Result::Ok) return Result::Err;
  if (prefix != nullptr) return f->write_str(*prefix);
  return Result::Ok;
}

}  // namespace

Result write(void* sink_data, const WriteVTable* sink_vtable, const Arguments* args) {
  WriteRef sink{sink_data, sink_vtable};
  Formatter f(sink);
  const Str* pieces = args->pieces;
  const FormatArgument* values = args->args;
  usize done;

  if (args->specs == nullptr) {
    // Every placeholder uses the default options, set once above.
    for (usize i = 0; i < args->args_len; ++i) {
      if (pieces[i].len != 0 && write_piece(sink, pieces[i]) != Result::Ok) return Result::Err;
      if (values[i].formatter(values[i].value, &f) != Result::Ok) return Result::Err;
    }
    done = args->args_len;
  } else {
    for (usize i = 0; i < args->specs_len; ++i) {
      if (pieces[i].len != 0 && write_piece(sink, pieces[i]) != Result::Ok) return Result::Err;
      const ArgumentSpec& spec = args->specs[i];
      f.options.width = resolve_count(spec.width, values);
      f.options.precision = resolve_count(spec.precision, values);
      f.options.flags = spec.flags;
      const FormatArgument& arg = values[spec.position];
      if (arg.formatter(arg.value, &f) != Result::Ok) return Result::Err;
    }
    done = args->specs_len;
  }

  // The trailing piece is written even when empty.
  if (done < args->pieces_len) return write_piece(sink, pieces[done]);
  return Result::Ok;
}

Result Formatter::pad(Str s) {
  const u32 fl = options.flags;
  if ((fl & (flags::WIDTH | flags::PRECISION)) == 0) return write_str(s);

  usize chars;
  if (fl & flags::PRECISION) {
    // Cut to at most `precision` characters, walking lead bytes only.
    const u8* b = s.bytes();
    usize i = 0;
    usize n = 0;
    while (n < options.precision && i < s.len) {
      u8 lead = b[i];
      i += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      ++n;
    }
    if (i > s.len) i = s.len;
    s.len = i;
    chars = n;
  } else {
    chars = str::count::count_chars(s);
  }

  if ((fl & flags::WIDTH) == 0 || options.width <= chars) return write_str(s);

  Padding p = split_padding(fl, u16(options.width - chars), Alignment::Left);
  u32 fill = fl & flags::FILL_MASK;
  if (write_fill(this, fill, p.pre) != Result::Ok) return Result::Err;
  if (write_str(s) != Result::Ok) return Result::Err;
  return write_fill(this, fill, p.post);
}

Result Formatter::pad_integral(bool is_nonnegative, Str prefix, Str digits) {
  usize total = digits.len;
  u32 sign = 0;
  if (!is_nonnegative) {
    sign = '-';
    ++total;
  } else if (options.flags & flags::SIGN_PLUS) {
    sign = '+';
    ++total;
  }
  const Str* used_prefix = nullptr;
  if (options.flags & flags::ALTERNATE) {
    total += str::count::count_chars(prefix);
    used_prefix = &prefix;
  }

  if ((options.flags & flags::WIDTH) == 0 || options.width <= total) {
    if (write_prefix(this, sign, used_prefix) != Result::Ok) return Result::Err;
    return write_str(digits);
  }

  u16 padding = u16(options.width - total);
  if (options.flags & flags::SIGN_AWARE_ZERO_PAD) {
    // Zeros go between sign/prefix and digits, whatever fill and alignment were asked
    // for: fill '0', alignment right, for the duration of this call.
    FormattingOptions saved = options;
    options.flags = flags::with_fill_and_align(saved.flags, '0', Alignment::Right);
    Result r = write_prefix(this, sign, used_prefix);
    if (r == Result::Ok) {
      Padding p = split_padding(options.flags, padding, Alignment::Right);
      r = write_fill(this, '0', p.pre);
      if (r == Result::Ok) r = write_str(digits);
      if (r == Result::Ok) r = write_fill(this, '0', p.post);
    }
    options = saved;
    return r;
  }

  Padding p = split_padding(options.flags, padding, Alignment::Right);
  u32 fill = options.flags & flags::FILL_MASK;
  if (write_fill(this, fill, p.pre) != Result::Ok) return Result::Err;
  if (write_prefix(this, sign, used_prefix) != Result::Ok) return Result::Err;
  if (write_str(digits) != Result::Ok) return Result::Err;
  return write_fill(this, fill, p.post);
}

Result Formatter::pad_formatted_parts(const ::quon::core::num::fmt::Formatted* formatted) {
  if ((options.flags & flags::WIDTH) == 0) return write_formatted_parts(formatted);

  FormattingOptions saved = options;
  ::quon::core::num::fmt::Formatted value = *formatted;
  usize width = options.width;
  if (options.flags & flags::SIGN_AWARE_ZERO_PAD) {
    // The sign goes out before the zeros, and the padding is counted without it.
    if (value.sign.len != 0 && write_str(value.sign) != Result::Ok) {
      options = saved;
      return Result::Err;
    }
    width = width > value.sign.len ? width - value.sign.len : 0;
    value.sign = Str{"", 0};
    options.flags = flags::with_fill_and_align(options.flags, '0', Alignment::Right);
  }

  Result r;
  usize len = value.len();
  if (width <= len) {
    r = write_formatted_parts(&value);
  } else {
    Padding p = split_padding(options.flags, u16(width - len), Alignment::Right);
    u32 fill = options.flags & flags::FILL_MASK;
    r = write_fill(this, fill, p.pre);
    if (r == Result::Ok) r = write_formatted_parts(&value);
    if (r == Result::Ok) r = write_fill(this, fill, p.post);
  }
  options = saved;
  return r;
}

Result Formatter::write_formatted_parts(const ::quon::core::num::fmt::Formatted* formatted) {
  using ::quon::core::num::fmt::Part;
  // Runs of zeros are written from one constant block, whole blocks first.
  static constexpr char ZEROES[] =
      "0000000000000000000000000000000000000000000000000000000000000000";
  constexpr usize BLOCK = sizeof ZEROES - 1;
  if (formatted->sign.len != 0 && write_str(formatted->sign) != Result::Ok) return Result::Err;
  for (const Part& part : formatted->parts) {
    Result r = Result::Ok;
    switch (part.kind) {
      case Part::Kind::Zero: {
        usize n = part.count;
        while (n > BLOCK && r == Result::Ok) {
          r = write_str(Str{ZEROES, BLOCK});
          n -= BLOCK;
        }
        if (r == Result::Ok && n > 0) r = write_str(Str{ZEROES, n});
        break;
      }
      case Part::Kind::Num: {
        char buf[5];
        usize n = ::quon::core::num::fmt::num_digits(part.num);
        part.write(buf, sizeof buf);
        r = write_str(Str{buf, n});
        break;
      }
      case Part::Kind::Copy:
        r = write_str(Str{part.ptr, part.count});
        break;
    }
    if (r != Result::Ok) return r;
  }
  return Result::Ok;
}

Result Formatter::write_fmt(const Arguments* args) { return write(out, args); }

}  // namespace quon::core::fmt
