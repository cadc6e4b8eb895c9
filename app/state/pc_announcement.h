#pragma once

// An announcement of the home data, shown once at start when it has something to say.

#include "core/json.h"

#include <QMetaType>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

class PcAnnouncement {
    Q_GADGET
    QML_VALUE_TYPE(pcAnnouncement)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString content READ content CONSTANT)
    Q_PROPERTY(bool isVisible READ isVisible CONSTANT)

public:
    PcAnnouncement() = default;
    // From the home data's "announcement" object: "title" and "content", trimmed.
    static PcAnnouncement fromJson(const Json &map);

    QString title() const { return m_title; }
    QString content() const { return m_content; }
    bool isVisible() const { return !m_title.isEmpty() || !m_content.isEmpty(); }

    bool operator==(const PcAnnouncement &) const = default;

private:
    QString m_title;
    QString m_content;
};

Q_DECLARE_METATYPE(PcAnnouncement)
