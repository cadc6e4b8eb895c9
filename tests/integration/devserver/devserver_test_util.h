#pragma once

// Shared pieces of the reference backend's own tests: a fixture with a running server, raw
// requests that bypass the client's envelope, and small readers of answers.

#include "backend/crypto.h"
#include "backend/envelope.h"
#include "core/build_keys.h"
#include "core/json.h"
#include "support/dev_server.h"
#include "support/test_install.h"

#include <gmock/gmock.h>
#include <httplib.h>

#include <set>
#include <string>
#include <vector>

namespace devserver_test {

using testsupport::DevServer;
using testsupport::TestInstall;

inline std::string sealed(const Json &value)
{
    return envelope::seal(value).toStdString();
}

inline std::string sealedBytes(const QByteArray &plain)
{
    return envelope::sealText(plain).toStdString();
}

// Plain JSON as it is, or the decrypted form of an encrypted answer; discarded when neither.
inline Json opened(const std::string &body)
{
    const QByteArray text = QByteArray::fromStdString(body).trimmed();
    if (text.startsWith('{') || text.startsWith('['))
        return json::parse(text);
    try {
        return json::parse(envelope::unseal(text));
    } catch (const std::exception &) {
        return Json(Json::value_t::discarded);
    }
}

inline httplib::Client rawClient(const DevServer &server)
{
    httplib::Client c("127.0.0.1", server.port());
    c.set_read_timeout(30);
    return c;
}

inline httplib::Headers keyHeaders()
{
    return { { "XRequestKey", build::requestKey().toStdString() } };
}

inline std::vector<std::int64_t> idsOf(const Json &list)
{
    std::vector<std::int64_t> ids;
    for (const Json &v : list)
        ids.push_back(json::integer(json::at(v, "vod_id")));
    return ids;
}

inline std::string text(const Json &value, std::string_view key)
{
    return json::text(json::at(value, key)).toStdString();
}

class DevServerTest : public ::testing::Test {
protected:
    // The message of an answer that must be an error envelope.
    std::string errorOf(const QString &path, const Json &body, const QString &token = {})
    {
        const Json answer = server.call(path, body, token);
        EXPECT_NE(json::integer(json::at(answer, "code"), 0), 0) << json::dump(answer);
        return text(answer, "msg");
    }

    Json ok(const QString &path, const Json &body = Json::object(), const QString &token = {})
    {
        return server.data(path, body, token);
    }

    TestInstall install;
    DevServer server { install };
};

} // namespace devserver_test
