#include "ui/image_cache.h"

#include "backend/http.h"
#include "backend/vod.h"

#include <QNetworkRequest>

namespace {

constexpr qint64 kLargestKept = 12ll * 1024 * 1024;
constexpr int kMaxRedirects = 5;
// A picture (an animated one included) bigger than this is not a picture we can show.
constexpr qint64 kLargestPicture = 64ll * 1024 * 1024;

} // namespace

ImageCache &ImageCache::instance()
{
    static ImageCache *cache = new ImageCache();
    return *cache;
}

ImageCache::ImageCache(qint64 capacityBytes)
{
    // QCache counts cost in ints; kilobytes keep large budgets in range.
    m_bytes.setMaxCost(int(capacityBytes / 1024));
}

QUrl ImageCache::resolve(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.startsWith(QLatin1String("qrc:")) || trimmed.startsWith(QLatin1String("file:"))
        || trimmed.startsWith(QLatin1String("data:")))
        return QUrl(trimmed);
    return QUrl(Vod::absoluteMediaUrl(trimmed));
}

bool ImageCache::contains(const QString &address) const
{
    return m_bytes.contains(address);
}

void ImageCache::clear()
{
    m_bytes.clear();
}

QCoro::Task<QByteArray> ImageCache::fetch(QString address)
{
    // Copies on purpose: QCoro moves from an lvalue handed to co_return.
    if (const QByteArray *cached = m_bytes.object(address)) {
        QByteArray bytes = *cached;
        co_return bytes;
    }
    Download download;
    if (auto found = m_inFlight.find(address); found != m_inFlight.end()) {
        download = found->second;
    } else {
        m_inFlight.emplace(address, download);
        load(address, download);
    }
    QByteArray bytes = co_await download;
    co_return bytes;
}

QCoro::Task<> ImageCache::load(QString address, Download download)
{
    // The cache lives as long as the process, so no guard is needed after the wait.
    QByteArray bytes;
    std::exception_ptr error;
    try {
        const QUrl url = resolve(address);
        const QString scheme = url.scheme();
        if (!url.isValid() || scheme.isEmpty())
            throw HttpError(QStringLiteral("图片地址无效"));
        ++m_requestsSent;
        QNetworkRequest request(url);
        http::Response response = co_await http::send(
            request, "GET", QByteArray(), http::Timeouts {}, kMaxRedirects, kLargestPicture);
        bytes = std::move(response.body);
        if (bytes.size() <= kLargestKept) {
            m_bytes.insert(
                address, new QByteArray(bytes), std::max<int>(1, int(bytes.size() / 1024)));
        }
    } catch (...) {
        error = std::current_exception();
    }
    m_inFlight.erase(address);
    // This is the reply's own continuation already: the waiters go on at once.
    if (error)
        download.fail(error, core::Resume::Now);
    else
        download.succeed(std::move(bytes), core::Resume::Now);
}
