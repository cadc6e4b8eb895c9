/*
 * Answers the HTTP requests of a development backend: JSON API calls, media files, a danmaku feed,
 * a few plain pages and the local admin knobs. handleApi logs an API request, applies a fault if
 * one is set, checks method and key and finds the endpoint by its path. The endpoint returns Json
 * or throws ApiFailure; either becomes an envelope that is sealed and sent. The worker threads
 * share the catalogue, the store and m_admin, which holds the request log, the faults and the
 * configuration patches. bind has to succeed before run, which blocks until stop is called from
 * another thread.
 */
#include "server.h"

#include "core/build_keys.h"
#include "feeds.h"
#include "media.h"

#include <QRegularExpression>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

namespace devserver {

namespace {

constexpr char kEncryptedType[] = "text/plain; charset=utf-8";
constexpr char kJsonType[] = "application/json; charset=utf-8";
constexpr char kHtmlType[] = "text/html; charset=utf-8";
constexpr size_t kMaxBody = 16 * 1024 * 1024;
// Used both as the library's keep-alive time-out and as the idle time of RequestWatch. The two
// have to agree: with a shorter idle time in the watch, waiting for the next request would eat
// into the time allowed for reading it.
constexpr int kKeepAliveSeconds = 5;
constexpr int kHistoryLength = 200;

// HTTP header names ignore case, so the log has to mask "authorization" as well as
// "Authorization". The four-iterator form of std::equal also answers false when the lengths
// differ.
bool sameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

bool isLoopback(const std::string &address)
{
    return address.rfind("127.", 0) == 0 || address == "::1"
        || address.rfind("::ffff:127.", 0) == 0;
}

// The headers are a multimap while the result is a JSON object, so when a name is sent twice in
// the same spelling the later value replaces the earlier one in the log.
Json loggedHeaders(const httplib::Request &req)
{
    Json out = Json::object();
    for (const auto &[name, value] : req.headers) {
        // cpp-httplib adds the peer's address as pseudo headers.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR"
            || name == "LOCAL_PORT")
            continue;
        const bool secret = sameName(name, "Authorization") || sameName(name, "XRequestKey")
            || sameName(name, "Cookie");
        out[name] = secret ? std::string("***") : value;
    }
    return out;
}

// Writes the value as it is, neither wrapped in an envelope nor sealed; the admin interface and
// the danmaku feed answer this way.
void answerJson(httplib::Response &res, int status, const Json &value)
{
    res.status = status;
    res.set_content(json::dump(value), kJsonType);
}

// Sent as it is, never compressed: cpp-httplib compresses every text answer with Brotli at its
// slowest setting when the client offers it (the client's toolkit always does), which costs
// over 100 ms on a home page answer, and a sealed answer is Base64 of cipher text that shrinks
// by no more than the Base64 overhead anyway. Answers written through a provider of known length
// are the ones the library leaves alone.
// The size of the answers that are too large on purpose: past the client's limit for API
// answers; the declared one past any limit at all.
constexpr size_t kHugeAnswerBytes = 50u << 20;
// The cast comes before the shift because 10 << 30 does not fit a 32-bit int. The result is
// 10,737,418,240 bytes.
constexpr size_t kHugeDeclaredBytes = size_t(10) << 30;

// These modes spoil a finished body, so callers keep them until they have one, while the other
// modes replace the answer through writeFault. The names have to match the branches of
// shapedAnswer, whose last branch takes whatever is neither "truncate" nor "huge" as "declared".
bool shapesBody(const std::string &mode)
{
    return mode == "truncate" || mode == "huge" || mode == "declared";
}

// Answers that go wrong in their body: cut off half-way through their declared length
// ("truncate"), 50 MB sent in chunks without a length ("huge"), or a declared length of 10 GiB
// after which the sender stops ("declared").
void shapedAnswer(
    httplib::Response &res, const std::string &mode, std::string body, const char *type)
{
    // The library calls the providers after the handler has returned, so the body has to outlive
    // this function. Shared pointers do that and also keep the lambdas copyable and cheap to copy.
    auto shared = std::make_shared<const std::string>(std::move(body));
    // Base64 letters: the start of an encrypted answer that never becomes one.
    auto block = std::make_shared<const std::string>(size_t(1) << 20, 'A');
    if (mode == "truncate") {
        // With a body of 1000 bytes the head announces 1000, the call at offset 0 writes 500, and
        // the call at offset 500 fails.
        const size_t half = shared->size() / 2;
        res.set_content_provider(shared->size(), type,
            [shared, half](size_t offset, size_t length, httplib::DataSink &sink) {
                // Returning false drops the connection: the rest never comes.
                return offset < half
                    && sink.write(shared->data() + offset, std::min(length, half - offset));
            });
    } else if (mode == "huge") {
        // Of a type the library does not compress: the client is to meet all 50 MB.
        res.set_chunked_content_provider(
            "application/octet-stream", [block](size_t offset, httplib::DataSink &sink) {
                // The offset grows by 1 MiB with each block, so fifty blocks go out and the next
                // call, at offset 52,428,800, ends the chunked answer in the regular way with
                // done().
                if (offset >= kHugeAnswerBytes) {
                    sink.done();
                    return true;
                }
                return sink.write(block->data(), block->size());
            });
    } else {
        res.set_content_provider(kHugeDeclaredBytes, type,
            [block](size_t offset, size_t length, httplib::DataSink &sink) {
                // Just the first 1 MiB is ever written. The call after it returns false, which
                // leaves the client with a tiny part of what the head promised.
                return offset < block->size()
                    && sink.write(block->data(), std::min(length, block->size() - offset));
            });
    }
}

void answerUncompressed(httplib::Response &res, std::string body, const char *type)
{
    // An empty body has nothing for a provider to deliver, so it takes the ordinary path.
    if (body.empty()) {
        res.set_content(std::string(), type);
        return;
    }
    auto shared = std::make_shared<const std::string>(std::move(body));
    res.set_content_provider(
        shared->size(), type, [shared](size_t offset, size_t length, httplib::DataSink &sink) {
            // The library calls this with a growing offset until the announced length is
            // delivered. The minimum keeps a write from running past the end of the body.
            return sink.write(shared->data() + offset, std::min(length, shared->size() - offset));
        });
}

// The body goes in unescaped, so callers pass finished markup; the callers here pass fixed text.
void answerHtml(httplib::Response &res, const std::string &body)
{
    res.set_content("<!doctype html><html lang=\"zh-CN\"><meta charset=\"utf-8\"><body>" + body
            + "</body></html>",
        kHtmlType);
}

// The token in the body wins over the header, and a blank one in the body falls through to the
// header. "Bearer " is matched with its exact case, and a header holding nothing after it counts
// as no token. An empty result means that the request carries none.
std::string tokenOf(const httplib::Request &req, const Json &body)
{
    const Json &token = json::at(body, "auth_token");
    if (token.is_string() && !trimmed(token.get<std::string>()).empty())
        return trimmed(token.get<std::string>());
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view kBearer = "Bearer ";
    if (header.size() > kBearer.size() && header.compare(0, kBearer.size(), kBearer) == 0)
        return trimmed(header.substr(kBearer.size()));
    return {};
}

// Reads what roomCreate and roomSync have in common. The film's number and name are not touched
// here; roomCreate fills them in itself. Negative positions and indexes become 0.
RoomPlayback playbackOf(const Json &body)
{
    RoomPlayback p;
    p.episodeName = trimmed(field::optionalText(body, "episode_name").value_or(""));
    p.fromIndex = std::max<std::int64_t>(0, field::optionalInt(body, "from_index").value_or(0));
    p.urlIndex = std::max<std::int64_t>(0, field::optionalInt(body, "url_index").value_or(0));
    p.playUrl = trimmed(field::optionalText(body, "play_url").value_or(""));
    // The null test comes first so that a request without a position means 0, and the strict
    // reader is asked only when there is a value to judge.
    p.progressSeconds = json::at(body, "progress_seconds").is_null()
        ? 0
        : std::max<std::int64_t>(0, field::requiredWholeSeconds(body, "progress_seconds"));
    p.playing = field::optionalBool(body, "is_playing").value_or(false);
    return p;
}

// cpp-httplib 0.11 answers ranges as they are asked for: one that ends past the file is
// announced at its asked length, one that starts past it with a length below zero. They are cut
// to the file here, and those that cannot be are dropped; false when none is left.
bool fitRanges(httplib::Ranges &ranges, ssize_t size)
{
    // For a file of 1000 bytes, "500-2000" becomes 500 to 999, and "900-", whose missing end is
    // -1, becomes 900 to 999. "-200" arrives as first -1 and last 200 and becomes 800 to 999,
    // while "-5000" is cut to the whole file. A range starting at 1000 or later is dropped.
    httplib::Ranges fitted;
    for (const auto &[first, last] : ranges) {
        if (first < 0) {
            // The last `last` bytes.
            if (last > 0 && size > 0)
                fitted.emplace_back(std::max<ssize_t>(0, size - last), size - 1);
        } else if (first < size) {
            fitted.emplace_back(first, last < 0 || last >= size ? size - 1 : last);
        }
    }
    ranges = std::move(fitted);
    return !ranges.empty();
}

// Favourites may name the film as "vod_id" or "id"; historyVod reads its records itself because it
// accepts "vod_id" alone.
std::int64_t requiredVodId(const Json &record)
{
    if (!record.is_object())
        fail(400, "参数格式错误：vods");
    // The fallback 0 lies below the smallest valid number, so a record without a number is refused
    // by the same test as one with a zero or negative number.
    const std::int64_t id = json::integer(json::either(record, "vod_id", "id"), 0);
    if (id < 1)
        fail(400, "影片编号无效");
    return id;
}

} // namespace

