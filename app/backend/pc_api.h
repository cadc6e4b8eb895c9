#pragma once

// The encrypted request transport: every exchange with the backend is a POST of a JSON object
// through `post`, which yields the envelope's "data" or fails with an error whose cleanError text
// is ready for the user.

#include "backend/http.h"
#include "core/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class PcApi {
public:
    // Captures backendBaseUrl() now; an instance made before an address is known stays
    // unavailable for its whole life.
    PcApi();
    explicit PcApi(std::optional<QString> baseUrl, http::Timeouts timeouts = {});

    bool isAvailable() const { return !m_baseUrl.isEmpty(); }
    const QString &baseUrl() const { return m_baseUrl; }
    const http::Timeouts &timeouts() const { return m_timeouts; }

    // `path` begins with "/". `body` is the caller's copy; with a non-empty `token` it also
    // carries "auth_token" and the request an "Authorization: Bearer" header. The task may
    // outlive this object: it keeps copies of what it needs.
    QCoro::Task<Json> post(QString path, Json body = Json::object(), QString token = {}) const;

private:
    QString m_baseUrl;
    http::Timeouts m_timeouts;
};
