#pragma once

// A loopback HTTP server that reads requests the way the backend does (Base64, then AES under
// the body key) and answers with whatever body and status a test scripts.

#include "support/loopback_http.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace backendtest {

struct ReceivedRequest {
    std::string method;
    std::string path;
    httplib::Headers headers;
    std::string body; // as it arrived
    std::string plaintext; // decrypted body, empty when it did not decrypt

    std::string header(const std::string &name) const;
    bool hasHeader(const std::string &name) const;
};

class EnvelopeServer {
public:
    EnvelopeServer();

    QString baseUrl() const { return m_http.baseUrl(); }
    // The answer to every request, or to those of one path (which wins over the general one).
    void answer(QByteArray body, int status = 200);
    void answer(const std::string &path, QByteArray body, int status = 200);
    std::vector<ReceivedRequest> requests() const;

private:
    mutable std::mutex m_mutex;
    std::vector<ReceivedRequest> m_requests;
    std::string m_answer;
    int m_status = 200;
    std::map<std::string, std::pair<std::string, int>> m_byPath;
    // Last, so that it is the first to go: its handler threads write the members above until
    // the server has stopped.
    testsupport::LoopbackHttp m_http;
};

// What the backend sends when it encrypts an answer: standard or URL-safe Base64.
QByteArray sealedAnswer(const QByteArray &json, bool urlSafe = false);

} // namespace backendtest