// m_watch takes its read time from m_options, since the parameter has been moved from by then.
// Members are initialised in the order of their declaration, so m_options has to stay declared
// before m_watch.
Server::Server(ServerOptions options, const Catalogue &catalogue, Store &store)
    : m_options(std::move(options)), m_catalogue(catalogue), m_store(store),
      m_watch(std::chrono::milliseconds(m_options.requestReadMs),
          std::chrono::seconds(kKeepAliveSeconds))
{
    // A worker stays with its connection through the keep-alive waits, so 64 is also the number of
    // connections served at the same time; further ones wait in the queue. The library takes
    // ownership of the returned queue.
    m_http.new_task_queue = [this] { return m_watch.newTaskQueue(64); };
    // Nothing is logged here. The library calls its logger on the worker thread once an answer has
    // been written, which is the moment the watch needs for starting the next request's time.
    m_http.set_logger(
        [](const httplib::Request &, const httplib::Response &) { RequestWatch::answered(); });
    m_http.set_payload_max_length(kMaxBody);
    m_http.set_keep_alive_timeout(kKeepAliveSeconds);
    m_http.set_keep_alive_max_count(1000);
    // The library writes an answer's head and its body separately; with Nagle's algorithm the
    // body then waits for the client's delayed acknowledgement of the head, 40 ms per request.
    m_http.set_tcp_nodelay(true);
    installRoutes();
}

