#include "ui/network_image_provider.h"

#include "ui/image_cache.h"

#include "core/errors.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>
#include <QQuickTextureFactory>

namespace {

// Lives on the UI thread for one fetch, then goes.
class Fetcher : public QObject {
    Q_OBJECT

public:
    explicit Fetcher(QString address) : m_address(std::move(address)) { }

    Q_INVOKABLE void start() { run(); }

signals:
    void done(QByteArray bytes, QString error);

private:
    QCoro::Task<> run()
    {
        // The coroutine can outlast this object, so after the wait no member may be touched until
        // the guard has been checked.
        QPointer guard(this);
        QByteArray bytes;
        QString error;
        try {
            bytes = co_await ImageCache::instance().fetch(m_address);
        } catch (const std::exception &e) {
            error = cleanError(e);
        } catch (...) {
            error = QStringLiteral("图片加载失败");
        }
        if (!guard)
            co_return;
        emit done(bytes, error);
        deleteLater();
    }

    QString m_address;
};

class Response : public QQuickImageResponse {
    Q_OBJECT

public:
    Response(const QString &address, const QSize &requestedSize, bool exact)
        : m_requestedSize(requestedSize), m_exact(exact)
    {
        auto *fetcher = new Fetcher(address);
        // Queued into this response's (image) thread; a response cancelled and deleted before
        // the bytes arrive simply loses the connection.
        connect(fetcher, &Fetcher::done, this, &Response::decode, Qt::QueuedConnection);
        fetcher->moveToThread(QCoreApplication::instance()->thread());
        // Queued after the move, so start() runs in the UI thread's event loop and not here; the
        // call by name is why start() is invokable.
        QMetaObject::invokeMethod(fetcher, "start", Qt::QueuedConnection);
    }

    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }

    QString errorString() const override { return m_error; }

private:
    void decode(QByteArray bytes, QString error)
    {
        if (error.isEmpty()) {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            reader.setAutoTransform(true);
            const QSize size = reader.size();
            QSize scaled;
            if (size.isValid() && !size.isEmpty()) {
                const qreal byWidth = m_requestedSize.width() > 0
                    ? qreal(m_requestedSize.width()) / size.width()
                    : 0;
                const qreal byHeight = m_requestedSize.height() > 0
                    ? qreal(m_requestedSize.height()) / size.height()
                    : 0;
                // The larger factor makes the picture cover the box: 400x600 asked for at 200x200
                // gives 0.5 and 0.33, so 0.5 and a result of 200x300. A side that was not
                // requested counts as 0 and leaves the choice to the other; with neither
                // requested, the picture keeps its own size.
                const qreal factor = std::max(byWidth, byHeight);
                // Covering the requested box; never enlarged (the view scales up if it must),
                // unless the view asked for its exact size.
                if (factor > 0 && (factor < 1.0 || (m_exact && factor > 1.0)))
                    scaled = (QSizeF(size) * factor).toSize().expandedTo({ 1, 1 });
                // Not a pixel short of the box, whatever the rounding.
                if (scaled.isValid() && m_exact)
                    scaled = scaled.expandedTo(m_requestedSize);
                if (scaled.isValid() && factor < 1.0)
                    reader.setScaledSize(scaled);
            }
            m_image = reader.read();
            // Does the enlarging for exact requests, which the reader was not asked to do, and
            // corrects a reader that returned another size.
            if (!m_image.isNull() && scaled.isValid() && m_image.size() != scaled)
                m_image = m_image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (m_image.isNull())
                error = reader.errorString();
        }
        // Emitted on failure too, since the engine waits for it; image and error must be set
        // beforehand.
        m_error = error;
        emit finished();
    }

    QSize m_requestedSize;
    bool m_exact;
    QImage m_image;
    QString m_error;
};

} // namespace

const QString NetworkImageProvider::kExactPrefix = QStringLiteral("exact/");

QQuickImageResponse *NetworkImageProvider::requestImageResponse(
    const QString &id, const QSize &requestedSize)
{
    const bool exact = id.startsWith(kExactPrefix);
    // An encoded address has no bare slash, so one that itself begins with "exact/" arrives as
    // "exact%2F" and is not mistaken for the prefix.
    return new Response(QUrl::fromPercentEncoding(id.mid(exact ? kExactPrefix.size() : 0).toUtf8()),
        requestedSize, exact);
}

QString NetworkImageProvider::sourceFor(const QString &address, bool exact)
{
    if (address.trimmed().isEmpty())
        return QString();
    return QStringLiteral("image://net/") + (exact ? kExactPrefix : QString())
        + QString::fromLatin1(QUrl::toPercentEncoding(address.trimmed()));
}

#include "network_image_provider.moc"
