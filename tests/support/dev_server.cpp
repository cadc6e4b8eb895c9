/*
 * Runs yarlo-devserver as a child process and talks to it over loopback HTTP. Construction blocks
 * until the child has printed its address, from which the port is taken; each later request builds
 * a client for the port known at that moment. Requests go two ways: admin() sends clear JSON to
 * the /admin paths behind the test knobs, while call() seals its body in the API envelope, and
 * data() and registerUser() build on it. Transport failures and refusals are thrown as
 * std::runtime_error, so a test that goes on has had its request accepted.
 */
#include "support/dev_server.h"

#include "backend/envelope.h"
#include "core/build_keys.h"

#include <httplib.h>

#include <QDeadlineTimer>
#include <QDir>

#include <stdexcept>

namespace testsupport {

namespace {

// Generous: a build tree whose media cache is missing has the first server generate it.
constexpr int kStartTimeoutMs = 180000;

// A new client for each request means that no connection or port from before a restart() is
// reused. Both time-outs are in seconds: a server that stays silent for 30 seconds makes the
// request fail, which bounds the latency a test can usefully inject for calls made through here.
std::unique_ptr<httplib::Client> client(int port)
{
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
    c->set_connection_timeout(5);
    c->set_read_timeout(30);
    return c;
}

} // namespace

DevServer::DevServer(const TestInstall &install) : DevServer(install, Options {}) { }

// Keeps a reference to the install, not a copy, so the install has to outlive this object:
// restart() asks it for the executable again.
DevServer::DevServer(const TestInstall &install, Options options)
    : m_install(install), m_options(std::move(options))
{
    // Filled in before start(), which passes it on the command line, and stored in the options so
    // that restart() and dataDir() use the same directory.
    if (m_options.dataDir.isEmpty())
        m_options.dataDir = install.root() + QStringLiteral("/devserver-data");
    start();
}

DevServer::~DevServer()
{
    stop();
}

// Launches the child and reads its standard output until the address line arrives. Returns with
// m_port set, or throws after the child has been killed or has exited by itself.
void DevServer::start()
{
    m_process = std::make_unique<QProcess>();
    // Standard error goes straight to the test's own, so only standard output is read below and
    // quoted in the exception.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the system pick a free port, so servers of parallel tests do not collide; the
    // real number is known only from the address line.
    QStringList args = { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
        m_options.dataDir, QStringLiteral("--media"), sharedMediaDir() };
    if (m_options.plainAnswers)
        args << QStringLiteral("--plain-answers");
    args << m_options.extraArguments;
    m_process->start(m_install.executable(QStringLiteral("yarlo-devserver")), args);
    if (!m_process->waitForStarted(10000))
        throw std::runtime_error(
            "yarlo-devserver did not start: " + m_process->errorString().toStdString());

    const QByteArray prefix = "listening on ";
    QDeadlineTimer deadline(kStartTimeoutMs);
    QByteArray output;
    while (!deadline.hasExpired()) {
        // Reads complete lines only, so an address that has arrived in part is never parsed as a
        // shorter port number.
        while (m_process->canReadLine()) {
            const QByteArray line = m_process->readLine().trimmed();
            output += line + '\n';
            if (line.startsWith(prefix)) {
                const QByteArray address = line.mid(prefix.size());
                m_port = address.mid(address.lastIndexOf(':') + 1).toInt();
                return;
            }
        }
        // Checked after the lines are drained, so what a child printed just before it exited still
        // gets into the output. Without this check a server that fails early would cost the whole
        // start time-out.
        if (m_process->state() == QProcess::NotRunning)
            break;
        // Waits for output without needing a running event loop; the short slice lets the exit and
        // the deadline be checked again about five times a second.
        m_process->waitForReadyRead(200);
    }
    m_process->kill();
    m_process->waitForFinished(5000);
    throw std::runtime_error(
        "yarlo-devserver did not report its address; output:\n" + output.toStdString());
}

// May be called repeatedly, also before the destructor, since a missing process is a no-op. m_port
// keeps its last value, so baseUrl() goes on naming the old address until the next start.
void DevServer::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // Asks first, so that the server can shut down in an orderly way before the data directory
        // is used again; the kill is for one that has not ended after 10 seconds.
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

void DevServer::restart()
{
    stop();
    start();
}

bool DevServer::isRunning() const
{
    // A process that is still starting counts as not running, as does one that stop() has
    // released.
    return m_process && m_process->state() == QProcess::Running;
}

QString DevServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

// Sends GET when the method says so and POST for anything else; the body is used only by POST.
// Returns the whole answer object, from which callers pick their part.
Json DevServer::admin(const char *method, const QString &path, const Json &body) const
{
    auto c = client(m_port);
    const std::string target = path.toStdString();
    // The string_view makes this compare characters; two char pointers would be compared by
    // address.
    const auto res = std::string_view(method) == "GET"
        ? c->Get(target)
        : c->Post(
            target, body.is_null() ? std::string("{}") : json::dump(body), "application/json");
    // An empty result means that no HTTP answer came at all. An error status does yield a result
    // and is handled below.
    if (!res)
        throw std::runtime_error("admin request failed: " + target);
    const Json answer = json::parse(res->body);
    if (res->status != 200 || !answer.is_object() || !json::advTruthy(json::at(answer, "ok")))
        throw std::runtime_error("admin request refused: " + target + ": " + res->body);
    return answer;
}

void DevServer::injectFailure(
    const QString &path, Failure failure, int times, int code, const QString &message)
{
    // Indexed by the value of Failure, so the order here must match the enum: CutOff is 4 and
    // selects "truncate". A new failure needs its entry at the same place in both.
    static const char *kModes[]
        = { "envelope", "http500", "garbage", "array", "truncate", "huge", "declared" };
    admin("POST", QStringLiteral("/admin/fault"),
        Json { { "path", path.toStdString() }, { "mode", kModes[int(failure)] }, { "times", times },
            { "code", code }, { "msg", message.toStdString() } });
}

void DevServer::injectLatency(const QString &path, int milliseconds, int times)
{
    admin("POST", QStringLiteral("/admin/fault"),
        Json {
            { "path", path.toStdString() }, { "latency_ms", milliseconds }, { "times", times } });
}

void DevServer::clearFaults()
{
    admin("POST", QStringLiteral("/admin/faults/clear"));
}

void DevServer::setValues(const QString &section, const Json &values)
{
    admin("POST", QStringLiteral("/admin/config"),
        Json { { "section", section.toStdString() }, { "values", values } });
}

void DevServer::setHits(qint64 vodId, qint64 hits)
{
    admin("POST", QStringLiteral("/admin/hits"), Json { { "vod_id", vodId }, { "hits", hits } });
}

void DevServer::resetValues()
{
    admin("POST", QStringLiteral("/admin/config/reset"));
}

Json DevServer::lastRequests(int count) const
{
    return admin("GET", QStringLiteral("/admin/requests?last=%1").arg(count))["requests"];
}

// Filters the last 500 requests of all paths, so bodies older than that window are not found even
// when fewer than count are returned. A body that did not decrypt stays in the list as null.
Json DevServer::requestBodies(const QString &path, int count) const
{
    Json out = Json::array();
    for (const Json &entry : lastRequests(500)) {
        if (json::text(json::at(entry, "path")) == path)
            out.push_back(json::at(entry, "body"));
    }
    // Drops from the front, where the oldest are: of five matches with a count of 2, the fourth
    // and fifth remain.
    while (int(out.size()) > count)
        out.erase(out.begin());
    return out;
}

void DevServer::clearRequests()
{
    admin("POST", QStringLiteral("/admin/requests/clear"));
}

// Returns the decoded answer whatever its "code" is, so a test can examine an API error; only
// transport, HTTP status and decoding problems throw.
Json DevServer::call(const QString &path, const Json &body, const QString &token) const
{
    Json sent = body;
    httplib::Headers headers
        = { { "XRequestKey", build::requestKey().toStdString() }, { "src", "1011" } };
    // The token travels twice, inside the sealed body and as a bearer header. Without a token
    // neither is added, which makes the request an anonymous one.
    if (!token.isEmpty()) {
        sent["auth_token"] = token.toStdString();
        headers.emplace("Authorization", "Bearer " + token.toStdString());
    }
    auto c = client(m_port);
    const auto res
        = c->Post(path.toStdString(), headers, envelope::seal(sent).toStdString(), "text/plain");
    if (!res)
        throw std::runtime_error("request failed: " + path.toStdString());
    if (res->status != 200)
        throw std::runtime_error(
            "HTTP " + std::to_string(res->status) + " from " + path.toStdString());
    try {
        // The view borrows the bytes of res, which lives until the function returns, so nothing
        // dangles while they are decoded.
        return envelope::readObject(QByteArrayView(res->body.data(), qsizetype(res->body.size())));
    } catch (const std::exception &e) {
        // Decoding errors do not know the request, so the path is put in front.
        throw std::runtime_error(path.toStdString() + ": unreadable answer: " + e.what());
    }
}

Json DevServer::data(const QString &path, const Json &body, const QString &token) const
{
    const Json answer = call(path, body, token);
    // Anything but an object with code 0 throws, and the exception carries the complete answer.
    if (!answer.is_object() || json::integer(json::at(answer, "code"), 1) != 0)
        throw std::runtime_error(path.toStdString() + ": " + json::dump(answer));
    return answer["data"];
}

QString DevServer::registerUser(const QString &username, const QString &password) const
{
    const Json user = data(QStringLiteral("/api/v1/user/registe"),
        Json { { "username", username.toStdString() }, { "password", password.toStdString() },
            { "group", 2 } });
    return json::text(json::at(user, "token"));
}

// Writes the address as it is now. After a restart() the port may differ, so this has to be called
// again before a client reads the package.
void pointAtDevServer(const TestInstall &install, const DevServer &server)
{
    install.writePackage(Json { { "app_name", "Kestrova PC" },
        { "backend_txt_url", server.backendTxtUrl().toStdString() } });
}

} // namespace testsupport
