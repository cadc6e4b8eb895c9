/*
 * Supplies the shared theme object, its font with fallbacks, and whether shader effects can be
 * drawn.
 */
#include "startup/theme.h"

#include <QQuickWindow>

PcTheme &PcTheme::instance()
{
    // Allocated once and not deleted, so it stays valid during static destruction.
    static PcTheme *theme = new PcTheme();
    return *theme;
}

QStringList PcTheme::fontFamilies() const
{
    return { fontFamily(), QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("Noto Sans SC"), QStringLiteral("PingFang SC"),
        QStringLiteral("Source Han Sans SC"), QStringLiteral("WenQuanYi Micro Hei"),
        QStringLiteral("sans-serif") };
}

QFont PcTheme::font() const
{
    QFont f;
    f.setFamilies(fontFamilies());
    f.setPixelSize(14);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

bool PcTheme::shaderEffects() const
{
    // The property is CONSTANT, so the backend must be chosen before QML first reads it.
    return QQuickWindow::sceneGraphBackend() != QLatin1String("software");
}