// Returns the port in use, or -1 on failure; port 0 lets the system choose one. boundBase builds
// addresses from m_port, so they are right only after this call.
int Server::bind()
{
    if (m_options.port == 0)
        m_port = m_http.bind_to_any_port(m_options.host);
    else
        m_port = m_http.bind_to_port(m_options.host, m_options.port) ? m_options.port : -1;
    return m_port;
}

bool Server::run()
{
    return m_http.listen_after_bind();
}

// The pauses are woken before the library is stopped. An injected delay may last two minutes, and
// run cannot return while a worker is still sleeping in one.
void Server::stop()
{
    {
        // The flag is set under the mutex that pause waits with. Otherwise a pause that had just
        // tested the flag but was not yet waiting could miss the notification and sleep its full
        // time.
        std::lock_guard lock(m_stopMutex);
        m_stopping = true;
    }
    m_stopCondition.notify_all();
    m_http.stop();
}

// Answers true when the whole time has passed and false when the server is stopping, in which case
// the caller gives up on its answer. The predicate covers spurious wake-ups and also ends a pause
// that begins after stop.
bool Server::pause(int milliseconds)
{
    std::unique_lock lock(m_stopMutex);
    return !m_stopCondition.wait_for(
        lock, std::chrono::milliseconds(milliseconds), [this] { return m_stopping; });
}

std::string Server::boundBase() const
{
    const bool v6 = m_options.host.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + m_options.host + "]" : m_options.host) + ":"
        + std::to_string(m_port);
}

std::string Server::baseFor(const httplib::Request &) const
{
    // Always the address the server was started with: a client's "Host" header is its own text,
    // and echoed into the address text and the media addresses it would send every later client
    // wherever the first one liked.
    return boundBase();
}

Json Server::expand(Json value, const std::string &base) const
{
    return replaceInTexts(std::move(value), kBasePlaceholder, base);
}

void Server::installRoutes()
{
    // Filled in the constructor, before the server listens, and only looked up by handleApi
    // afterwards, so the workers need no lock. Paths are matched exactly, and a new one has to
    // begin with "/api/" or the routes below never bring it to handleApi.
    m_endpoints = {
        { "/api/v1/pc/home", &Server::home },
        { "/api/v1/load/config", &Server::config },
        { "/api/v1/user/user_info", &Server::userInfo },
        { "/api/v1/app/upgrade", &Server::upgrade },
        { "/api/v1/vod/library", &Server::library },
        { "/api/v1/vod/search", &Server::search },
        { "/api/v1/watch/search", &Server::roomSearch },
        { "/api/v3/vod/vodinfo", &Server::vodInfo },
        { "/api/v1/vod/lovevod", &Server::loveVod },
        { "/api/v1/vod/historyvod", &Server::historyVod },
        { "/api/v1/user/login", &Server::login },
        { "/api/v1/user/registe", &Server::registerUser },
        { "/api/v1/vod/analysis", &Server::analysis },
        { "/api/v1/vod/comments", &Server::comments },
        { "/api/v1/vod/comment_add", &Server::commentAdd },
        { "/api/v1/vod/periphery", &Server::periphery },
        { "/api/v1/vod/danmaku", &Server::danmaku },
        { "/api/v1/vod/danmaku_add", &Server::danmakuAdd },
        { "/api/v1/watch/create", &Server::roomCreate },
        { "/api/v1/watch/join", &Server::roomJoin },
        { "/api/v1/watch/state", &Server::roomState },
        { "/api/v1/watch/sync", &Server::roomSync },
        { "/api/v1/watch/message", &Server::roomMessage },
        { "/api/v1/watch/leave", &Server::roomLeave },
    };

    // The endpoints accept POST alone, yet the other methods are routed here too. That way a wrong
    // method is logged and gets the 405 envelope from handleApi instead of the library's own 404.
    const auto api
        = [this](const httplib::Request &req, httplib::Response &res) { handleApi(req, res); };
    m_http.Post(R"(/api/.*)", api);
    m_http.Get(R"(/api/.*)", api);
    m_http.Put(R"(/api/.*)", api);
    m_http.Delete(R"(/api/.*)", api);

    const auto admin
        = [this](const httplib::Request &req, httplib::Response &res) { handleAdmin(req, res); };
    m_http.Get(R"(/admin/.*)", admin);
    m_http.Post(R"(/admin/.*)", admin);

    m_http.Get("/backend.txt", [this](const httplib::Request &req, httplib::Response &res) {
        // Each handler starts with this call. Without it the read deadline would go on running,
        // and the watch would shut the connection down during a slow answer or an injected delay.
        RequestWatch::requestRead();
        if (plainFault(req, res))
            return;
        answerUncompressed(res,
            "# Kestrova 开发用参考后端\n# 客户端读取第一行可用的地址作为后端地址\n\n" + baseFor(req)
                + "\n",
            "text/plain; charset=utf-8");
        // The address holds the port bound at this start, so a copy kept from an earlier run could
        // point to a server that is gone.
        res.set_header("Cache-Control", "no-cache");
    });
    m_http.Get(R"(/media/(.+))",
        [this](const httplib::Request &req, httplib::Response &res) { handleMedia(req, res); });
    m_http.Get("/danmu/feed",
        [this](const httplib::Request &req, httplib::Response &res) { handleFeed(req, res); });
    m_http.Get(
        R"(/play/(\d+)/(\d+)/(\d+))", [this](const httplib::Request &req, httplib::Response &res) {
            RequestWatch::requestRead();
            if (plainFault(req, res))
                return;
            // The same page for whatever three numbers are asked for, without a look into the
            // catalogue. Addresses of this form are meant for the analysis endpoint, which turns
            // them into a clip.
            answerHtml(res, "<p>请在 Kestrova 客户端中播放此剧集。</p>");
        });
    m_http.Get("/download/", [this](const httplib::Request &req, httplib::Response &res) {
        RequestWatch::requestRead();
        if (plainFault(req, res))
            return;
        answerHtml(res, "<h1>Kestrova 新版本</h1><p>安装包正在准备中，请稍后再来。</p>");
    });

    m_http.set_error_handler([](const httplib::Request &req, httplib::Response &res) {
        // The library comes here for each answer with a status of 400 or more, including those the
        // handlers wrote, so a body that is already there has to be kept. The bare 503 of an
        // interrupted delay gets its text below when it belongs to an API path.
        if (!res.body.empty())
            return;
        if (req.path.rfind("/api/", 0) == 0) {
            // The server itself refuses these before any handler: too large a body, an unknown
            // method, a malformed request line.
            const char *message = res.status == 404 ? "接口不存在"
                : res.status == 413                 ? "请求数据过大"
                                                    : "请求无法处理";
            // Sent as plain JSON, not sealed, whatever the plainAnswers option says.
            res.set_content(json::dump(errorEnvelope(res.status, message)), kJsonType);
        } else if (res.status == 404) {
            res.set_content("未找到该地址", "text/plain; charset=utf-8");
        }
    });
    // handleApi turns the exceptions of its endpoints into envelopes itself; this catches what
    // escapes from the rest of the handlers.
    m_http.set_exception_handler([](const httplib::Request &, httplib::Response &res,
                                     std::exception_ptr) {
        res.status = 500;
        res.set_content(json::dump(errorEnvelope(500, "服务器内部错误，请稍后再试")), kJsonType);
    });
}

