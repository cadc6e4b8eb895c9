#pragma once

// The command line of a player process: "--player", then "--title", "--url" and "--payload"
// with URL-safe Base64 values (written by the player launch of the main window).

#include "core/json.h"

#include <QString>
#include <QStringList>

#include <optional>

struct PlayerArgs {
    QString title;
    QString url;
    Json payload = Json::object();

    static std::optional<PlayerArgs> tryParse(const QStringList &arguments);

    // The value following `option`, Base64/UTF-8 decoded when it decodes, else as given.
    static QString optionValue(const QStringList &arguments, const QString &option);

    // The argument list that tryParse reads back (used by the player launch).
    static QStringList build(const QString &title, const QString &url, const QString &payloadPath);
};

inline const QString kDefaultPlayerTitle = QStringLiteral("Kestrova播放器");
