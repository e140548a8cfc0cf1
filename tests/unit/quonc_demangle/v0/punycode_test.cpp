/*
 * Checks the Punycode decoder against known strings and against input it must refuse. Both tests
 * go through one helper, which hands over the basic code points and the encoded digits as separate
 * arguments, gives the decoder a fixed buffer and copies out the part it filled. The accepting
 * test splits each sample into those two parts itself, since the decoder takes them already apart.
 * The refusing test also decodes the nearest valid input, so that both sides of the code point
 * limit and of the buffer limit are covered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quonc_demangle/v0/punycode.h"

using namespace quon;
namespace punycode = quon::quonc_demangle::v0::punycode;

namespace {

// A refusal has `ok` false and no characters, which keeps it apart from a successful decode of
// nothing.
struct Decoded {
  bool ok;
  std::vector<u32> chars;
};

Decoded decode(const std::string& basic, const std::string& encoded) {
  // The array holds exactly MAX_CHARS elements, the most that can be decoded. On success only the
  // first `n` are set, so the rest must not be read.
  u32 out[punycode::MAX_CHARS];
  core::option::Option<usize> n =
      punycode::decode(Str{basic.data(), basic.size()}, Str{encoded.data(), encoded.size()}, out);
  if (n.is_none()) return {false, {}};
  return {true, std::vector<u32>(out, out + *n)};
}

// The sample strings published with the algorithm, each split at its last "-" into the
// basic code points and the encoded rest, with the code points they stand for. The one
// mixed-case sample is given in lower case: case annotations are not part of the digits
// this decoder takes.
struct Sample {
  const char* name;
  const char* encoded;
  // In reading order, which is not the order of decoding: the digits insert characters by rising
  // code point among the basic ones.
  std::vector<u32> chars;
};

const Sample SAMPLES[] = {
    {"Arabic (Egyptian)", "egbpdaj6bu4bxfgehfvwxn",
     {0x644, 0x64A, 0x647, 0x645, 0x627, 0x628, 0x62A, 0x643, 0x644, 0x645, 0x648, 0x634,
      0x639, 0x631, 0x628, 0x64A, 0x61F}},
    {"Chinese (simplified)", "ihqwcrb4cv8a8dqg056pqjye",
     {0x4ED6, 0x4EEC, 0x4E3A, 0x4EC0, 0x4E48, 0x4E0D, 0x8BF4, 0x4E2D, 0x6587}},
    {"Chinese (traditional)", "ihqwctvzc91f659drss3x8bo0yb",
     {0x4ED6, 0x5011, 0x7232, 0x4EC0, 0x9EBD, 0x4E0D, 0x8AAA, 0x4E2D, 0x6587}},
    {"Czech", "Proprostnemluvesky-uyb24dma41a",
     {'P', 'r', 'o', 0x10D, 'p', 'r', 'o', 's', 't', 0x11B, 'n', 'e', 'm', 'l', 'u', 'v', 0xED,
      0x10D, 'e', 's', 'k', 'y'}},
    {"Hebrew", "4dbcagdahymbxekheh6e0a7fei0b",
     {0x5DC, 0x5DE, 0x5D4, 0x5D4, 0x5DD, 0x5E4, 0x5E9, 0x5D5, 0x5D8, 0x5DC, 0x5D0,
      0x5DE, 0x5D3, 0x5D1, 0x5E8, 0x5D9, 0x5DD, 0x5E2, 0x5D1, 0x5E8, 0x5D9, 0x5EA}},
    {"Hindi (Devanagari)", "i1baa7eci9glrd9b2ae1bj0hfcgg6iyaf8o0a1dig0cd",
     {0x92F, 0x939, 0x932, 0x94B, 0x917, 0x939, 0x93F, 0x928, 0x94D, 0x926,
      0x940, 0x915, 0x94D, 0x92F, 0x94B, 0x902, 0x928, 0x939, 0x940, 0x902,
      0x92C, 0x94B, 0x932, 0x938, 0x915, 0x924, 0x947, 0x939, 0x948, 0x902}},
    {"Japanese (kanji and hiragana)", "n8jok5ay5dzabd5bym9f0cm5685rrjetr6pdxa",
     {0x306A, 0x305C, 0x307F, 0x3093, 0x306A, 0x65E5, 0x672C, 0x8A9E, 0x3092, 0x8A71, 0x3057,
      0x3066, 0x304F, 0x308C, 0x306A, 0x3044, 0x306E, 0x304B}},
    {"Korean (Hangul syllables)",
     "989aomsvi5e83db1d2a355cv1e0vak1dwrv93d5xbh15a0dt30a5jpsd879ccm6fea98c",
     {0xC138, 0xACC4, 0xC758, 0xBAA8, 0xB4E0, 0xC0AC, 0xB78C, 0xB4E4, 0xC774, 0xD55C, 0xAD6D, 0xC5B4,
      0xB97C, 0xC774, 0xD574, 0xD55C, 0xB2E4, 0xBA74, 0xC5BC, 0xB9C8, 0xB098, 0xC88B, 0xC744, 0xAE4C}},
    {"Russian (Cyrillic)", "b1abfaaepdrnnbgefbadotcwatmq2g4l",
     {0x43F, 0x43E, 0x447, 0x435, 0x43C, 0x443, 0x436, 0x435, 0x43E, 0x43D, 0x438, 0x43D, 0x435, 0x433,
      0x43E, 0x432, 0x43E, 0x440, 0x44F, 0x442, 0x43F, 0x43E, 0x440, 0x443, 0x441, 0x441, 0x43A, 0x438}},
    {"Spanish", "PorqunopuedensimplementehablarenEspaol-fmd56a",
     {'P', 'o', 'r', 'q', 'u', 0xE9, 'n', 'o', 'p', 'u', 'e', 'd', 'e', 'n', 's', 'i', 'm', 'p', 'l',
      'e', 'm', 'e', 'n', 't', 'e', 'h', 'a', 'b', 'l', 'a', 'r', 'e', 'n', 'E', 's', 'p', 'a', 0xF1,
      'o', 'l'}},
    {"Vietnamese", "TisaohkhngthchnitingVit-kjcr8268qyxafd2f1b9g",
     {'T', 0x1EA1, 'i', 's', 'a', 'o', 'h', 0x1ECD, 'k', 'h', 0xF4, 'n', 'g', 't', 'h', 0x1EC3,
      'c', 'h', 0x1EC9, 'n', 0xF3, 'i', 't', 'i', 0x1EBF, 'n', 'g', 'V', 'i', 0x1EC7, 't'}},
    {"3<nen>B<gumi><kinpachi><sensei>", "3B-ww4c5e180e575a65lsy2b",
     {'3', 0x5E74, 'B', 0x7D44, 0x91D1, 0x516B, 0x5148, 0x751F}},
    {"<amuro><namie>-with-SUPER-MONKEYS", "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n",
     {0x5B89, 0x5BA4, 0x5948, 0x7F8E, 0x6075, '-', 'w', 'i', 't', 'h', '-', 'S', 'U', 'P', 'E',
      'R', '-', 'M', 'O', 'N', 'K', 'E', 'Y', 'S'}},
    {"Hello-Another-Way-<sorezore><no><basho>", "Hello-Another-Way--fc4qua05auwb3674vfr0b",
     {'H', 'e', 'l', 'l', 'o', '-', 'A', 'n', 'o', 't', 'h', 'e', 'r', '-', 'W', 'a', 'y', '-',
      0x305D, 0x308C, 0x305E, 0x308C, 0x306E, 0x5834, 0x6240}},
    {"<hitotsu><yane><no><shita>2", "2-u9tlzr9756bt3uc0v",
     {0x3072, 0x3068, 0x3064, 0x5C4B, 0x6839, 0x306E, 0x4E0B, '2'}},
    {"Maji<de>Koi<suru>5<byou><mae>", "MajiKoi5-783gue6qz075azm5e",
     {'M', 'a', 'j', 'i', 0x3067, 'K', 'o', 'i', 0x3059, 0x308B, '5', 0x79D2, 0x524D}},
    {"<pafii>de<runba>", "de-jg4avhby1noc0d",
     {0x30D1, 0x30D5, 0x30A3, 0x30FC, 'd', 'e', 0x30EB, 0x30F3, 0x30D0}},
    {"<sono><supiido><de>", "d9juau41awczczp",
     {0x305D, 0x306E, 0x30B9, 0x30D4, 0x30FC, 0x30C9, 0x3067}},
    {"-> $1.00 <-", "-> $1.00 <--",
     {'-', '>', ' ', '$', '1', '.', '0', '0', ' ', '<', '-'}},
};

TEST(Punycode, DecodesThePublishedSamples) {
  for (const Sample& s : SAMPLES) {
    const std::string all = s.encoded;
    // The last dash is the separator, as the basic part may hold dashes of its own: "-> $1.00 <--"
    // splits into "-> $1.00 <-" and no digits at all, so the basic text comes back unchanged.
    // Without a dash the whole string is digits.
    const size_t dash = all.rfind('-');
    const std::string basic = dash == std::string::npos ? "" : all.substr(0, dash);
    const std::string encoded = dash == std::string::npos ? all : all.substr(dash + 1);
    const Decoded d = decode(basic, encoded);
    EXPECT_TRUE(d.ok) << s.name;
    EXPECT_EQ(d.chars, s.chars) << s.name;
  }
}

TEST(Punycode, RefusesWhatDoesNotDecodeOrFit) {
  struct Row {
    std::string basic, encoded;
    const char* why;
  };
  // For a single character the digits weigh 1, 35, 1225, 12250 and 122500, and the sum is added to
  // 128. With a to z as 0 to 25 and 0 to 9 as 26 to 35, "ib9b" is 8 + 35 + 42875 + 12250 = 55168,
  // and 128 more is 55296, or U+D800. The long row of nines passes 32 bits at its eighth digit.
  const Row rows[] = {
      {"", "B", "upper-case digits are not digits here"},
      {"", "a!", "a byte that is no digit"},
      {"", "9", "a delta that stops in the middle (9 is 35, above every threshold)"},
      {"", "99999999999", "a delta beyond 32 bits"},
      {"", "en32g", "U+110000, above the last code point"},
      {"", "ib9b", "U+D800, a surrogate"},
      {"", "zy0c", "U+DFFF, a surrogate"},
      {std::string(129, 'a'), "", "more basic code points than the buffer holds"},
      {std::string(127, 'a'), "baa", "the second insertion no longer fits"},
  };
  for (const Row& r : rows) EXPECT_FALSE(decode(r.basic, r.encoded).ok) << r.why;
  // The last code point decodes; the largest text that fits is 127 basic code points and
  // one inserted.
  const Decoded last = decode("", "dn32g");
  // The digits of "dn32g" add up to 3 + 455 + 35525 + 343000 + 735000 = 1113983, and 128 more is
  // 1114111, or 0x10FFFF. The refused "en32g" is larger by one.
  ASSERT_TRUE(last.ok);
  EXPECT_EQ(last.chars, std::vector<u32>{0x10FFFF});
  const Decoded full = decode(std::string(127, 'a'), "ba");
  ASSERT_TRUE(full.ok);
  // "ba" is a delta of 1, which inserts U+0080 after the first 'a' and fills the last element. The
  // refused "baa" adds a second delta, of 0, and would need a 129th.
  EXPECT_EQ(full.chars.size(), punycode::MAX_CHARS);
}

}  // namespace
