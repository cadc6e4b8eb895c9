/*
 * Turns a small downloaded text into the backend base address the rest of the program reads.
 * resolveBackendUrl first clears the stored address, then fetches the text over http::send and
 * hands the body to parseBackendUrlText, which walks it line by line and returns the first line
 * that passes its checks. Only a successful parse stores a new address, so after any early exit or
 * exception the stored one stays empty.
 */
#include "backend/backend_address.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

// The text names one address; anything near this size is not an address text.
constexpr qint64 kMaxTextBytes = 1 << 20;

} // namespace

std::optional<QString> parseBackendUrlText(const QString &text)
{
    // "\r\n" stands first in the alternation so that a Windows line end counts as one break.
    static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = text.split(kLineBreak);
    for (QString line : lines) {
        const qsizetype bom = line.indexOf(QChar(0xFEFF));
        // A byte order mark has to go before the parse, because trimmed() does not count it as
        // white space.
        if (bom >= 0)
            line.remove(bom, 1);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        QUrl url(line, QUrl::StrictMode);
        if (!url.isValid())
            continue;
        const QString scheme = url.scheme().toLower();
        if ((scheme != u"http" && scheme != u"https") || url.host().isEmpty())
            continue;
        QString path = url.path(QUrl::FullyEncoded);
        // The loop removes every trailing slash: "/api//" becomes "/api", and a bare "/" becomes
        // an empty path.
        while (path.endsWith(u'/'))
            path.chop(1);
        url.setPath(path, QUrl::StrictMode);
        return url.toString(QUrl::FullyEncoded);
    }
    return std::nullopt;
}

QCoro::Task<> resolveBackendUrl(http::Timeouts timeouts)
{
    setBackendBaseUrl(std::nullopt);
    const QString address = effectiveBackendTXTURL();
    if (address.isEmpty())
        co_return;
    try {
        QUrl url(address);
        if (!url.isValid())
            co_return;
        // A fresh "_" on every start so that no cache between us and the text answers.
        QUrlQuery query(url.query(QUrl::FullyEncoded));
        // Added to the existing query rather than replacing it, so parameters already in the
        // address survive.
        query.addQueryItem(
            QStringLiteral("_"), QString::number(QDateTime::currentMSecsSinceEpoch()));
        url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);

        QNetworkRequest request(url);
        request.setRawHeader("Cache-Control", "no-cache");
        const http::Response response
            = co_await http::send(request, "GET", QByteArray(), timeouts, 5, kMaxTextBytes);
        if (auto found = parseBackendUrlText(QString::fromUtf8(response.body)))
            setBackendBaseUrl(std::move(found));
    } catch (...) {
        // Silent by design: bootstrap reports the missing backend.
    }
}