void Server::handleApi(const httplib::Request &req, httplib::Response &res)
{
    RequestWatch::requestRead();
    // Counts the request for as long as handleApi runs. The destructor takes it off again on each
    // way out, including the early returns for faults and delays. The counter is atomic because
    // many workers change it.
    struct InFlight {
        std::atomic<int> &count;
        explicit InFlight(std::atomic<int> &c) : count(c) { ++count; }
        ~InFlight() { --count; }
    } inFlight(m_inFlight);
    Json entry;
    entry["time_ms"] = nowMilliseconds();
    entry["method"] = req.method;
    entry["path"] = req.path;
    entry["headers"] = loggedHeaders(req);
    // Only noted here; a wrong key is refused further down, after the logging and the faults, so
    // that the log shows refused requests with their key state.
    const bool keyOk = req.get_header_value("XRequestKey") == build::requestKey().toStdString();
    entry["key_ok"] = keyOk;

    // A body that cannot be opened is not reported at once. The failure waits until method, key
    // and path have been checked, so a GET with an unreadable body is answered with 405 and not
    // with a complaint about its data.
    std::optional<ApiFailure> failure;
    Json body;
    try {
        body = openRequest(req.body);
        entry["body"] = redactSecrets(body);
    } catch (const ApiFailure &f) {
        failure = f;
        entry["body"] = nullptr;
        entry["error"] = f.message;
    }
    // Recorded before the fault and the checks, so requests that end in a fault or a refusal
    // appear in the log too.
    m_admin.record(std::move(entry));

    std::string shape;
    // The delay comes first and goes together with each mode. A fault with a delay and no mode
    // leaves the real answer as it is, just late.
    if (const auto fault = m_admin.takeFault(req.path)) {
        if (fault->latencyMs > 0 && !pause(fault->latencyMs)) {
            res.status = 503;
            return;
        }
        // The shape is only remembered here, because it is applied to the real sealed answer. The
        // endpoint therefore runs in full: a login whose answer is cut off has still issued its
        // token.
        if (shapesBody(fault->mode))
            shape = fault->mode;
        else if (!fault->mode.empty()) {
            writeFault(*fault, res, true);
            return;
        }
    }

    Json envelope;
    try {
        if (req.method != "POST")
            fail(405, "请使用 POST 方式请求接口");
        if (!keyOk)
            fail(401, "访问密钥无效");
        const auto endpoint = m_endpoints.find(req.path);
        if (endpoint == m_endpoints.end())
            fail(404, "接口不存在：" + req.path);
        if (failure)
            throw *failure;
        envelope = okEnvelope((this->*endpoint->second)(Call { req, body, baseFor(req) }));
    } catch (const ApiFailure &f) {
        // The failure's code goes into the envelope alone. The HTTP status is not set, so the
        // library sends its default success status even for a code such as 404.
        envelope = errorEnvelope(f.code, f.message);
    } catch (const std::exception &) {
        // Other exceptions get a fixed text, so their own message does not reach the client.
        envelope = errorEnvelope(500, "服务器内部错误，请稍后再试");
    }
    const char *type = m_options.plainAnswers ? kJsonType : kEncryptedType;
    if (!shape.empty())
        shapedAnswer(res, shape, sealAnswer(envelope, m_options.plainAnswers), type);
    else
        answerUncompressed(res, sealAnswer(envelope, m_options.plainAnswers), type);
}

