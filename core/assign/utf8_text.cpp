/*
 * Decodes UTF-8 one sequence at a time with SequenceLength, which both checks a sequence and
 * yields its code point. TrimUnicodeSpace uses it to walk inward from both ends over white space,
 * and ValidUtf8 uses it to copy good sequences and replace each bad byte. Neither function
 * allocates more than its result, and TrimUnicodeSpace returns a view into its argument, so that
 * argument must outlive the view.
 */
#include "core/assign/utf8_text.h"

#include <cstdint>

namespace {

// The length of the well-formed sequence at `at`, or 0.
std::size_t SequenceLength(std::string_view text, std::size_t at, char32_t* code = nullptr) {
    // Callers must pass at < text.size(): the lead byte is read without a bounds check, and only
    // the continuation bytes are checked against the end.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    // The lead byte's high bits give the length and its payload bits. For example, E2 80 83 is a
    // 3-byte lead with value 0x2, which becomes 0x2003 after two continuation bytes.
    if (lead < 0x80) {
        if (code) *code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed, not as shorter.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below the 0x80 minimum), values past U+10FFFF
    // and UTF-16 surrogates.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    if (code) *code = value;
    return length;
}

bool IsUnicodeSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

std::string_view TrimUnicodeSpace(std::string_view text) {
    std::size_t begin = 0;
    char32_t code = 0;
    while (begin < text.size()) {
        const std::size_t length = SequenceLength(text, begin, &code);
        if (length == 0 || !IsUnicodeSpace(code)) break;
        begin += length;
    }
    // Trailing spaces: step back over one whole sequence at a time.
    std::size_t end = text.size();
    while (end > begin) {
        // Backs up over continuation bytes, never below begin, to find where the last sequence
        // starts. For "a" C2 A0, end 3 steps back to start 1, a 2-byte U+00A0 that ends exactly at
        // 3, so end becomes 1.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
        // A malformed tail, or a sequence that does not end exactly at end, stops trimming there.
        if (SequenceLength(text, start, &code) != end - start || !IsUnicodeSpace(code)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = SequenceLength(text, at);
        if (length == 0) {
            // Each bad byte gets its own U+FFFD. A truncated E2 80 gives two: E2 fails because the
            // sequence runs past the end, and 80 is no lead byte.
            out += "\xEF\xBF\xBD";
            ++at;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}
