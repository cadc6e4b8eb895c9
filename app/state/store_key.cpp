// The desktop session's Secret Service and POSIX key files; Windows has its own in
// store_key_win.cpp.
#if !defined(_WIN32)

// GLib's headers name struct members "signals", which Qt defines as a keyword: they come first.
#include <libsecret/secret.h>

#include "state/store_key.h"

#include "backend/crypto.h"
#include "core/session_bus.h"
#include "state/preferences_store.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <coroutine>
#include <memory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storekey {

namespace {

const SecretSchema *keySchema()
{
    // Static, so the address handed out stays valid for calls still running after their starter
    // has returned. With SECRET_SCHEMA_NONE the schema name takes part in matching: under another
    // name, keys stored earlier are no longer found. The entry with a null name ends the attribute
    // list.
    static const SecretSchema schema = { "org.kestrova.yarlo.PreferencesKey", SECRET_SCHEMA_NONE,
        { { "store", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING } },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr };
    return &schema;
}

// Owns the attribute table for the length of one starter; it is released when the starter returns,
// before the call has completed.
struct AttributeTable {
    explicit AttributeTable(const QString &storeId)
        : table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free))
    {
        // Both strings are copies from g_strdup because the table frees its keys and values with
        // g_free.
        g_hash_table_insert(table, g_strdup("store"), g_strdup(storeId.toUtf8().constData()));
    }
    ~AttributeTable() { g_hash_table_unref(table); }
    AttributeTable(const AttributeTable &) = delete;
    AttributeTable &operator=(const AttributeTable &) = delete;
    GHashTable *table;
};

// One asynchronous libsecret call as something a coroutine can await. The call's callback
// always arrives, also after a cancellation, and it is what resumes the coroutine; the time-out
// only cancels. Resuming from the callback happens on this thread, inside the event loop.
struct PendingCall {
    std::coroutine_handle<> waiter;
    // A reference of our own, taken in done(); null until the callback has run.
    GAsyncResult *result = nullptr;
    GCancellable *cancellable = g_cancellable_new();
    bool finished = false;

    ~PendingCall()
    {
        if (result)
            g_object_unref(result);
        g_object_unref(cancellable);
    }
};

using Starter = void (*)(const QString &storeId, const QByteArray &secret, GCancellable *,
    GAsyncReadyCallback, gpointer);

// Awaits one libsecret call: await_suspend starts it and arms the time-out, done() keeps the
// result and resumes the coroutine, and await_resume hands the result over for the matching finish
// function. A time-out is not reported separately; it reaches the caller as the cancellation error
// from that finish function.
class SecretCallAwaiter {
public:
    SecretCallAwaiter(
        Starter start, QString storeId, QByteArray secret, std::chrono::milliseconds timeout)
        : m_call(std::make_shared<PendingCall>()), m_start(start), m_storeId(std::move(storeId)),
          m_secret(std::move(secret)), m_timeout(timeout)
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        // Set before the call starts, since done() resumes whatever handle it finds here.
        m_call->waiter = handle;
        // The callback owns one reference, so the call outlives an awaiter that is gone.
        auto *owned = new std::shared_ptr<PendingCall>(m_call);
        m_start(m_storeId, m_secret, m_call->cancellable, &SecretCallAwaiter::done, owned);

        // Weak, so that the timer does not prolong the call's life; once the call is gone a late
        // time-out does nothing.
        std::weak_ptr<PendingCall> weak = m_call;
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        QObject::connect(m_timer.get(), &QTimer::timeout, [weak] {
            if (auto call = weak.lock())
                g_cancellable_cancel(call->cancellable);
        });
        m_timer->start(m_timeout);

        // Qt normally runs GLib's default context itself; only without that dispatcher do the
        // callbacks need a pump.
        auto *dispatcher = QAbstractEventDispatcher::instance();
        if (!dispatcher || !dispatcher->inherits("QEventDispatcherGlib")) {
            m_pump = std::make_unique<QTimer>();
            m_pump->setInterval(5);
            QObject::connect(m_pump.get(), &QTimer::timeout, [] {
                // FALSE means do not block: whatever is ready is dispatched, then control returns
                // to Qt until the next tick.
                while (g_main_context_iteration(nullptr, FALSE)) { }
            });
            m_pump->start();
        }
    }

    // The pointer is borrowed. The awaiter is gone at the end of the co_await statement, and from
    // then on only the reference held in done() keeps the result alive, until the coroutine
    // suspends again or ends. Callers therefore pass it to the finish function before any further
    // co_await.
    GAsyncResult *await_resume()
    {
        m_timer.reset();
        m_pump.reset();
        return m_call->result;
    }

