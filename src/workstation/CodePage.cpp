/*
 * Converts text by way of single code points: the input is decoded to one at a time, which is then
 * written as UTF-8 or looked up as a code page byte. One table of the upper 128 bytes serves both
 * directions, read by index for decoding and inverted once for encoding. Encoding, validation and
 * upper-casing share one UTF-8 reader and differ in how they take a malformed sequence: replace
 * it, reject the text, or keep its bytes.
 */
#include "CodePage.h"

#include <array>
#include <cstdint>
#include <unordered_map>

namespace {

// Unicode code points of the bytes 0x80..0xFF of Windows-1251. The unassigned
// byte 0x98 maps to U+0098, as Windows itself maps it.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, //
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, //
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, //
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, //
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, //
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, //
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, //
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, //
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, //
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, //
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, //
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, //
};

// Lies above U+10FFFF, so it cannot be mistaken for a decoded character or found in the encoding
// table.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Picks the shortest form by value and checks nothing, so callers must not pass a surrogate or a
// value above U+10FFFF.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // U+0416 gives 0xC0 | 0x10 = 0xD0, then 0x80 | 0x16 = 0x96.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Reads one code point at text[pos] and advances pos; kInvalid for a
// malformed sequence, an overlong form, a surrogate or a value above U+10FFFF
// (pos then moves past the lead byte only).
char32_t nextCodePoint(std::string_view text, std::size_t& pos)
{
    // The caller must ensure pos < text.size(). Advancing before any check means a failure still
    // makes progress, so the callers' loops end.
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80)
        return lead;
    int extra = 0;
    char32_t cp = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        return kInvalid;
    }
    // A sequence cut off by the end of the text is refused before the loop below could read past
    // it.
    if (pos + extra > text.size())
        return kInvalid;
    for (int i = 0; i < extra; ++i) {
        const auto cont = static_cast<unsigned char>(text[pos + i]);
        if ((cont & 0xC0) != 0x80)
            return kInvalid;
        cp = (cp << 6) | (cont & 0x3F);
    }
    // Indexed by the number of continuation bytes. C0 AF decodes to 0x2F, below the 0x80 a
    // two-byte form must reach, so it is refused as overlong.
    constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return kInvalid;
    pos += extra;
    return cp;
}

const std::unordered_map<char32_t, unsigned char>& encodeTable()
{
    // Built on the first call and shared afterwards. The 128 code points are all different, so
    // emplace drops none.
    static const auto table = [] {
        std::unordered_map<char32_t, unsigned char> map;
        for (std::size_t i = 0; i < kHighHalf.size(); ++i)
            map.emplace(kHighHalf[i], static_cast<unsigned char>(0x80 + i));
        return map;
    }();
    return table;
}

char32_t upper(char32_t cp)
{
    if (cp >= U'a' && cp <= U'z')
        return cp - 0x20;
    if (cp >= 0x0430 && cp <= 0x044F) // а..я
        return cp - 0x20;
    // These capitals lie 0x50 below, not 0x20: ё U+0451 becomes U+0401, while я U+044F above
    // becomes U+042F.
    if (cp >= 0x0450 && cp <= 0x045F) // ѐ..џ, Ё and the Serbian/Ukrainian letters
        return cp - 0x50;
    if (cp == 0x0491) // ґ
        return 0x0490;
    return cp;
}

} // namespace

std::string cp1251ToUtf8(std::string_view bytes)
{
    std::string out;
    // Only an estimate: a character such as U+20AC takes three bytes, and the string then grows by
    // itself.
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        appendUtf8(out, b < 0x80 ? char32_t{b} : char32_t{kHighHalf[b - 0x80]});
    }
    return out;
}

std::string utf8ToCp1251(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    const auto& table = encodeTable();
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t cp = nextCodePoint(text, pos);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (const auto it = table.find(cp); it != table.end()) {
            out += static_cast<char>(it->second);
        } else {
            // Continuation bytes left after a refused lead are read again one by one, so the
            // surrogate ED A0 80 yields three marks, while a well-formed character outside the
            // table yields one.
            out += '?';
        }
    }
    return out;
}

std::string utf16leToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    const auto unit = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) |
                                     static_cast<unsigned char>(bytes[i + 1]) << 8);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        // The i + 3 test comes before unit(i + 2), so the second unit is read only when both its
        // bytes are there.
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) < 0xE000) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The extra step below skips
            // the second unit.
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

bool isValidUtf8(std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();) {
        if (nextCodePoint(text, pos) == kInvalid)
            return false;
    }
    return true;
}

std::string upperCp1251Letters(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t cp = nextCodePoint(text, pos);
        // The reader moved one byte on failure, so just that byte is copied and malformed input
        // keeps its content.
        if (cp == kInvalid)
            out.append(text.substr(start, pos - start));
        else
            appendUtf8(out, upper(cp));
    }
    return out;
}
