#include "ui/icon_font.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <QtEndian>

#include <cstring>

namespace ui {

namespace {

// Sum of a block as big-endian 32-bit words, the last one padded with zeros (TrueType's
// checksum).
quint32 fontChecksum(const char *data, qsizetype length)
{
    quint32 sum = 0;
    qsizetype i = 0;
    for (; i + 4 <= length; i += 4)
        sum += qFromBigEndian<quint32>(data + i);
    if (i < length) {
        char last[4] = {};
        std::memcpy(last, data + i, size_t(length - i));
        sum += qFromBigEndian<quint32>(last);
    }
    return sum;
}

// Replaces every UTF-16BE occurrence of `from` by `to` (same length) within [begin, end).
int replaceUtf16(char *begin, char *end, const QString &from, const QString &to)
{
    Q_ASSERT(from.size() == to.size());
    QByteArray needle(from.size() * 2, Qt::Uninitialized);
    QByteArray replacement(to.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < from.size(); ++i) {
        qToBigEndian<quint16>(from.at(i).unicode(), needle.data() + 2 * i);
        qToBigEndian<quint16>(to.at(i).unicode(), replacement.data() + 2 * i);
    }
    int count = 0;
    for (char *at = begin; at + needle.size() <= end;) {
        if (std::memcmp(at, needle.constData(), size_t(needle.size())) == 0) {
            std::memcpy(at, replacement.constData(), size_t(replacement.size()));
            at += needle.size();
            ++count;
        } else {
            ++at;
        }
    }
    return count;
}

} // namespace

QByteArray renamedIconFont(const QByteArray &font)
{
    if (font.size() < 12)
        return {};
    QByteArray out = font;
    char *data = out.data();
    const qsizetype size = out.size();
    const quint16 tables = qFromBigEndian<quint16>(data + 4);
    if (12 + qsizetype(tables) * 16 > size)
        return {};
    char *nameRecord = nullptr;
    char *headRecord = nullptr;
    for (quint16 i = 0; i < tables; ++i) {
        char *record = data + 12 + i * 16;
        const quint32 offset = qFromBigEndian<quint32>(record + 8);
        const quint32 length = qFromBigEndian<quint32>(record + 12);
        if (qsizetype(offset) + qsizetype(length) > size)
            return {};
        if (std::memcmp(record, "name", 4) == 0)
            nameRecord = record;
        else if (std::memcmp(record, "head", 4) == 0 && length >= 12)
            headRecord = record;
    }
    if (!nameRecord || !headRecord)
        return {};

    // The names are renamed in place with names of the same length, so no offset moves. The
    // font's names are Windows (UTF-16BE) ones only.
    char *names = data + qFromBigEndian<quint32>(nameRecord + 8);
    const quint32 namesLength = qFromBigEndian<quint32>(nameRecord + 12);
    const int families = replaceUtf16(names, names + namesLength, QStringLiteral("Material Icons"),
        QString::fromLatin1(kIconFontFamily));
    const int postScript = replaceUtf16(names, names + namesLength, QStringLiteral("MaterialIcons"),
        QStringLiteral("KestrovaIcons"));
    if (families == 0 || postScript == 0)
        return {};
    qToBigEndian<quint32>(fontChecksum(names, namesLength), nameRecord + 4);

    // The whole file sums to a fixed value through the head table's adjustment, counted as 0.
    char *head = data + qFromBigEndian<quint32>(headRecord + 8);
    qToBigEndian<quint32>(0, head + 8);
    qToBigEndian<quint32>(
        fontChecksum(head, qFromBigEndian<quint32>(headRecord + 12)), headRecord + 4);
    qToBigEndian<quint32>(0xB1B0AFBAu - fontChecksum(data, size), head + 8);
    return out;
}

QString registerIconFont()
{
    static const QString family = [] {
        QFile file(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        const QByteArray original = file.readAll();
        const QString ours = QString::fromLatin1(kIconFontFamily);
        const QByteArray renamed = renamedIconFont(original);
        if (!renamed.isEmpty()
            && QFontDatabase::applicationFontFamilies(
                QFontDatabase::addApplicationFontFromData(renamed))
                   .contains(ours))
            return ours;
        // A font file not as expected keeps its own name: the screens' family then stands for
        // it, so the icons are still drawn from the compiled-in copy (or an installed one).
        const QStringList families = QFontDatabase::applicationFontFamilies(
            QFontDatabase::addApplicationFontFromData(original));
        if (families.isEmpty())
            return QString();
        QFont::insertSubstitution(ours, families.front());
        return families.front();
    }();
    return family;
}

} // namespace ui
