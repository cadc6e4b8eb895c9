#pragma once

// The danmaku settings panel's own state: its copy of the four settings, which its sliders move
// in steps (and which it sends to the player to preview while a slider moves, and to store when
// one is let go), and its own text input. It takes the player's values again whenever they
// change, normalised.

#include "danmaku/danmaku_settings.h"

#include <QObject>
#include <QString>

// The four sliders: range, number of steps and the value as the panel shows it.
enum class DanmakuSlider { Opacity, FontSize, Speed, DisplayArea };

struct DanmakuSliderRange {
    double from;
    double to;
    int steps;
    double stepSize() const { return (to - from) / steps; }
};

DanmakuSliderRange danmakuSliderRange(DanmakuSlider slider);
// The value moved onto the nearest step of the slider's range.
double snapDanmakuSlider(DanmakuSlider slider, double value);
// "80%", "25 px", "1.5x", "50%".
QString danmakuSliderValueText(DanmakuSlider slider, double value);

class AdvDanmakuPanelState : public QObject {
    Q_OBJECT
    Q_PROPERTY(double opacity READ opacity NOTIFY changed)
    Q_PROPERTY(double fontSize READ fontSize NOTIFY changed)
    Q_PROPERTY(double speed READ speed NOTIFY changed)
    Q_PROPERTY(double displayArea READ displayArea NOTIFY changed)
    Q_PROPERTY(QString opacityText READ opacityText NOTIFY changed)
    Q_PROPERTY(QString fontSizeText READ fontSizeText NOTIFY changed)
    Q_PROPERTY(QString speedText READ speedText NOTIFY changed)
    Q_PROPERTY(QString displayAreaText READ displayAreaText NOTIFY changed)
    Q_PROPERTY(QString input READ input WRITE setInput NOTIFY changed)

public:
    enum Slider { Opacity, FontSize, Speed, DisplayArea };
    Q_ENUM(Slider)

    using QObject::QObject;

    const AdvDanmakuSettings &settings() const { return m_settings; }
    double opacity() const { return m_settings.opacity; }
    double fontSize() const { return m_settings.fontSize; }
    double speed() const { return m_settings.speed; }
    double displayArea() const { return m_settings.displayArea; }
    QString opacityText() const;
    QString fontSizeText() const;
    QString speedText() const;
    QString displayAreaText() const;
    QString input() const { return m_input; }
    void setInput(const QString &text);

    // The player's settings, as the panel is built or rebuilt with them.
    Q_INVOKABLE void receive(double opacity, double fontSize, double speed, double displayArea);
    void receive(const AdvDanmakuSettings &settings);
    // A slider moved to `value`: the setting on its step, the whole normalised.
    Q_INVOKABLE void slide(int slider, double value);
    // The slider's range for the view.
    Q_INVOKABLE double from(int slider) const;
    Q_INVOKABLE double to(int slider) const;
    Q_INVOKABLE double stepSize(int slider) const;
    // The input's text for sending; the input is empty afterwards.
    Q_INVOKABLE QString takeInput();

signals:
    void changed();

private:
    AdvDanmakuSettings m_settings;
    QString m_input;
};
