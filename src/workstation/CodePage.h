#pragma once

#include <string>
#include <string_view>

// Conversion between UTF-8, the program's inner text, and Windows-1251, the
// code page of the host ini file and of the registrar driver's texts.

// Decodes Windows-1251 bytes to UTF-8.
std::string cp1251ToUtf8(std::string_view bytes);

// Encodes UTF-8 text to Windows-1251; a character the code page lacks, or a
// malformed sequence, becomes '?'.
std::string utf8ToCp1251(std::string_view text);

// Decodes UTF-16LE bytes (after their byte-order mark) to UTF-8; an unpaired
// surrogate becomes U+FFFD, an odd last byte is dropped.
std::string utf16leToUtf8(std::string_view bytes);

// Whether `text` is well-formed UTF-8: no stray or missing continuation byte,
// no overlong form, no surrogate, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

// Upper-cases UTF-8 text the way the Russian Windows code page does: Latin and
// Cyrillic letters (Ё, Ђ and the other letters of Windows-1251 included).
std::string upperCp1251Letters(std::string_view text);
