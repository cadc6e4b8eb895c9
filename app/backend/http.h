#pragma once

// The process's one HTTP client. Every request of the program goes through `send`, which adds the
// connect and receive time-outs the toolkit lacks in one piece and turns transport failures into
// HttpError with a readable text.

#include "core/errors.h"

#include <QByteArray>
#include <QNetworkRequest>

#include <qcoro/qcorotask.h>

#include <chrono>

class QNetworkAccessManager;

namespace http {

struct Timeouts {
    std::chrono::milliseconds connect { 8000 };
    std::chrono::milliseconds receive { 15000 };
    // The whole exchange, however the server paces it; zero means connect + receive. The
    // receive time-out alone only measures silence, which a slow drip never lets happen.
    std::chrono::milliseconds overall { 0 };

    std::chrono::milliseconds deadline() const
    {
        return overall.count() > 0 ? overall : connect + receive;
    }
};

struct Response {
    int status = 0;
    QByteArray body;
};

// Created on first use, ends with the application object; UI thread only.
QNetworkAccessManager &networkManager();

// Sends `verb` with `body`; fails with HttpError on any transport failure, on a status outside
// 200..299, past the time-outs (connect, receive, and the overall deadline) and on an answer
// body longer than `maxAnswerBytes` (< 0: no limit), which is cut off as soon as the bytes
// received pass the limit. `maxRedirects` < 0 leaves redirects unfollowed.
QCoro::Task<Response> send(QNetworkRequest request, QByteArray verb, QByteArray body,
    Timeouts timeouts, int maxRedirects = -1, qint64 maxAnswerBytes = -1);

} // namespace http
