#pragma once

// pcTheme: the look both roles share. Screens read colours and the font from here (QML singleton
// "PcTheme") rather than spelling them.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QStringList>

class PcTheme : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark CONSTANT)
    Q_PROPERTY(QColor seed READ seed CONSTANT)
    Q_PROPERTY(QColor accent READ seed CONSTANT)
    Q_PROPERTY(QColor accentHover READ accentHover CONSTANT)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor surfaceHigh READ surfaceHigh CONSTANT)
    Q_PROPERTY(QColor outline READ outline CONSTANT)
    Q_PROPERTY(QColor onSurface READ onSurface CONSTANT)
    Q_PROPERTY(QColor onSurfaceMuted READ onSurfaceMuted CONSTANT)
    Q_PROPERTY(QColor onSurfaceFaint READ onSurfaceFaint CONSTANT)
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QColor errorContainer READ errorContainer CONSTANT)
    Q_PROPERTY(QColor scrim READ scrim CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QStringList fontFamilies READ fontFamilies CONSTANT)
    // Blurs, masks and glows need the OpenGL scene renderer; the software one draws the plain
    // forms of those screens.
    Q_PROPERTY(bool shaderEffects READ shaderEffects CONSTANT)

public:
    using QObject::QObject;

    static PcTheme &instance();

    bool dark() const { return true; }
    QColor seed() const { return QColor::fromRgba(0xFFF04A36); }
    QColor accentHover() const { return QColor::fromRgba(0xFFFF6A55); }
    QColor background() const { return QColor::fromRgba(0xFF070708); }
    QColor surface() const { return QColor::fromRgba(0xFF131316); }
    QColor surfaceHigh() const { return QColor::fromRgba(0xFF1E1E23); }
    QColor outline() const { return QColor::fromRgba(0x26FFFFFF); }
    QColor onSurface() const { return QColor::fromRgba(0xFFF4F1EF); }
    QColor onSurfaceMuted() const { return QColor::fromRgba(0xB3F4F1EF); }
    QColor onSurfaceFaint() const { return QColor::fromRgba(0x73F4F1EF); }
    QColor onAccent() const { return QColor::fromRgba(0xFFFFFFFF); }
    QColor error() const { return QColor::fromRgba(0xFFFF8A7A); }
    QColor errorContainer() const { return QColor::fromRgba(0xF27A1712); }
    QColor scrim() const { return QColor::fromRgba(0xB3000000); }

    QString fontFamily() const { return QStringLiteral("Microsoft YaHei"); }
    // The Windows face first; where it is missing, the CJK faces fontconfig knows.
    QStringList fontFamilies() const;
    QFont font() const;
    bool shaderEffects() const;
};
