/*
 * Converts between text and Windows-1252 bytes. Encoding uses a reverse table built once by
 * decoding each of the 256 byte values. Decoding hands the bytes straight to Qt's decoder.
 */
#include "AnsiCodePage.h"

#include <QHash>
#include <QStringDecoder>

namespace {
const char* const kAnsiCodePage = "windows-1252";

// Qt's encoder writes 0x1A for a missing character; the byte table gives "?" instead.
const QHash<char16_t, char>& ansiBytes()
{
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> bytes;
        QStringDecoder decoder(kAnsiCodePage);
        for (int b = 0; b < 256; ++b) {
            const QString c = decoder.decode(QByteArray(1, char(b)));
            // A byte that decodes to an error or to more than one unit stays out of the table, so
            // no character maps back to it.
            if (c.size() == 1 && !decoder.hasError())
                bytes.insert(c[0].unicode(), char(b));
        }
        return bytes;
    }();
    return table;
}
}  // namespace

QByteArray texto_a_ansi(const QString& texto)
{
    QByteArray out;
    agrego_ansi(out, texto);
    return out;
}

void agrego_ansi(QByteArray& destino, QStringView texto)
{
    const qsizetype inicio = destino.size();
    // One byte per UTF-16 unit is the most the text can need. The final truncate drops what a
    // surrogate pair left unused.
    destino.resize(inicio + texto.size());
    char* out = destino.data() + inicio;
    const char16_t* c = texto.utf16();
    const char16_t* const fin = c + texto.size();
    // ASCII is the same in both, and it is nearly all a record holds.
    while (c != fin && *c < 0x80)
        *out++ = char(*c++);
    if (c != fin) {
        const QHash<char16_t, char>& bytes = ansiBytes();
        for (; c != fin; ++c) {
            // A pair is stepped over to its low half. That half is a surrogate, so the whole pair
            // becomes a single "?".
            if (QChar::isHighSurrogate(*c) && c + 1 != fin && QChar::isLowSurrogate(c[1]))
                ++c;
            const auto found = bytes.constFind(*c);
            *out++ = found == bytes.constEnd() || QChar::isSurrogate(*c) ? '?' : *found;
        }
    }
    destino.truncate(out - destino.constData());
}

QString ansi_a_texto(const QByteArray& bytes)
{
    QStringDecoder decoder(kAnsiCodePage);
    return decoder.decode(bytes);
}
