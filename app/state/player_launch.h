#pragma once

// What a player process is handed by the main window that starts it: the command line
// ("--player", then "--title", "--url" and "--payload" with URL-safe Base64 values) and the
// payload file it names, which holds the title's record. The main window writes both; the
// player reads them once at start and then removes the file.

#include "core/json.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

struct PlayerArgs {
    Q_GADGET
    QML_VALUE_TYPE(playerArgs)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString url MEMBER url)

public:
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

namespace payload {

// Payload files larger than this are not ours (a title's record is a few kilobytes).
inline constexpr qint64 kMaxBytes = 16ll * 1024 * 1024;

// Where payload files go: the user's runtime directory ($XDG_RUNTIME_DIR when it is set and an
// existing directory this user owns and may write), else the system's temporary directory.
QString directory();

// The file name for a time in microseconds: "orvane_player_<micros>.json".
QString fileName(qint64 micros);

// Writes `payload` as JSON into a new file of directory(), created exclusively and readable by
// this user only, written whole and flushed. Two writes in the same microsecond take the next
// numbers. Returns the path; throws AppError with a readable text when nothing can be written.
QString write(const Json &payload);
QString write(const Json &payload, const QString &dir, qint64 micros);

// The object a payload file holds; an empty object for anything else (a missing, unreadable,
// oversized or non-regular file, text that is not UTF-8 JSON, JSON that is not an object).
Json read(const QString &path);

// Removes `path` only when it is a payload file: named "orvane_player_<digits>.json", directly
// in directory() or the temporary directory, a regular file (not a link) of this user. Nothing
// else is ever removed, whatever "--payload" names. Returns whether the file went.
bool remove(const QString &path);

} // namespace payload
