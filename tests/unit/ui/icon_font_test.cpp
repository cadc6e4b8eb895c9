// The icon font's new name: the compiled-in Material Icons renamed so that no installed copy
// of the same font is drawn instead (Debian installs a WOFF2 copy that is rebuilt at every
// start), with checksums a strict font loader accepts.

#include "ui/icon_font.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>

namespace {

QByteArray iconFont()
{
    QFile file(QStringLiteral(YARLO_ICON_FONT_FILE));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Table {
    quint32 checksum = 0;
    quint32 offset = 0;
    quint32 length = 0;
};

Table table(const QByteArray &font, const char *tag)
{
    const quint16 count = qFromBigEndian<quint16>(font.constData() + 4);
    for (quint16 i = 0; i < count; ++i) {
        const char *record = font.constData() + 12 + i * 16;
        if (QByteArray(record, 4) == tag) {
            return { qFromBigEndian<quint32>(record + 4), qFromBigEndian<quint32>(record + 8),
                qFromBigEndian<quint32>(record + 12) };
        }
    }
    return {};
}

quint32 sum(const QByteArray &bytes)
{
    QByteArray padded = bytes;
    padded.append(QByteArray((4 - padded.size() % 4) % 4, '\0'));
    quint32 total = 0;
    for (qsizetype i = 0; i < padded.size(); i += 4)
        total += qFromBigEndian<quint32>(padded.constData() + i);
    return total;
}

QByteArray utf16(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        out.append(char(c.unicode() >> 8));
        out.append(char(c.unicode() & 0xFF));
    }
    return out;
}

TEST(IconFont, RenamedFamilyWithChecksumsRight)
{
    const QByteArray original = iconFont();
    ASSERT_FALSE(original.isEmpty()) << YARLO_ICON_FONT_FILE;
    const QByteArray renamed = ui::renamedIconFont(original);
    ASSERT_EQ(renamed.size(), original.size());

    const Table name = table(renamed, "name");
    const QByteArray names = renamed.mid(name.offset, name.length);
    EXPECT_FALSE(names.contains(utf16(QStringLiteral("Material"))));
    EXPECT_TRUE(names.contains(utf16(QStringLiteral("Kestrova Icons"))));
    EXPECT_TRUE(names.contains(utf16(QStringLiteral("KestrovaIcons-Regular"))));
    EXPECT_EQ(name.checksum, sum(names));

    // Only the names and the checksums change: every glyph and every other table stay.
    const Table head = table(renamed, "head");
    for (qsizetype i = 0; i < renamed.size(); ++i) {
        const bool inNames
            = i >= qsizetype(name.offset) && i < qsizetype(name.offset + name.length);
        const bool inAdjustment
            = i >= qsizetype(head.offset + 8) && i < qsizetype(head.offset + 12);
        const bool inDirectory = i < 12 + 16 * qFromBigEndian<quint16>(renamed.constData() + 4);
        if (!inNames && !inAdjustment && !inDirectory && renamed.at(i) != original.at(i))
            FAIL() << "byte " << i << " changed";
    }
    // The head table's own checksum counts its file adjustment as 0.
    QByteArray headTable = renamed.mid(head.offset, head.length);
    headTable.replace(8, 4, QByteArray(4, '\0'));
    EXPECT_EQ(head.checksum, sum(headTable));
    EXPECT_EQ(sum(renamed), 0xB1B0AFBAu) << "whole file";
}

TEST(IconFont, AnythingElseIsNotRenamed)
{
    const QByteArray original = iconFont();
    ASSERT_FALSE(original.isEmpty());
    QByteArray noName = original;
    const int at = int(noName.indexOf("name"));
    ASSERT_GT(at, 0);
    noName.replace(at, 4, "nome");
    for (const QByteArray &input :
        { QByteArray(), QByteArray("not a font at all"), original.left(100), noName })
        EXPECT_TRUE(ui::renamedIconFont(input).isEmpty()) << input.size();
}

} // namespace
