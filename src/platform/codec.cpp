#include "platform/codec.h"

#include "platform/errors.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iconv.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// One descriptor per direction and thread; iconv_open is too slow for every cell paint.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    iconv_t get() {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw Exception(u"文字コード CP932 を扱えません (iconv)"_s);
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        return m_cd;
    }

private:
    iconv_t m_cd;
};

bool isAscii(std::string_view bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Unicode characters that look like CP932 characters and are typed for them.
char32_t lookAlike(char32_t c) {
    switch (c) {
    case 0x301C:
        return 0xFF5E; // WAVE DASH -> FULLWIDTH TILDE
    case 0x2212:
        return 0xFF0D; // MINUS SIGN -> FULLWIDTH HYPHEN-MINUS
    case 0x2016:
        return 0x2225; // DOUBLE VERTICAL LINE -> PARALLEL TO
    case 0x00A2:
        return 0xFFE0; // CENT SIGN
    case 0x00A3:
        return 0xFFE1; // POUND SIGN
    case 0x00AC:
        return 0xFFE2; // NOT SIGN
    case 0x2014:
        return 0x2015; // EM DASH -> HORIZONTAL BAR
    default:
        return c;
    }
}

// Encodes code points; returns the ones that could not be encoded. ASCII is copied as it is;
// each run of other characters goes to iconv in one call, as a call per character costs
// hundreds of instructions.
std::vector<char32_t> encode(const QList<uint>& codePoints, std::string* out) {
    static thread_local Converter toCp932("CP932", "UTF-32LE");
    iconv_t cd = toCp932.get();
    std::vector<char32_t> failed;
    std::string scratch; // the output when only the failures are wanted
    std::string& dst = out ? *out : scratch;
    std::string run;             // UTF-32LE of the characters since the last ASCII one
    std::vector<char32_t> typed; // the same characters as they were typed
    auto flush = [&] {
        char* in = run.data();
        size_t inLeft = run.size();
        while (inLeft > 0) {
            const size_t used = dst.size();
            dst.resize(used + inLeft / 2 + 8); // CP932 takes at most two bytes a character
            char* outPtr = dst.data() + used;
            size_t outLeft = dst.size() - used;
            const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
            const int err = errno;
            dst.resize(dst.size() - outLeft);
            if (rc == static_cast<size_t>(-1) && err != E2BIG) {
                const char32_t c = typed[static_cast<size_t>(in - run.data()) / 4];
                if (std::find(failed.begin(), failed.end(), c) == failed.end())
                    failed.push_back(c);
                in += 4;
                inLeft -= 4;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        run.clear();
        typed.clear();
    };
    for (uint cp : codePoints) {
        const char32_t c = lookAlike(static_cast<char32_t>(cp));
        if (c < 0x80) {
            if (!run.empty())
                flush();
            dst.push_back(static_cast<char>(c));
            continue;
        }
        const char le[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                            static_cast<char>((c >> 16) & 0xFF),
                            static_cast<char>((c >> 24) & 0xFF)};
        run.append(le, sizeof le);
        typed.push_back(static_cast<char32_t>(cp));
    }
    if (!run.empty())
        flush();
    return failed;
}

// The CP932 bytes of each BMP character, looked up in iconv once and kept: a month of
// megabytes costs a table lookup a character instead of iconv's hundreds of instructions.
// CP932 has no shift states, so a character converted alone gives the bytes it gives in a
// run. A character CP932 cannot hold, or one outside the BMP, leaves the text to encode() so
// that the error names it the same way.
class Cp932Table {
public:
    // An entry: the bytes in the low 16 bits (the lead byte high), these flags above them.
    static constexpr std::uint32_t kKnown = 1u << 31;
    static constexpr std::uint32_t kUnmappable = 1u << 30;
    static constexpr std::uint32_t kTwoBytes = 1u << 29;
    static constexpr std::uint32_t kDecodesBack = 1u << 28; // the bytes decode to the character

    static Cp932Table& instance() {
        static Cp932Table table;
        return table;
    }

    std::uint32_t entry(char16_t c) {
        if (!m_entries)
            return lookUp(c);
        // Threads may look up the same character at once; they store the same value.
        std::atomic_ref<std::uint32_t> slot(m_entries[c]);
        std::uint32_t e = slot.load(std::memory_order_relaxed);
        if (!(e & kKnown)) {
            e = lookUp(c);
            slot.store(e, std::memory_order_relaxed);
        }
        return e;
    }

    Cp932Table(const Cp932Table&) = delete;
    Cp932Table& operator=(const Cp932Table&) = delete;

private:
    // calloc: the pages of characters never used are never touched, so cost no memory.
    Cp932Table()
        : m_entries(static_cast<std::uint32_t*>(std::calloc(0x10000, sizeof(std::uint32_t)))) {}
    ~Cp932Table() { std::free(m_entries); }

    static std::uint32_t lookUp(char16_t c) {
        std::string bytes;
        if (!encode(QList<uint>{c}, &bytes).empty() || bytes.empty() || bytes.size() > 2)
            return kKnown | kUnmappable;
        std::uint32_t e = kKnown | static_cast<unsigned char>(bytes.back());
        if (bytes.size() == 2)
            e |=
                kTwoBytes | (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[0])) << 8);
        const QString back = decodeCp932(bytes);
        if (back.size() == 1 && back.at(0).unicode() == c)
            e |= kDecodesBack;
        return e;
    }

    std::uint32_t* m_entries;
};

// Through the table: false when the text needs encode() (see Cp932Table).
bool encodeByTable(QStringView text, std::string& out, bool& decodesBack) {
    Cp932Table* table = nullptr; // not made for a text of ASCII alone
    out.resize(static_cast<std::size_t>(text.size()) * 2);
    char* dst = out.data();
    bool back = true;
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c < 0x80) {
            *dst++ = static_cast<char>(c);
            continue;
        }
        if (QChar::isSurrogate(c))
            return false;
        if (!table)
            table = &Cp932Table::instance();
        const std::uint32_t e = table->entry(c);
        if (e & Cp932Table::kUnmappable)
            return false;
        if (e & Cp932Table::kTwoBytes)
            *dst++ = static_cast<char>((e >> 8) & 0xFF);
        *dst++ = static_cast<char>(e & 0xFF);
        back = back && (e & Cp932Table::kDecodesBack);
    }
    out.resize(static_cast<std::size_t>(dst - out.data()));
    decodesBack = back;
    return true;
}

