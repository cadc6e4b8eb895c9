/*
 * Sends one JSON object to the backend and returns the decoded answer. `PcApi::post` passes copies
 * of its address and time-outs to the coroutine `postTo`, which checks the body, adds the token,
 * seals the result, sends it and opens the answer.
 */
#include "backend/pc_api.h"

#include "backend/envelope.h"
#include "core/app_settings.h"
#include "core/build_keys.h"
#include "core/errors.h"

#include <QNetworkRequest>
#include <QUrl>

namespace {

// Real answers are far below a megabyte; the limit only keeps a broken or hostile server from
// filling the memory.
constexpr qint64 kMaxAnswerBytes = 32 << 20;

// Parameters are taken by value so that they live in the coroutine frame across the suspension.
// Exceptions thrown here reach the caller when it awaits the task.
QCoro::Task<Json> postTo(
    QString baseUrl, http::Timeouts timeouts, QString path, Json body, QString token)
{
    if (baseUrl.isEmpty())
        throw BackendUnavailableException();

    if (body.is_null())
        body = Json::object();
    if (!body.is_object())
        throw AppError(QStringLiteral("请求内容必须是 JSON 对象"));

    QNetworkRequest request(QUrl(baseUrl + path));
    request.setRawHeader("XRequestKey", build::requestKey());
    request.setRawHeader("src", "1011");
    request.setRawHeader("Content-Type", "text/plain");
    if (!token.isEmpty()) {
        // The token must enter the body before `seal`, which builds the payload from it.
        body["auth_token"] = token.toStdString();
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    }
    QByteArray payload = envelope::seal(body);
    // Drops the JSON tree now, so that it is not held while the request is under way.
    body = Json();

    const http::Response response = co_await http::send(
        std::move(request), "POST", std::move(payload), timeouts, -1, kMaxAnswerBytes);
    co_return envelope::readAnswer(response.body);
}

} // namespace

PcApi::PcApi() : PcApi(backendBaseUrl()) { }

// No address and an empty address are stored alike, as an empty string, which `isAvailable` and
// `postTo` test.
PcApi::PcApi(std::optional<QString> baseUrl, http::Timeouts timeouts)
    : m_baseUrl(baseUrl.value_or(QString())), m_timeouts(timeouts)
{
}

QCoro::Task<Json> PcApi::post(QString path, Json body, QString token) const
{
    return postTo(m_baseUrl, m_timeouts, std::move(path), std::move(body), std::move(token));
}
