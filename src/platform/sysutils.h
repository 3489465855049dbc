#pragma once

#include <string>
#include <string_view>

// Leading blanks, then a signed decimal, or a hexadecimal number after "$",
// "x" or "0x"; nothing may follow and the value must fit in 32 bits.
// Throws EConvertError "'%s' は数値ではありません".
int StrToInt(std::string_view text);

std::string IntToStr(int value);

// Removes the bytes 0x00..0x20 at both ends.
std::string Trim(std::string_view text);
// The same part of text, not copied.
std::string_view TrimView(std::string_view text);