// `encrypted` tells whether the route normally seals its answers; the plainAnswers option
// overrides it. "array" is valid JSON that is not the object a client expects, and "garbage" keeps
// a success status with a body that cannot be read. The last branch serves "envelope", a
// well-formed answer that reports an error.
void Server::writeFault(const Fault &fault, httplib::Response &res, bool encrypted)
{
    const bool plain = !encrypted || m_options.plainAnswers;
    const char *type = plain ? kJsonType : kEncryptedType;
    if (fault.mode == "http500") {
        res.status = 500;
        res.set_content("服务器内部错误", "text/plain; charset=utf-8");
    } else if (fault.mode == "garbage") {
        res.set_content("%%% 这不是有效的应答 %%%", "text/plain; charset=utf-8");
    } else if (fault.mode == "array") {
        res.set_content(sealAnswer(Json::array({ 1, 2, 3 }), plain), type);
    } else {
        res.set_content(sealAnswer(errorEnvelope(fault.code, fault.message), plain), type);
    }
}

// The fault step of the routes outside the API. True means that the answer is complete and the
// caller has to return; false means to carry on, perhaps after a delay. A caller that passes
// `shape` gets a body-spoiling mode handed back and applies it to its own body; for the others a
// short fixed text is spoiled instead.
bool Server::plainFault(const httplib::Request &req, httplib::Response &res, std::string *shape)
{
    const auto fault = m_admin.takeFault(req.path);
    if (!fault)
        return false;
    if (fault->latencyMs > 0 && !pause(fault->latencyMs)) {
        res.status = 503;
        return true;
    }
    if (fault->mode.empty())
        return false;
    if (shapesBody(fault->mode)) {
        if (shape) {
            *shape = fault->mode;
            return false;
        }
        shapedAnswer(res, fault->mode, "故障注入的应答", "text/plain; charset=utf-8");
        return true;
    }
    writeFault(*fault, res, false);
    return true;
}

void Server::handleMedia(const httplib::Request &req, httplib::Response &res)
{
    RequestWatch::requestRead();
    std::string shape;
    if (plainFault(req, res, &shape))
        return;
    // The fault was taken before this look-up, so one can be set on an address that has no file.
    // matches[1] is the part of the path after "/media/".
    const auto path = mediaFilePath(m_options.mediaDir, req.matches[1].str());
    if (!path) {
        res.status = 404;
        res.set_content("未找到该媒体文件", "text/plain; charset=utf-8");
        return;
    }
    if (!shape.empty()) {
        std::ifstream whole(*path, std::ios::binary);
        // The file is read whole because shapedAnswer needs its length and bytes as a string. The
        // temporary content type lives until the call ends, by which time the library has copied
        // it into the header.
        shapedAnswer(res, shape,
            std::string(std::istreambuf_iterator<char>(whole), std::istreambuf_iterator<char>()),
            mediaContentType(*path).c_str());
        return;
    }
    // The provider runs after this handler has returned, and a stream cannot be copied into the
    // lambda, so the open file is shared and closes when the library drops the provider.
    auto file = std::make_shared<std::ifstream>(*path, std::ios::binary);
    file->seekg(0, std::ios::end);
    const auto size = std::streamoff(file->tellg());
    // tellg answers -1 for a file that could not be opened or measured. The error handler adds the
    // text to this empty 404.
    if (!*file || size < 0) {
        res.status = 404;
        return;
    }
    res.set_header("Accept-Ranges", "bytes");
    // The request is the server's own object, handed to handlers as const; the ranges it writes
    // the answer from have to be the fitted ones.
    auto &ranges = const_cast<httplib::Ranges &>(req.ranges);
    if (!ranges.empty() && !fitRanges(ranges, ssize_t(size))) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
    res.set_header("Cache-Control", "public, max-age=3600");
    // cpp-httplib cuts the requested ranges out of what the provider delivers.
    res.set_content_provider(size_t(size), mediaContentType(*path),
        [file](size_t offset, size_t length, httplib::DataSink &sink) {
            char buffer[64 * 1024];
            // An earlier read that met the end of the file leaves the stream in a failed state, in
            // which seeking and reading do nothing; clear() has to come first.
            file->clear();
            file->seekg(std::streamoff(offset));
            // Each call delivers at most 64 KiB and the library calls again for the rest: 150,000
            // bytes go out as 65,536, 65,536 and 18,928.
            const auto n = std::min(length, sizeof buffer);
            file->read(buffer, std::streamsize(n));
            const auto got = file->gcount();
            // No bytes read means that the file has become shorter since it was measured.
            // Returning false ends the connection, where success would have the library ask for
            // the same bytes again.
            return got > 0 && sink.write(buffer, size_t(got));
        });
}

void Server::handleFeed(const httplib::Request &req, httplib::Response &res)
{
    RequestWatch::requestRead();
    if (plainFault(req, res))
        return;
    // The library gives an empty string for a missing parameter, so a missing and a blank address
    // are refused alike.
    const std::string url = trimmed(req.get_param_value("url"));
    if (url.empty()) {
        answerJson(res, 400,
            Json { { "code", -1 }, { "msg", "缺少 url 参数" }, { "danmuku", Json::array() } });
        return;
    }
    int seconds = 60;
    // An episode's address leads to its clip through the catalogue, while a media address names
    // the clip itself. The 60 seconds stay for other addresses and for clips of unknown length.
    if (const auto ref = m_catalogue.parseEpisodeAddress(url, baseFor(req))) {
        seconds = clipSeconds(*m_catalogue.clipFor(*ref)).value_or(seconds);
    } else if (const auto clip = clipOfMediaAddress(url)) {
        seconds = clipSeconds(*clip).value_or(seconds);
    }
    answerJson(res, 200, externalFeed(url, seconds));
}