private:
    static void done(GObject *, GAsyncResult *result, gpointer data)
    {
        auto *owned = static_cast<std::shared_ptr<PendingCall> *>(data);
        // Takes over the reference that await_suspend allocated. The local copy keeps the call and
        // its result alive while resume() below runs the coroutine.
        std::shared_ptr<PendingCall> call = *owned;
        delete owned;
        // GLib lends the result only for the duration of the callback, hence the extra reference.
        call->result = G_ASYNC_RESULT(g_object_ref(result));
        call->finished = true;
        if (call->waiter)
            std::exchange(call->waiter, {}).resume();
    }

    std::shared_ptr<PendingCall> m_call;
    Starter m_start;
    QString m_storeId;
    QByteArray m_secret;
    std::chrono::milliseconds m_timeout;
    std::unique_ptr<QTimer> m_timer;
    std::unique_ptr<QTimer> m_pump;
};

// The unnamed secret parameter is there to fit the Starter signature; a lookup needs only the
// store id.
void startLookup(const QString &storeId, const QByteArray &, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer data)
{
    AttributeTable attributes(storeId);
    secret_password_lookupv(keySchema(), attributes.table, cancellable, callback, data);
}

// The secret goes out as a null-terminated string, so it has to be text without zero bytes;
// storeSecret passes Base64. An item with the same attributes in the default collection is
// updated, not doubled.
void startStore(const QString &storeId, const QByteArray &secret, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer data)
{
    AttributeTable attributes(storeId);
    secret_password_storev(keySchema(), attributes.table, SECRET_COLLECTION_DEFAULT,
        "Kestrova PC 本地数据密钥", secret.constData(), cancellable, callback, data);
}

void startClear(const QString &storeId, const QByteArray &, GCancellable *cancellable,
    GAsyncReadyCallback callback, gpointer data)
{
    AttributeTable attributes(storeId);
    secret_password_clearv(keySchema(), attributes.table, cancellable, callback, data);
}

// Never returns, which the callers rely on: they carry on after their checks without a return of
// their own.
[[noreturn]] void keyFileError(const QString &path, const char *what)
{
    throw StoreError(QStringLiteral("密钥文件不可用：%1（%2）").arg(path, QString::fromUtf8(what)));
}

// The directory of the key file, created 0700; an existing one of ours is tightened to 0700.
void ensurePrivateDirectory(const QString &dir)
{
    const QByteArray native = QFile::encodeName(dir);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        // The parent may be missing as well.
        const QString parent = QFileInfo(dir).absolutePath();
        // Comparing with the parent ends the recursion at the root, which is its own parent. With
        // /a present and /a/b/c wanted, the first mkdir gives ENOENT, the recursive call makes
        // /a/b, and the second mkdir makes /a/b/c.
        if (parent != dir && errno == ENOENT) {
            ensurePrivateDirectory(parent);
            // EEXIST is accepted here too: another process may have created the directory in
            // between. The checks below then decide whether it will do.
            if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
                keyFileError(dir, std::strerror(errno));
        } else {
            keyFileError(dir, std::strerror(errno));
        }
    }
    struct stat info { };
    // lstat rather than stat: a symbolic link is judged as a link and refused, even when it points
    // to a directory.
    if (::lstat(native.constData(), &info) != 0)
        keyFileError(dir, std::strerror(errno));
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        keyFileError(dir, "不是本用户的目录");
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        keyFileError(dir, std::strerror(errno));
}

