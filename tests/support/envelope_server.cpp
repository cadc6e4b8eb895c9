/*
 * Records each POST with its decrypted body and replies with bytes a test has set beforehand. The
 * handler runs on the HTTP server's threads while the test thread scripts answers and reads the
 * record, so both sides take m_mutex around the shared members. A request is recorded first, then
 * held for its path's delay, and only then is its answer looked up. Bodies are sent exactly as
 * given: a test that wants an encrypted answer passes the result of sealedAnswer(), and one that
 * wants a broken answer passes that.
 */
#include "support/envelope_server.h"

#include "backend/crypto.h"
#include "core/build_keys.h"

#include <algorithm>
#include <thread>

namespace backendtest {

// Gives an empty string both for a missing header and for one with an empty value; hasHeader()
// tells them apart. Names match without regard to case, as httplib's header map does.
std::string ReceivedRequest::header(const std::string &name) const
{
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

bool ReceivedRequest::hasHeader(const std::string &name) const
{
    return headers.find(name) != headers.end();
}

// A type the library does not compress: for a client that accepts Brotli it would otherwise
// compress every answer at its slowest setting, which takes seconds over a few megabytes of
// Base64 and, on a loaded machine, outlasts the receive time-out before a byte is sent.
constexpr char kAnswerType[] = "application/octet-stream";

// The handler is registered before the server starts, so no request can arrive without one. The
// pattern takes POST requests to every path.
EnvelopeServer::EnvelopeServer()
{
    m_http.server().Post(".*", [this](const httplib::Request &req, httplib::Response &res) {
        ReceivedRequest received { req.method, req.path, req.headers, req.body, {} };
        // The body key is passed twice, as key and as initialisation vector, and sealedAnswer()
        // does the same in the other direction.
        const QByteArray key = build::bodyKey();
        if (auto cipher = crypto::base64Decode(QByteArray::fromStdString(req.body))) {
            try {
                received.plaintext = crypto::aes128CbcDecrypt(*cipher, key, key).toStdString();
            } catch (const crypto::CryptoError &) {
            }
        }
        std::chrono::milliseconds latency { 0 };
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(std::move(received));
            // The pair holds the requests under way now and the highest number seen: two
            // overlapping requests leave it at 0 and 2 once both are answered.
            auto &[now, most] = m_inFlight[req.path];
            most = std::max(most, ++now);
            if (const auto found = m_delays.find(req.path); found != m_delays.end())
                latency = found->second;
        }
        // Sleeps without the lock. Holding it would make requests wait for each other, so the
        // highest count could not go above 1, and would block the test's own calls.
        if (latency.count() > 0)
            std::this_thread::sleep_for(latency);
        std::lock_guard lock(m_mutex);
        --m_inFlight[req.path].first;
        // Looked up after the delay, so an answer set while the request was being held is the one
        // it gets.
        if (const auto found = m_byPath.find(req.path); found != m_byPath.end()) {
            res.status = found->second.second;
            res.set_content(found->second.first, kAnswerType);
            return;
        }
        res.status = m_status;
        res.set_content(m_answer, kAnswerType);
    });
    m_http.start();
}

void EnvelopeServer::answer(QByteArray body, int status)
{
    std::lock_guard lock(m_mutex);
    m_answer = body.toStdString();
    m_status = status;
}

void EnvelopeServer::answer(const std::string &path, QByteArray body, int status)
{
    std::lock_guard lock(m_mutex);
    m_byPath[path] = { body.toStdString(), status };
}

void EnvelopeServer::delay(const std::string &path, std::chrono::milliseconds latency)
{
    std::lock_guard lock(m_mutex);
    m_delays[path] = latency;
}

// Compares the whole path and returns copies in order of arrival, which stay valid while further
// requests come in.
std::vector<ReceivedRequest> EnvelopeServer::requestsTo(const std::string &path) const
{
    std::lock_guard lock(m_mutex);
    std::vector<ReceivedRequest> found;
    for (const ReceivedRequest &request : m_requests) {
        if (request.path == path)
            found.push_back(request);
    }
    return found;
}

// Counts from the construction of the server on and is not lowered when requests end; a path never
// requested gives 0.
int EnvelopeServer::maxInFlight(const std::string &path) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_inFlight.find(path);
    return found == m_inFlight.end() ? 0 : found->second.second;
}

std::vector<ReceivedRequest> EnvelopeServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

QByteArray sealedAnswer(const QByteArray &json, bool urlSafe)
{
    const QByteArray key = build::bodyKey();
    const QByteArray cipher = crypto::aes128CbcEncrypt(json, key, key);
    return urlSafe ? crypto::base64UrlEncode(cipher) : crypto::base64Encode(cipher);
}

} // namespace backendtest