void Server::handleAdmin(const httplib::Request &req, httplib::Response &res)
{
    RequestWatch::requestRead();
    // The knobs change what every client sees; only processes on this machine may turn them.
    if (!isLoopback(req.remote_addr)) {
        answerJson(res, 403, Json { { "ok", false }, { "error", "只允许本机访问" } });
        return;
    }
    // A missing body counts as an empty object, so that the GET request and the clear commands
    // pass the object test without sending one.
    const Json body = req.body.empty() ? Json::object() : json::parse(req.body);
    if (!body.is_object()) {
        answerJson(res, 400, Json { { "ok", false }, { "error", "请求体必须是 JSON 对象" } });
        return;
    }
    const std::string &path = req.path;
    try {
        if (path == "/admin/requests" && req.method == "GET") {
            const int last = req.has_param("last")
                ? int(json::parseInteger(QString::fromStdString(req.get_param_value("last")), 50))
                : 50;
            answerJson(
                res, 200, Json { { "ok", true }, { "requests", m_admin.lastRequests(last) } });
        } else if (path == "/admin/requests/clear" && req.method == "POST") {
            m_admin.clearRequests();
            answerJson(res, 200, Json { { "ok", true } });
        } else if (path == "/admin/fault" && req.method == "POST") {
            Fault fault;
            const std::string target = field::requiredText(body, "path");
            // A missing mode and "none" both become the empty mode, which leaves the answer alone
            // and applies just the delay.
            fault.mode = trimmed(field::optionalText(body, "mode").value_or(""));
            if (fault.mode == "none")
                fault.mode.clear();
            static const std::set<std::string> kModes
                = { "", "envelope", "http500", "garbage", "array", "truncate", "huge", "declared" };
            // Unknown names have to be stopped here, since writeFault would take them for
            // "envelope".
            if (!kModes.count(fault.mode))
                fail(400, "未知的故障类型：" + fault.mode);
            // Clamped to two minutes while still 64 bits wide, so a huge number cannot wrap when
            // it is narrowed to int.
            fault.latencyMs = int(std::clamp<std::int64_t>(
                field::optionalInt(body, "latency_ms").value_or(0), 0, 120000));
            fault.code = int(field::optionalInt(body, "code").value_or(fault.code));
            fault.message = field::optionalText(body, "msg").value_or(fault.message);
            fault.remaining = int(field::optionalInt(body, "times").value_or(-1));
            m_admin.setFault(target, fault);
            answerJson(res, 200, Json { { "ok", true } });
        } else if (path == "/admin/faults/clear" && req.method == "POST") {
            m_admin.clearFaults();
            answerJson(res, 200, Json { { "ok", true } });
        } else if (path == "/admin/config" && req.method == "POST") {
            const std::string section = field::requiredText(body, "section");
            // These are the names the endpoints pass to m_admin.apply; a patch stored under
            // another name would not be applied by them.
            static const std::set<std::string> kSections
                = { "config", "upgrade", "announcement", "home" };
            if (!kSections.count(section))
                fail(400, "未知的配置分区：" + section);
            m_admin.patch(section, field::optionalObject(body, "values"));
            answerJson(res, 200, Json { { "ok", true } });
        } else if (path == "/admin/hits" && req.method == "POST") {
            if (!m_catalogue.setHits(field::requiredInt(body, "vod_id"),
                    std::max<std::int64_t>(0, field::requiredInt(body, "hits"))))
                fail(404, "影片不存在");
            answerJson(res, 200, Json { { "ok", true } });
        } else if (path == "/admin/config/reset" && req.method == "POST") {
            m_admin.resetPatches();
            answerJson(res, 200, Json { { "ok", true } });
        } else {
            answerJson(res, 404, Json { { "ok", false }, { "error", "未知的管理接口" } });
        }
    } catch (const ApiFailure &f) {
        // Failures leave as HTTP 400 with their message alone, whatever code was thrown: an
        // unknown film in "/admin/hits" fails with 404 inside but is answered with 400.
        answerJson(res, 400, Json { { "ok", false }, { "error", f.message } });
    }
}

// Throws instead of returning an empty user, so an endpoint can use the result without a check.
// The endpoints call it first, which gives a caller without a login the 401 before any complaint
// about parameters.
User Server::requireUser(const Call &call)
{
    const std::string token = tokenOf(call.http, call.body);
    if (token.empty())
        fail(401, "请先登录");
    const auto user = m_store.userForToken(token);
    if (!user)
        fail(401, "登录已失效，请重新登录");
    return *user;
}

Json Server::home(const Call &call)
{
    const Json seed = m_catalogue.section("home");
    Json out;
    out["appName"] = json::at(seed, "appName");
    out["hero"] = m_catalogue.heroes(call.base);
    out["recommend"] = m_catalogue.recommend(
        call.base, int(json::integer(json::at(seed, "recommend_limit"), 24)));
    out["categories"] = m_catalogue.categories();
    // The announcement gets the patch of its own section here and becomes part of the home data,
    // which is patched as a whole afterwards. A "home" patch on the announcement therefore has the
    // last word.
    out["announcement"]
        = expand(m_admin.apply("announcement", m_catalogue.section("announcement")), call.base);
    // Tests may replace or remove any part of the home data.
    return expand(m_admin.apply("home", std::move(out)), call.base);
}

