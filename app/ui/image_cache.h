#pragma once

// The main window's one image cache: the encoded bytes of every picture the screens show, by
// address, fetched once through the process's HTTP client. Posters, slides, logos and GIFs all
// come through here (NetworkImage via the "net" image provider, ImmGifImage directly), so a
// picture seen on the home page is not fetched again on another page. UI thread only.

#include "core/completion.h"

#include <QByteArray>
#include <QCache>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <map>

class ImageCache {
public:
    static ImageCache &instance();

    explicit ImageCache(qint64 capacityBytes = 64ll * 1024 * 1024);

    // The picture's bytes; fails with the transport's error. Concurrent fetches of one address
    // share one request; failures are not remembered, so the next fetch tries again.
    QCoro::Task<QByteArray> fetch(QString address);

    // The address a picture is fetched from: relative paths are taken against the backend.
    static QUrl resolve(const QString &address);

    bool contains(const QString &address) const;
    int requestsSent() const { return m_requestsSent; }
    void clear();

private:
    using Download = core::Completion<QByteArray>;

    QCoro::Task<> load(QString address, Download download);

    QCache<QString, QByteArray> m_bytes;
    std::map<QString, Download> m_inFlight;
    int m_requestsSent = 0;
};