// One character as text. QString::fromUcs4 would drop a U+FEFF as a byte order mark.
QString charText(char32_t c) {
    return QChar::fromUcs4(c).operator QStringView().toString();
}

QString describe(const std::vector<char32_t>& chars) {
    QStringList parts;
    for (char32_t c : chars) {
        QString code = QString::number(static_cast<uint>(c), 16).toUpper().rightJustified(4, u'0');
        parts << u"「%1」(U+%2)"_s.arg(charText(c), code);
    }
    return parts.join(u"、"_s);
}

} // namespace

QString decodeCp932(std::string_view bytes) {
    if (isAscii(bytes))
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    static thread_local Converter fromCp932("UTF-16LE", "CP932");
    iconv_t cd = fromCp932.get();

    // Straight into the result, which has room for all of it: every byte gives at most one
    // UTF-16 unit. A small output buffer would make glibc convert each stretch of input again
    // for every refill, hundreds of instructions a byte on a month of megabytes.
    QString result(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    qsizetype written = 0;
    while (inLeft > 0) {
        if (written == result.size()) // only if a byte ever gave two units
            result.resize(result.size() + static_cast<qsizetype>(inLeft) + 1);
        char* out = reinterpret_cast<char*>(result.data() + written);
        const size_t room = static_cast<size_t>(result.size() - written) * sizeof(char16_t);
        size_t outLeft = room;
        size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        int err = errno;
        written += static_cast<qsizetype>((room - outLeft) / sizeof(char16_t));
        if (rc == static_cast<size_t>(-1) && err != E2BIG) {
            // An invalid or cut-off sequence: show one replacement per bad byte.
            if (written == result.size())
                result.resize(result.size() + 1);
            result[written++] = QChar(QChar::ReplacementCharacter);
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    result.truncate(written);
    // Two-byte characters leave up to half the room unused: a month of megabytes would keep it.
    if (result.capacity() - written > 1024)
        result.squeeze();
    return result;
}

std::string encodeCp932(const QString& text, bool* decodesBack) {
    std::string out;
    bool back = false;
    if (encodeByTable(text, out, back)) {
        if (decodesBack)
            *decodesBack = back;
        return out;
    }
    out.clear();
    out.reserve(static_cast<size_t>(text.size()) * 2);
    auto failed = encode(text.toUcs4(), &out);
    if (!failed.empty()) {
        throw EEncodeError(u"次の文字は Shift_JIS で保存できません: %1"_s.arg(describe(failed)));
    }
    if (decodesBack)
        *decodesBack = decodeCp932(out) == text;
    return out;
}

QString unencodableCp932(const QString& text) {
    auto failed = encode(text.toUcs4(), nullptr);
    QString result;
    for (char32_t c : failed)
        result += charText(c);
    return result;
}
