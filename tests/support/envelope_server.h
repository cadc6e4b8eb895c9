#pragma once

// A loopback HTTP server that reads requests the way the backend does (Base64, then AES under
// the body key) and answers with whatever body and status a test scripts.

#include "support/loopback_http.h"

#include <QByteArray>
#include <QString>

#include <chrono>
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
    // Answers to one path come this much later (the request is recorded on arrival).
    void delay(const std::string &path, std::chrono::milliseconds latency);
    std::vector<ReceivedRequest> requests() const;
    // The requests to `path`, oldest first.
    std::vector<ReceivedRequest> requestsTo(const std::string &path) const;
    // The most requests to `path` that were ever being answered at one time.
    int maxInFlight(const std::string &path) const;

private:
    mutable std::mutex m_mutex;
    std::vector<ReceivedRequest> m_requests;
    std::string m_answer;
    int m_status = 200;
    std::map<std::string, std::pair<std::string, int>> m_byPath;
    std::map<std::string, std::chrono::milliseconds> m_delays;
    std::map<std::string, std::pair<int, int>> m_inFlight; // now, most
    // Last, so it goes first: its handlers (a delayed one may still be answering) use the
    // members above until it has stopped.
    testsupport::LoopbackHttp m_http;
};

// What the backend sends when it encrypts an answer: standard or URL-safe Base64.
QByteArray sealedAnswer(const QByteArray &json, bool urlSafe = false);

} // namespace backendtest
