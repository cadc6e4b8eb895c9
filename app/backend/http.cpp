#include "backend/http.h"

#include "core/completion.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace http {

namespace {

QString describe(QNetworkReply::NetworkError error, const QString &detail)
{
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("无法解析服务器地址");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("服务器拒绝连接");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("服务器提前关闭了连接");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("网络请求超时");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("安全连接失败");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("重定向次数过多");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("拒绝不安全的重定向");
    case QNetworkReply::ProtocolUnknownError:
        return QStringLiteral("不支持的地址协议");
    default:
        return QStringLiteral("网络请求失败：%1").arg(detail);
    }
}

} // namespace

namespace {

QNetworkAccessManager *s_manager = nullptr;

} // namespace

QNetworkAccessManager &networkManager()
{
    // Taken down with the application object, before the libraries' own exit handlers run: the
    // toolkit works the requests on a thread of the manager's, and one still on its way as the
    // process ends (a window's silent leave of its room) would go on using libraries that are
    // being unloaded. The manager's destruction stops that thread first.
    if (!s_manager) {
        s_manager = new QNetworkAccessManager();
        qAddPostRoutine([] { delete std::exchange(s_manager, nullptr); });
    }
    return *s_manager;
}

// How much of an answer the toolkit holds before this thread takes it.
constexpr qint64 kReadBufferBytes = 1 << 20;

QCoro::Task<Response> send(QNetworkRequest request, QByteArray verb, QByteArray body,
    Timeouts timeouts, int maxRedirects, qint64 maxAnswerBytes)
{
    if (maxRedirects >= 0) {
        request.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(maxRedirects);
    } else {
        request.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    }
    // The toolkit's transfer time-out is an inactivity time-out: exactly a receive time-out.
    request.setTransferTimeout(int(timeouts.receive.count()));

    QNetworkReply *reply = networkManager().sendCustomRequest(request, verb, body);
    // The reply goes with the manager when the application object ends first.
    const auto release = qScopeGuard([guard = QPointer(reply)] {
        if (guard)
            guard->deleteLater();
    });

    // The handlers below abort the reply straight away, which finishes it inside their signal;
    // the coroutine resumes only from the event loop afterwards, once that signal is delivered
    // and the timers and connections on this frame may go.
    core::Completion<> finished;
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [finished]() mutable { finished.succeed(); });
    const auto abortNow = [reply] {
        if (reply->isRunning())
            reply->abort();
    };

    // Connecting has its own, shorter budget: abort unless the server has started answering.
    bool connectTimedOut = false;
    bool answered = false;
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    bool tooLarge = false;
    QByteArray answer;
    const auto overLimit
        = [&](qint64 size) { return maxAnswerBytes >= 0 && size > maxAnswerBytes; };
    const auto refuse = [&] {
        tooLarge = true;
        answer.clear();
        abortNow();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &connectTimer, [&] {
        answered = true;
        connectTimer.stop();
        // A declared length past the limit ends the transfer before any of it is read.
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!tooLarge && declared.isValid() && overLimit(declared.toLongLong()))
            refuse();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, &connectTimer, [&] {
        // The request is on the wire, so the connection stands; from here on only the
        // receive time-out applies.
        answered = true;
        connectTimer.stop();
    });
    QObject::connect(&connectTimer, &QTimer::timeout, reply, [&] {
        if (!answered) {
            connectTimedOut = true;
            abortNow();
        }
    });
    connectTimer.start(timeouts.connect);

    // However the server paces its bytes, the exchange ends at its deadline.
    bool deadlinePassed = false;
    QTimer deadlineTimer;
    deadlineTimer.setSingleShot(true);
    QObject::connect(&deadlineTimer, &QTimer::timeout, reply, [&] {
        deadlinePassed = true;
        abortNow();
    });
    deadlineTimer.start(timeouts.deadline());

    // The answer is taken as it comes, through a small read buffer, and the bytes received are
    // counted as they arrive: the toolkit throttles a plain body to the read buffer but not a
    // chunked one, whose data it queues to this thread as fast as the server sends it, so the
    // limit has to hold at the first report past it rather than at the next read.
    reply->setReadBufferSize(kReadBufferBytes);
    QObject::connect(reply, &QNetworkReply::readyRead, &connectTimer, [&] {
        if (tooLarge)
            return;
        // Never more than one byte past the limit, however much is waiting.
        const qint64 room
            = maxAnswerBytes >= 0 ? maxAnswerBytes - answer.size() + 1 : reply->bytesAvailable();
        answer += reply->read(std::max<qint64>(room, 1));
        if (overLimit(answer.size()))
            refuse();
    });
    // A declared length past the limit ends the transfer before it starts.
    QObject::connect(
        reply, &QNetworkReply::downloadProgress, &connectTimer, [&](qint64 received, qint64 total) {
            if (!tooLarge && (overLimit(total) || overLimit(received)))
                refuse();
        });

    co_await finished;
    connectTimer.stop();
    deadlineTimer.stop();

    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    if (connectTimedOut)
        throw HttpError(QStringLiteral("连接服务器超时"));
    if (deadlinePassed && !tooLarge)
        throw HttpError(QStringLiteral("网络请求超时"));
    if (tooLarge)
        throw HttpError(QStringLiteral("服务器返回的数据过大"), status);
    const auto error = reply->error();
    if (error == QNetworkReply::OperationCanceledError)
        throw HttpError(QStringLiteral("网络请求超时"));
    if (status != 0 && (status < 200 || status > 299))
        throw HttpError(QStringLiteral("服务器返回错误状态 %1").arg(status), status);
    if (error != QNetworkReply::NoError)
        throw HttpError(describe(error, reply->errorString()), status);
    if (status == 0 && request.url().scheme().startsWith(QLatin1String("http")))
        throw HttpError(QStringLiteral("服务器没有返回有效的 HTTP 响应"));

    Response response;
    response.status = status;
    while (reply->bytesAvailable() > 0) {
        answer += reply->read(
            maxAnswerBytes >= 0 ? maxAnswerBytes - answer.size() + 1 : reply->bytesAvailable());
        if (overLimit(answer.size()))
            throw HttpError(QStringLiteral("服务器返回的数据过大"), status);
    }
    // A body short of its declared length was cut off, however the end of the connection was
    // reported: the toolkit at times takes a close that comes with the last bytes for the end of
    // the answer. (A compressed body is counted after decompression, so it is not compared.)
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    if (declared.isValid() && !reply->hasRawHeader("Content-Encoding")
        && answer.size() < declared.toLongLong())
        throw HttpError(describe(QNetworkReply::RemoteHostClosedError, QString()), status);
    response.body = std::move(answer);
    co_return response;
}

} // namespace http