Json Server::config(const Call &call)
{
    // The patch is applied before the expansion, so patched values may use the base address
    // placeholder just as the catalogue's own do.
    return expand(m_admin.apply("config", m_catalogue.section("config")), call.base);
}

Json Server::userInfo(const Call &call)
{
    return Store::userJson(requireUser(call));
}

Json Server::upgrade(const Call &call)
{
    return expand(m_admin.apply("upgrade", m_catalogue.section("upgrade")), call.base);
}

Json Server::library(const Call &call)
{
    return m_catalogue.library(field::requiredInt(call.body, "ptype"),
        field::optionalObject(call.body, "filter"),
        trimmed(field::optionalText(call.body, "sort").value_or("hot")),
        field::optionalInt(call.body, "page").value_or(1),
        field::optionalInt(call.body, "limit").value_or(18), call.base);
}

Json Server::search(const Call &call)
{
    return m_catalogue.search(field::requiredText(call.body, "keyword"),
        field::optionalInt(call.body, "page").value_or(1),
        field::optionalInt(call.body, "limit").value_or(30), call.base);
}

// Works without a login, unlike the other room endpoints.
Json Server::roomSearch(const Call &call)
{
    return m_store.findRoom(field::requiredText(call.body, "room_code"));
}

Json Server::vodInfo(const Call &call)
{
    return m_catalogue.details(field::requiredInt(call.body, "vod"), call.base);
}

Json Server::loveVod(const Call &call)
{
    const User user = requireUser(call);
    const std::string action = trimmed(field::requiredText(call.body, "action"));
    const Json vods = field::optionalArray(call.body, "vods");
    if (action == "getlist")
        return m_store.favorites(user.id);
    // Has to come before the loop below, which treats each action other than "add" as a deletion.
    if (action != "add" && action != "delete")
        fail(400, "不支持的操作：" + action);
    // All numbers are read before the first write, so one bad record leaves the store as it was:
    // with three records and a 0 in the third, none is saved. ids[i] belongs to vods[i], so the
    // order has to be kept.
    std::vector<std::int64_t> ids;
    for (const Json &record : vods)
        ids.push_back(requiredVodId(record));
    for (size_t i = 0; i < ids.size(); ++i) {
        if (action == "add")
            m_store.putFavorite(user.id, ids[i], vods[i]);
        else
            m_store.removeFavorite(user.id, ids[i]);
    }
    // Counts the records sent, not the rows changed; a film listed twice counts twice, and an
    // empty list gives 0.
    return Json { { "count", ids.size() } };
}

Json Server::historyVod(const Call &call)
{
    const User user = requireUser(call);
    const std::string action = trimmed(field::requiredText(call.body, "action"));
    const Json vods = field::optionalArray(call.body, "vods");
    if (action == "getlist")
        return m_store.history(user.id, kHistoryLength);
    if (action != "update" && action != "delete")
        fail(400, "不支持的操作：" + action);
    // Checks the whole list before writing, as loveVod does, so that a refused request changes
    // nothing.
    std::vector<std::int64_t> ids;
    for (const Json &record : vods) {
        if (!record.is_object())
            fail(400, "参数格式错误：vods");
        // The history is keyed by "vod_id" alone, as the client's merge reads it.
        const std::int64_t id = json::integer(json::at(record, "vod_id"), 0);
        if (id < 1)
            fail(400, "影片编号无效");
        ids.push_back(id);
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        if (action == "update")
            m_store.putHistory(user.id, ids[i], vods[i]);
        else
            m_store.removeHistory(user.id, ids[i]);
    }
    return Json { { "count", ids.size() } };
}

Json Server::login(const Call &call)
{
    const User user = m_store.checkPassword(
        field::requiredText(call.body, "username"), field::requiredText(call.body, "password"));
    return Store::userJson(user, m_store.issueToken(user.id));
}

Json Server::registerUser(const Call &call)
{
    const User user = m_store.registerUser(field::requiredText(call.body, "username"),
        field::requiredText(call.body, "password"),
        field::optionalInt(call.body, "group").value_or(2));
    // The answer has the same form as a login's, with a token, so a new user is signed in without
    // a second call.
    return Store::userJson(user, m_store.issueToken(user.id));
}

Json Server::analysis(const Call &call)
{
    const Json resolvers = field::optionalArray(call.body, "analysisList");
    const std::string address = trimmed(field::requiredText(call.body, "playurl"));
    if (address.empty())
        fail(400, "缺少需要解析的播放地址");
    // The resolvers are looked at in the order sent, and a special key fails the request before
    // the address is examined.
    for (const Json &r : resolvers) {
        const std::string key = json::trimmedText(json::at(r, "key")).toStdString();
        if (key == kOfflineResolver)
            fail(502, "解析服务暂时不可用，请切换播放线路");
        if (key == kFlakyResolver) {
            std::lock_guard lock(m_flakyMutex);
            // insert reports true only for an address not yet in the set, so the first request for
            // it fails with 503 and a repeat goes on to be resolved. The set belongs to the
            // server, so the repeat may come from another client; the lock is there because
            // workers share it.
            if (m_flakyAsked.insert(address).second)
                fail(503, "解析服务繁忙，请重新加载");
        }
    }
    if (const auto ref = m_catalogue.parseEpisodeAddress(address, call.base)) {
        return Json {
            { "url", call.base + "/media/clips/" + *m_catalogue.clipFor(*ref) + "/index.m3u8" },
            { "type", "m3u8" }
        };
    }
    if (address.rfind(kSourceScheme, 0) == 0 || address.rfind(call.base + "/play/", 0) == 0)
        fail(404, "找不到对应的剧集");
    // Files of this server's media directory can be played directly, so the address goes back
    // unchanged.
    if (address.rfind(call.base + "/media/", 0) == 0)
        return Json { { "url", address }, { "type", "direct" } };
    if (address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0)
        return Json { { "url",
            "" } }; // not one of ours: nothing to resolve, the client plays it as is
    fail(400, "无法解析该播放地址");
}

