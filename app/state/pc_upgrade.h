#pragma once

// The upgrade notice of "/api/v1/app/upgrade" and the version comparison that decides whether
// it is offered.

#include "core/json.h"

#include <QMetaType>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

// Compares the digit runs of two version texts as numbers ("1.10" > "1.9", "v2" == "2.0.0",
// "1.0.0-beta2" > "1.0.0"); -1, 0 or 1.
int compareUpgradeVersions(const QString &a, const QString &b);

class PcUpgrade {
    Q_GADGET
    QML_VALUE_TYPE(pcUpgrade)
    Q_PROPERTY(bool enabled READ enabled CONSTANT)
    Q_PROPERTY(QString url READ url CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString versionCode READ versionCode CONSTANT)
    Q_PROPERTY(QString content READ content CONSTANT)
    // What the dialog says of the version: `content`, or a default when there is none.
    Q_PROPERTY(QString notes READ notes CONSTANT)
    Q_PROPERTY(bool force READ force CONSTANT)

public:
    PcUpgrade() = default;
    explicit PcUpgrade(Json info) : m_info(std::move(info)) { }

    const Json &info() const { return m_info; }

    bool enabled() const;
    QString url() const;
    QString version() const;
    // A text, as the server sends it; it counts as a number only where it reads as one.
    QString versionCode() const;
    QString content() const;
    QString notes() const;
    bool force() const;

    // Offered when enabled with an address and either the code or the version text is higher
    // than the running one.
    Q_INVOKABLE bool isAvailable(const QString &currentVersion, qint64 currentCode) const;

private:
    Json m_info = Json::object();
};

Q_DECLARE_METATYPE(PcUpgrade)
