#pragma once

#include <QString>

#include <string>
#include <string_view>

// The one conversion between the program's CP932 byte strings and Unicode.
// Data stays in bytes; only widgets and messages see Unicode.

// Bytes that are not valid CP932 come out as U+FFFD, one per bad byte.
QString decodeCp932(std::string_view bytes);

// Throws EEncodeError naming every character CP932 cannot hold; nothing is
// dropped or replaced. The Unicode look-alikes of CP932 characters (WAVE DASH,
// MINUS SIGN, DOUBLE VERTICAL LINE, CENT, POUND, NOT, EM DASH) map to them.
// decodesBack, when given, says whether decodeCp932 of the result gives text again,
// so that a caller holding both need not decode what it just encoded.
std::string encodeCp932(const QString& text, bool* decodesBack = nullptr);

// The characters of text that CP932 cannot hold, each once, in order of first use.
QString unencodableCp932(const QString& text);
