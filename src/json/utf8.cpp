/*
 * Validates, decodes and repairs UTF-8 text. `utf8_sequence_at` checks one sequence, a lead byte
 * and the allowed range of each continuation byte, and the other functions rely on its answer.
 * `decode_at` only assembles code points from sequences that were already accepted.
 * `ascii_run_end` lets the two whole-text scans pass over plain ASCII quickly before classifying
 * the next byte.
 */
#include "json/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace torv {
namespace {

// `len` must come from a successful `utf8_sequence_at`; the masks drop the lead's marker bits and
// each continuation's 10 prefix, e.g. C3 A9 gives (0x03<<6)|0x29 = 0xE9.
char32_t decode_at(std::string_view s, std::size_t pos, int len) {
  const auto b = [&](int i) { return static_cast<char32_t>(static_cast<unsigned char>(s[pos + i])); };
  switch (len) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

// The end of the run of ASCII bytes from `pos`, eight bytes at a time.
std::size_t ascii_run_end(std::string_view s, std::size_t pos) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  // `memcpy` avoids an unaligned load; any byte with its top bit set leaves the masked word
  // nonzero, and the byte loop below then finds it.
  while (s.size() - pos >= 8) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + pos, sizeof word);
    if (word & kHighBits) break;
    pos += 8;
  }
  while (pos < s.size() && static_cast<unsigned char>(s[pos]) < 0x80) ++pos;
  return pos;
}

}  // namespace

int utf8_sequence_at(std::string_view s, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return 1;
  int need = 0;
  // Only the first continuation byte gets a narrowed range: E0 and F0 raise `lo` against overlong
  // forms, ED lowers `hi` against surrogates, F4 against values above U+10FFFF; the loop then
  // resets both.
  unsigned char lo = 0x80, hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int i = 1; i <= need; ++i) {
    // Returns -i when the input ends or a byte is out of range, counting the lead and the i-1 good
    // continuations, e.g. E2 82 41 gives -2, so 41 is looked at on its own.
    if (pos + i >= s.size()) return -i;
    const unsigned char c = byte(pos + i);
    if (c < lo || c > hi) return -i;
    lo = 0x80;
    hi = 0xBF;
  }
  return need + 1;
}

std::optional<Utf8Char> decode_utf8_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return std::nullopt;
  const int len = utf8_sequence_at(text, pos);
  if (len < 0) return std::nullopt;
  return Utf8Char{decode_at(text, pos, len), static_cast<std::size_t>(len)};
}

bool is_valid_utf8(std::string_view bytes) {
  // A positive length was only returned after its bytes were checked to exist, so `pos` never
  // passes the end.
  for (std::size_t pos = 0; (pos = ascii_run_end(bytes, pos)) < bytes.size();) {
    const int len = utf8_sequence_at(bytes, pos);
    if (len < 0) return false;
    pos += static_cast<std::size_t>(len);
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    if (const std::size_t end = ascii_run_end(bytes, pos); end != pos) {
      out.append(bytes.substr(pos, end - pos));
      pos = end;
      continue;
    }
    const int len = utf8_sequence_at(bytes, pos);
    if (len > 0) {
      out.append(bytes.substr(pos, static_cast<std::size_t>(len)));
      pos += static_cast<std::size_t>(len);
    } else {
      // One U+FFFD for each maximal invalid prefix: skipping -len bytes means E2 82 41 becomes
      // U+FFFD then "A".
      out.append("\xEF\xBF\xBD");
      pos += static_cast<std::size_t>(-len);
    }
  }
  return out;
}

}  // namespace torv
