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
};

struct Response {
    int status = 0;
    QByteArray body;
};

// Created on first use, lives until the process ends; UI thread only.
QNetworkAccessManager &networkManager();

// Sends `verb` with `body`; fails with HttpError on any transport failure, on a status outside
// 200..299 and on an answer body longer than `maxAnswerBytes` (< 0: no limit), which is cut off
// as soon as it passes the limit. `maxRedirects` < 0 leaves redirects unfollowed.
QCoro::Task<Response> send(QNetworkRequest request, QByteArray verb, QByteArray body,
    Timeouts timeouts, int maxRedirects = -1, qint64 maxAnswerBytes = -1);

} // namespace http
