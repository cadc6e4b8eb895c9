#include "shell/image_cache.h"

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
    std::shared_ptr<InFlight> flight;
    if (auto found = m_inFlight.find(address); found != m_inFlight.end()) {
        flight = found->second;
    } else {
        flight = std::make_shared<InFlight>();
        m_inFlight.emplace(address, flight);
        load(address, flight);
    }
    // A named awaiter: GCC 12 destroys a temporary one in a co_await expression twice.
    Awaiter awaiter { flight };
    co_await awaiter;
    if (flight->error)
        std::rethrow_exception(flight->error);
    QByteArray bytes = flight->bytes;
    co_return bytes;
}

QCoro::Task<> ImageCache::load(QString address, std::shared_ptr<InFlight> flight)
{
    // The cache lives as long as the process, so no guard is needed after the wait.
    try {
        const QUrl url = resolve(address);
        const QString scheme = url.scheme();
        if (!url.isValid() || scheme.isEmpty())
            throw HttpError(QStringLiteral("图片地址无效"));
        ++m_requestsSent;
        QNetworkRequest request(url);
        http::Response response = co_await http::send(
            request, "GET", QByteArray(), http::Timeouts {}, kMaxRedirects, kLargestPicture);
        flight->bytes = std::move(response.body);
        if (flight->bytes.size() <= kLargestKept) {
            m_bytes.insert(address, new QByteArray(flight->bytes),
                std::max<int>(1, int(flight->bytes.size() / 1024)));
        }
    } catch (...) {
        flight->error = std::current_exception();
    }
    flight->done = true;
    m_inFlight.erase(address);
    for (std::coroutine_handle<> waiter : std::exchange(flight->waiters, {}))
        waiter.resume();
}
