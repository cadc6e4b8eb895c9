#pragma once

// One catalogue title: the backend's JSON object kept whole and unchanged (favorites, history and
// the player payload store it as it came), with accessors that read it through fixed key
// fallbacks. A cheap value: copies share the one immutable object.

#include "core/json.h"

#include <QMetaType>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>

class Vod {
    Q_GADGET
    QML_VALUE_TYPE(vod)
    Q_PROPERTY(qint64 id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString remarks READ remarks CONSTANT)
    Q_PROPERTY(QString sub READ sub CONSTANT)
    Q_PROPERTY(QString content READ content CONSTANT)
    Q_PROPERTY(QString score READ score CONSTANT)
    Q_PROPERTY(QString year READ year CONSTANT)
    Q_PROPERTY(QString typeName READ typeName CONSTANT)
    Q_PROPERTY(QString cover READ cover CONSTANT)
    Q_PROPERTY(QString slide READ slide CONSTANT)
    Q_PROPERTY(QString heroGifUrl READ heroGifUrl CONSTANT)
    Q_PROPERTY(QString heroVideoUrl READ heroVideoUrl CONSTANT)
    Q_PROPERTY(QString playUrl READ playUrl CONSTANT)

public:
    // An empty record (every accessor gives its default).
    Vod();
    explicit Vod(Json map);
    explicit Vod(std::shared_ptr<const Json> map);

    const Json &map() const { return *m_map; }
    const std::shared_ptr<const Json> &sharedMap() const { return m_map; }

    qint64 id() const;
    QString name() const;
    QString remarks() const;
    QString sub() const;
    QString content() const;
    QString score() const;
    QString year() const;
    QString typeName() const;
    QString cover() const;
    QString slide() const;
    QString heroGifUrl() const;
    QString heroVideoUrl() const;
    QString playUrl() const;

    // The first candidate whose trimmed text form is neither empty nor "null"; else "".
    static QString first(const Json &a, const Json &b, const Json &c = Json());
    // A relative media path joined to the backend's base address; absolute addresses, empty
    // paths and every path while no address is known stay as they are.
    static QString absoluteMediaUrl(const QString &path);
    // The first "http"/"https" address found depth-first, the usual address keys of an object
    // before its other values, keys in their stored order; "" when there is none.
    static QString findUrl(const Json &value);

    // Records are the same title when their ids are.
    friend bool operator==(const Vod &a, const Vod &b) { return a.id() == b.id(); }

private:
    std::shared_ptr<const Json> m_map;
};

Q_DECLARE_METATYPE(Vod)
