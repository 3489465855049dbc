// The CP932 codec. The input is decoded as CP932 and also taken as UTF-16 text
// to encode. Valid text survives decode, encode, decode unchanged; text CP932
// cannot hold is refused, naming the characters, never dropped.
#include "fuzz.h"

#include "platform/codec.h"
#include "platform/errors.h"

#include <QList>
#include <QString>

namespace {

void checkDecoded(std::string_view bytes) {
    const QString text = decodeCp932(bytes);
    // Every CP932 character is one UTF-16 unit; a bad byte is one U+FFFD.
    FUZZ_CHECK(text.size() <= static_cast<qsizetype>(bytes.size()));
    if (text.contains(QChar(QChar::ReplacementCharacter))) {
        FUZZ_CHECK(unencodableCp932(text) == QString(QChar(QChar::ReplacementCharacter)));
        return;
    }
    const std::string encoded = encodeCp932(text);
    FUZZ_CHECK(decodeCp932(encoded) == text);
    // Duplicate codes of one character may differ from the input; the result is stable.
    FUZZ_CHECK(encodeCp932(decodeCp932(encoded)) == encoded);
    if (encoded.size() == bytes.size())
        FUZZ_CHECK(decodeCp932(bytes) == decodeCp932(encoded));
}

void checkEncoded(const QString& text) {
    const QString refused = unencodableCp932(text);
    std::string encoded;
    try {
        encoded = encodeCp932(text);
    } catch (const EEncodeError& e) {
        FUZZ_CHECK(!refused.isEmpty());
        for (uint c : refused.toUcs4())
            FUZZ_CHECK(e.message().contains(QChar::fromUcs4(c)));
        return;
    }
    FUZZ_CHECK(refused.isEmpty());
    const QString decoded = decodeCp932(encoded);
    FUZZ_CHECK(decoded.toUcs4().size() == text.toUcs4().size());
    FUZZ_CHECK(encodeCp932(decoded) == encoded);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkDecoded(fuzzBytes(data, size));
    checkEncoded(QString(reinterpret_cast<const QChar*>(data), static_cast<qsizetype>(size / 2)));
    return 0;
}
