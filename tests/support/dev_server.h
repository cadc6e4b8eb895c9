#pragma once

// The reference backend (build/bin/yarlo-devserver) as a test fixture: started from a
// TestInstall on 127.0.0.1 with an ephemeral port, the test's own data directory and the build
// tree's shared media cache; stopped in the destructor. Besides the address it offers the
// server's test knobs (injected failures and latency, changed configuration values, the record
// of decrypted requests) and a raw client for setting up state (users, rooms) directly.

#include "core/json.h"
#include "support/test_install.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport {

class DevServer {
public:
    struct Options {
        // Empty: "devserver-data" inside the install (kept until the install goes).
        QString dataDir;
        // The API answers in clear JSON instead of the encrypted form.
        bool plainAnswers = false;
        // Further command-line options, such as {"--host", "0.0.0.0"}.
        QStringList extraArguments;
    };

    explicit DevServer(const TestInstall &install);
    DevServer(const TestInstall &install, Options options);
    ~DevServer();

    DevServer(const DevServer &) = delete;
    DevServer &operator=(const DevServer &) = delete;

    QString baseUrl() const; // "http://127.0.0.1:PORT"
    QString backendTxtUrl() const { return baseUrl() + QStringLiteral("/backend.txt"); }
    int port() const { return m_port; }
    QString dataDir() const { return m_options.dataDir; }
    bool isRunning() const;

    // Stops (SIGTERM) and starts again on the same data directory; the port may change.
    void restart();
    void stop();

    // Failures a path answers with: an error envelope (with `code` and `message`), HTTP 500, a
    // body that is neither JSON nor Base64, an encrypted JSON array instead of an envelope; or
    // the real answer cut off half-way, 50 MB without a length, a declared length of 10 GiB.
    // A path ending in "*" covers every path that starts with the rest ("/media/*").
    enum class Failure { Envelope, Http500, Garbage, JsonArray, CutOff, Huge, HugeDeclared };
    // `times` < 0: until cleared.
    void injectFailure(const QString &path, Failure failure, int times = -1, int code = 500,
        const QString &message = QStringLiteral("服务器繁忙，请稍后再试"));
    void injectLatency(const QString &path, int milliseconds, int times = -1);
    void clearFaults();

    // Merges values into "config", "upgrade", "announcement" or "home" (a null removes a key).
    void setValues(const QString &section, const Json &values);
    void resetValues();

    // Changes a title's popularity, moving it within "hot" pages from the next request on.
    void setHits(qint64 vodId, qint64 hits);

    // The last `count` requests to the API, oldest first, each an object with "seq", "method",
    // "path", "headers" (secrets shown as "***"), "key_ok", "body" (decrypted, "password" and
    // "auth_token" shown as "***"; null when it did not decrypt) and "error".
    Json lastRequests(int count = 50) const;
    // The bodies of the last requests to one path, oldest first.
    Json requestBodies(const QString &path, int count = 50) const;
    void clearRequests();

    // One API request in the client's envelope; the decoded answer {"code", "msg", "data"}.
    Json call(const QString &path, const Json &body = Json::object(),
        const QString &token = QString()) const;
    // The "data" of a call; throws std::runtime_error with the message when "code" is not 0.
    Json data(const QString &path, const Json &body = Json::object(),
        const QString &token = QString()) const;
    // Registers an account and returns its token.
    QString registerUser(const QString &username, const QString &password) const;

private:
    void start();
    Json admin(const char *method, const QString &path, const Json &body = Json()) const;

    const TestInstall &m_install;
    Options m_options;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
};

// Writes the install's package file so that the client discovers this server's address text.
void pointAtDevServer(const TestInstall &install, const DevServer &server);

} // namespace testsupport