Json Server::comments(const Call &call)
{
    return m_store.comments(field::requiredInt(call.body, "vod_id"),
        field::optionalInt(call.body, "page").value_or(1),
        field::optionalInt(call.body, "limit").value_or(50));
}

Json Server::commentAdd(const Call &call)
{
    const User user = requireUser(call);
    const std::int64_t vodId = field::requiredInt(call.body, "vod_id");
    const std::string content = field::requiredText(call.body, "content");
    // Checked before the store is called, so that no comment is kept for a film the catalogue does
    // not have.
    if (!m_catalogue.hasTitle(vodId))
        fail(404, "影片不存在或已下架");
    return m_store.addComment(user, vodId, content);
}

Json Server::periphery(const Call &call)
{
    return m_catalogue.periphery(field::requiredInt(call.body, "vod_id"), call.base);
}

Json Server::danmaku(const Call &call)
{
    const std::int64_t vodId = field::requiredInt(call.body, "vod_id");
    const std::string key = field::optionalText(call.body, "episode_key").value_or("");
    const int limit = int(
        std::clamp<std::int64_t>(field::optionalInt(call.body, "limit").value_or(5000), 1, 5000));
    // Reading for an unknown film gives an empty list, whereas danmakuAdd refuses it with 404.
    if (!m_catalogue.hasTitle(vodId))
        return Json::array();
    Json rows = seededDanmaku(vodId, key);
    for (Json &row : m_store.danmaku(vodId, key, limit))
        rows.push_back(std::move(row));
    // The seeded rows come first in the list and the sort is stable, so at equal times they stay
    // ahead of the stored ones. Both sources have to give "time" as a number.
    std::stable_sort(rows.begin(), rows.end(), [](const Json &a, const Json &b) {
        return a["time"].get<double>() < b["time"].get<double>();
    });
    // Cut after the merge, so the earliest rows survive: with a limit of 100, 80 seeded rows and
    // 50 stored ones make 130, and the 30 latest are dropped.
    if (rows.size() > size_t(limit))
        rows.erase(rows.begin() + limit, rows.end());
    return rows;
}

Json Server::danmakuAdd(const Call &call)
{
    const User user = requireUser(call);
    DanmakuPost post;
    post.vodId = field::requiredInt(call.body, "vod_id");
    post.content = field::requiredText(call.body, "content");
    post.episodeKey = field::requiredText(call.body, "episode_key");
    post.positionSeconds = double(field::requiredWholeSeconds(call.body, "position_seconds"));
    post.color = trimmed(field::optionalText(call.body, "color").value_or("#FFFFFF"));
    post.mode = trimmed(field::optionalText(call.body, "mode").value_or("scroll"));
    post.playUrl = trimmed(field::optionalText(call.body, "play_url").value_or(""));
    // A missing mode has become "scroll" by now, so an empty one was sent blank. The limit of 16
    // counts bytes, not characters.
    if (post.mode.empty() || post.mode.size() > 16)
        fail(400, "弹幕模式无效");
    if (!m_catalogue.hasTitle(post.vodId))
        fail(404, "影片不存在或已下架");
    return m_store.addDanmaku(user, post);
}

Json Server::roomCreate(const Call &call)
{
    const User user = requireUser(call);
    RoomPlayback playback = playbackOf(call.body);
    playback.vodId = field::requiredInt(call.body, "vod_id");
    if (!m_catalogue.hasTitle(playback.vodId))
        fail(404, "影片不存在或已下架");
    playback.vodName = trimmed(field::optionalText(call.body, "vod_name").value_or(""));
    // A missing or blank name is replaced by the catalogue's. The film is known to exist at this
    // point, since hasTitle was asked first.
    if (playback.vodName.empty())
        playback.vodName
            = json::text(json::at(m_catalogue.details(playback.vodId, call.base), "vod_name"))
                  .toStdString();
    return m_store.createRoom(
        user, playback, field::optionalText(call.body, "password").value_or(""));
}

// A missing password is passed on as an empty one, the same way roomCreate does it, so both sides
// of the comparison treat "none given" alike.
Json Server::roomJoin(const Call &call)
{
    const User user = requireUser(call);
    return m_store.joinRoom(user, field::requiredText(call.body, "room_code"),
        field::optionalText(call.body, "password").value_or(""));
}

Json Server::roomState(const Call &call)
{
    const User user = requireUser(call);
    return m_store.roomState(user, field::requiredText(call.body, "room_code"));
}

// Passes on the position and playing state from playbackOf; the film's number and name keep their
// defaults here, so a sync does not carry a change of film in them.
Json Server::roomSync(const Call &call)
{
    const User user = requireUser(call);
    return m_store.syncRoom(
        user, field::requiredText(call.body, "room_code"), playbackOf(call.body));
}

Json Server::roomMessage(const Call &call)
{
    const User user = requireUser(call);
    return m_store.roomMessage(user, field::requiredText(call.body, "room_code"),
        field::requiredText(call.body, "content"));
}

Json Server::roomLeave(const Call &call)
{
    const User user = requireUser(call);
    return m_store.leaveRoom(user, field::requiredText(call.body, "room_code"));
}

} // namespace devserver
