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
    const QHash<char16_t, char>& bytes = ansiBytes();
    QByteArray out;
    out.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c.isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate())
            ++i;
        const auto found = bytes.constFind(c.unicode());
        out += found == bytes.constEnd() || c.isSurrogate() ? '?' : *found;
    }
    return out;
}

QString ansi_a_texto(const QByteArray& bytes)
{
    QStringDecoder decoder(kAnsiCodePage);
    return decoder.decode(bytes);
}
