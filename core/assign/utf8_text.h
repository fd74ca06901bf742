// UTF-8 text rules the windows' text fields follow, for values read from files and grid cells.
#pragma once

#include <string>
#include <string_view>

// Without leading and trailing white space: ASCII tab, line feed, vertical tab, form feed, carriage
// return and space, and the Unicode separators (U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000).
std::string_view TrimUnicodeSpace(std::string_view text);

// The text with every byte that does not begin a well-formed UTF-8 sequence (overlong forms,
// surrogates and values above U+10FFFF included) replaced by U+FFFD, one per byte, as a text
// field shows it.
std::string ValidUtf8(std::string_view text);
