#include "support/envelope_server.h"

#include "backend/crypto.h"
#include "core/build_keys.h"

namespace backendtest {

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

EnvelopeServer::EnvelopeServer()
{
    m_http.server().Post(".*", [this](const httplib::Request &req, httplib::Response &res) {
        ReceivedRequest received { req.method, req.path, req.headers, req.body, {} };
        const QByteArray key = build::bodyKey();
        if (auto cipher = crypto::base64Decode(QByteArray::fromStdString(req.body))) {
            try {
                received.plaintext = crypto::aes128CbcDecrypt(*cipher, key, key).toStdString();
            } catch (const crypto::CryptoError &) {
            }
        }
        std::lock_guard lock(m_mutex);
        m_requests.push_back(std::move(received));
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