// Flushes the directory entry, so that a newly linked name survives a crash. Best effort: a
// failure to open or sync is ignored, as the file's own content is already flushed.
void syncDirectory(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

// Unavailable means that the service could not be asked or answered with an error, time-out
// included; Missing means that it answered and has no usable key. Only Missing tells the caller
// that the service itself works.
QCoro::Task<SecretLookup> lookupSecret(QString storeId, std::chrono::milliseconds timeout)
{
    if (!core::sessionBusReachable())
        co_return SecretLookup { SecretState::Unavailable, {} };
    GAsyncResult *result
        = co_await SecretCallAwaiter(&startLookup, std::move(storeId), {}, timeout);
    GError *error = nullptr;
    gchar *password = secret_password_lookup_finish(result, &error);
    if (error) {
        g_error_free(error);
        co_return SecretLookup { SecretState::Unavailable, {} };
    }
    // Null without an error is how libsecret reports that no item matched.
    if (!password)
        co_return SecretLookup { SecretState::Missing, {} };
    std::optional<QByteArray> key = crypto::base64Decode(QByteArray(password));
    secret_password_free(password);
    // Something else under our schema that is not a key of ours: treat the store as having
    // none, so a fresh key replaces it.
    if (!key || key->size() != kKeySize)
        co_return SecretLookup { SecretState::Missing, {} };
    co_return SecretLookup { SecretState::Found, *key };
}

QCoro::Task<bool> storeSecret(QString storeId, QByteArray key, std::chrono::milliseconds timeout)
{
    if (!core::sessionBusReachable())
        co_return false;
    // Raw key bytes may contain a zero, which would cut the string short; lookupSecret decodes the
    // Base64 again.
    QByteArray text = crypto::base64Encode(key);
    GAsyncResult *result
        = co_await SecretCallAwaiter(&startStore, std::move(storeId), text, timeout);
    crypto::cleanse(text);
    GError *error = nullptr;
    const gboolean ok = secret_password_store_finish(result, &error);
    if (error)
        g_error_free(error);
    co_return ok == TRUE;
}

// False covers failures and also the case where no item matched, so it does not prove that a key
// is still stored.
QCoro::Task<bool> clearSecret(QString storeId, std::chrono::milliseconds timeout)
{
    if (!core::sessionBusReachable())
        co_return false;
    GAsyncResult *result = co_await SecretCallAwaiter(&startClear, std::move(storeId), {}, timeout);
    GError *error = nullptr;
    const gboolean ok = secret_password_clear_finish(result, &error);
    if (error) {
        g_error_free(error);
        co_return false;
    }
    co_return ok == TRUE;
}

// Nothing is returned only when the file does not exist. Any other trouble throws, so
// loadOrCreateKeyFile does not go on to make a new key beside a file that is present but unusable.
std::optional<QByteArray> readKeyFile(const QString &path)
{
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        keyFileError(path, std::strerror(errno));
    }
    struct stat info { };
    // Checked on the open descriptor, so the file examined is the one read below. Any group or
    // other permission bit is refused: 0600 and 0400 pass, 0640 does not.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & 077) != 0 || info.st_size != kKeySize) {
        ::close(fd);
        keyFileError(path, "权限或大小不对");
    }
    QByteArray key(kKeySize, Qt::Uninitialized);
    qsizetype got = 0;
    // One read may deliver less than asked for. An interrupted call is repeated; end of file or an
    // error leaves the loop with got below kKeySize, which is refused below.
    while (got < kKeySize) {
        const ssize_t n = ::read(fd, key.data() + got, size_t(kKeySize - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got != kKeySize) {
        crypto::cleanse(key);
        keyFileError(path, "读取不完整");
    }
    return key;
}

QByteArray loadOrCreateKeyFile(const QString &path)
{
    if (std::optional<QByteArray> existing = readKeyFile(path))
        return *existing;

    const QString dir = QFileInfo(path).absolutePath();
    ensurePrivateDirectory(dir);

    // The key is written under a name of our own and then linked to the real name: link()
    // fails when the name exists, so the file a reader sees is always complete, and the
    // process that loses the race reads the winner's key.
    QByteArray key = crypto::randomBytes(kKeySize);
    // In the same directory as the real name, because link() cannot cross file systems. The
    // process id and 12 random hex digits keep concurrent writers apart.
    const QString temp = QStringLiteral("%1/.key-%2-%3")
                             .arg(dir)
                             .arg(::getpid())
                             .arg(QString::fromLatin1(crypto::randomBytes(6).toHex()));
    const QByteArray tempNative = QFile::encodeName(temp);
    const int fd = ::open(
        tempNative.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        keyFileError(temp, std::strerror(errno));
    qsizetype written = 0;
    while (written < kKeySize) {
        const ssize_t n = ::write(fd, key.constData() + written, size_t(kKeySize - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    // Flushed before the link is made, so the real name does not appear for a key that may not
    // have reached the disk.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (written != kKeySize || !synced) {
        ::unlink(tempNative.constData());
        crypto::cleanse(key);
        keyFileError(temp, "写入失败");
    }
    const int linked = ::link(tempNative.constData(), QFile::encodeName(path).constData());
    // Saved at once, because the unlink that follows may overwrite errno.
    const int linkErrno = errno;
    ::unlink(tempNative.constData());
    if (linked != 0) {
        crypto::cleanse(key);
        // Another process linked its key first: that one is returned and ours dropped, so both use
        // the same key. Should the winner's file have vanished again, the error below is thrown.
        if (linkErrno == EEXIST) {
            if (std::optional<QByteArray> winner = readKeyFile(path))
                return *winner;
        }
        keyFileError(path, std::strerror(linkErrno));
    }
    syncDirectory(dir);
    return key;
}

} // namespace storekey

#endif // !_WIN32
