#pragma once

// The states of the skip and sleep panels: each keeps its own copy of the values while open
// (the panel does not follow later changes of the player's fields), as the panel's inputs
// change them.

#include <QObject>
#include <QString>
#include <QTimer>

class AdvSkipPanelState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int intro READ intro WRITE setIntro NOTIFY changed)
    Q_PROPERTY(int outro READ outro WRITE setOutro NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    // What the two text inputs hold.
    Q_PROPERTY(QString introText READ introText WRITE setIntroText NOTIFY changed)
    Q_PROPERTY(QString outroText READ outroText WRITE setOutroText NOTIFY changed)

public:
    using QObject::QObject;

    // Set once, when the panel opens.
    Q_INVOKABLE void begin(int intro, int outro, bool enabled);

    int intro() const { return m_intro; }
    void setIntro(int seconds);
    int outro() const { return m_outro; }
    void setOutro(int seconds);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    QString introText() const { return m_introText; }
    void setIntroText(const QString &text);
    QString outroText() const { return m_outroText; }
    void setOutroText(const QString &text);

    // A slider moved: its value rounded to a multiple of 5, written into its input too.
    Q_INVOKABLE void slideIntro(double value);
    Q_INVOKABLE void slideOutro(double value);
    // Both inputs into the values: an integer clamped to 0..300, else the value it had; the
    // inputs then show the values.
    Q_INVOKABLE void commitText();

signals:
    void changed();

private:
    int m_intro = 0;
    int m_outro = 0;
    bool m_enabled = true;
    QString m_introText = QStringLiteral("0");
    QString m_outroText = QStringLiteral("0");
};

class AdvSleepPanelState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int minutes READ minutes NOTIFY changed)
    // Ticks once a second while a countdown runs, so the status line counts down.
    Q_PROPERTY(int tick READ tick NOTIFY changed)
    Q_PROPERTY(bool counting READ counting WRITE setCounting NOTIFY changed)

public:
    explicit AdvSleepPanelState(QObject *parent = nullptr);

    // Set once, when the panel opens.
    Q_INVOKABLE void begin(int minutes);
    int minutes() const { return m_minutes; }
    // The slider: rounded to a multiple of 5 within 5..120.
    Q_INVOKABLE void slide(double value);
    int tick() const { return m_tick; }
    bool counting() const { return m_timer.isActive(); }
    void setCounting(bool counting);

signals:
    void changed();

private:
    int m_minutes = 30;
    int m_tick = 0;
    QTimer m_timer;
};
