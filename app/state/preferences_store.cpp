#include "state/preferences_store.h"

#include "backend/crypto.h"
#include "state/store_key.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr char kFileName[] = "preferences.sqlite3";
constexpr char kKeyFileName[] = "keys/preferences.key";
constexpr int kBusyTimeoutMs = 5000;
// seal and unseal both derive their offsets from this length, so changing it makes values already
// stored unreadable.
constexpr int kNonceSize = 12;
// First byte of a sealed value. unseal refuses any other number, so a new layout needs a new
// number and a branch that still reads this one.
constexpr char kSealFormat = 1;

// The kinds of value a row holds; truth values are integers in SQLite, so the kind is kept
// beside the value.
constexpr char kText = 't';
constexpr char kInteger = 'i';
constexpr char kReal = 'r';
constexpr char kTruth = 'b';
constexpr char kSealed = 's';

// Which key sealed a value, written into the sealed value itself so that a value keeps
// reading after the session's Secret Service comes or goes.
constexpr char kBySecretService = 's';
constexpr char kByKeyFile = 'f';

// Authenticated with the ciphertext but not stored: unseal rebuilds it from the row's key and the
// source byte. For source 'f' and key "pc_user_info" it is "yarlo-preferences:v1:f:pc_user_info".
// A sealed value moved to another key, or with its source byte changed, therefore fails to
// decrypt, and so would every stored value if this text changed.
QByteArray associatedData(char source, const QString &key)
{
    return QByteArrayLiteral("yarlo-preferences:v1:") + source + ':' + key.toUtf8();
}

// Scope guard for the shared statements, so that early returns and exceptions also leave them
// ready for the next call. Clearing the bindings drops pointers to buffers that belong to the
// caller.
class StatementReset {
public:
    explicit StatementReset(sqlite3_stmt *statement) : m_statement(statement) { }
    ~StatementReset()
    {
        // A statement left unreset holds its read snapshot, and the connection would stop
        // seeing other processes' writes.
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }

private:
    sqlite3_stmt *m_statement;
};

// Missing parents are created too, but only the last directory gets owner-only permissions. A
// directory that already exists keeps the permissions it has.
void createPrivateDirectory(const QString &dir)
{
    if (QFileInfo::exists(dir))
        return;
    if (!QDir().mkpath(dir))
        throw StoreError(QStringLiteral("无法创建数据目录：%1").arg(dir));
    QFile::setPermissions(
        dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

namespace prefs {

// Decides for both reads and writes whether a key is sealed. sealPlainValues handles kUserInfo by
// name, so a further protected key has to be added there as well.
bool isProtectedKey(const QString &key)
{
    return key == QLatin1String(kUserInfo);
}

QString dataDirectory()
{
    const QString overridden = qEnvironmentVariable("YARLO_DATA_DIR");
    if (!overridden.isEmpty())
        return overridden;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace prefs

// One fetched row. `kind` is what the writer meant and `type` is how SQLite stored it; only the
// field matching `type` is filled, and the getters check both before using it.
struct PreferencesStore::Row {
    char kind = 0;
    int type = SQLITE_NULL;
    QByteArray text; // UTF-8
    qint64 integer = 0;
    double real = 0;
    QByteArray blob;
};

QCoro::Task<std::shared_ptr<PreferencesStore>> PreferencesStore::open()
{
    return open(Options {});
}

QCoro::Task<std::shared_ptr<PreferencesStore>> PreferencesStore::open(Options options)
{
    // The store has an owner from the start, so a throw further down runs the destructor, which
    // copes with handles that are still null.
    std::shared_ptr<PreferencesStore> store(new PreferencesStore);
    store->m_dataDir = options.dataDir.isEmpty() ? prefs::dataDirectory() : options.dataDir;
    if (store->m_dataDir.isEmpty())
        throw StoreError(QStringLiteral("没有可用的数据目录"));
    // The file path also identifies the store to the Secret Service, so it must not depend on the
    // process's working directory.
    store->m_dataDir = QDir(store->m_dataDir).absolutePath();
    createPrivateDirectory(store->m_dataDir);

#if defined(_WIN32)
    // SQLite takes UTF-8 names on Windows; the file inherits the per-user profile's access rules.
    const QByteArray path = store->filePath().toUtf8();
#else
    const QByteArray path = QFile::encodeName(store->filePath());
    // SQLite would create the file readable by everyone; the WAL and index files it adds
    // later copy the mode of this one. Only a file that did not exist is made here: closing a
    // descriptor of the database would drop every lock this process's open connections hold on
    // it, and another process closing its connection would then take itself for the last one
    // and delete the journal those connections still write to.
    if (const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        fd >= 0)
        ::close(fd);
#endif

    // SQLite usually hands back a handle even when opening fails; fail() takes its message from it
    // and the destructor closes it.
    if (sqlite3_open_v2(
            path.constData(), &store->m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK)
        store->fail("open");
    // Set before the first statement, because switching the journal mode can already meet another
    // process's lock. Waiting is limited to 5 seconds, after which the call fails as busy.
    sqlite3_busy_timeout(store->m_db, kBusyTimeoutMs);
    store->exec("PRAGMA journal_mode=WAL");
    // Every acknowledged write is on disk: preference writes are few and small.
    store->exec("PRAGMA synchronous=FULL");
    // Removed or replaced values (an old user record among them) are overwritten in the file.
    store->exec("PRAGMA secure_delete=ON");
    // Only the first open of a new file needs the write lock.
    if (!store->hasTable()) {
        store->exec("BEGIN IMMEDIATE");
        // Another process may create the table between the check and BEGIN, hence IF NOT EXISTS.
        // The value column has no declared type, so SQLite stores what is bound without converting
        // it.
        store->exec("CREATE TABLE IF NOT EXISTS preferences ("
                    "key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value) WITHOUT ROWID");
        store->exec("COMMIT");
    }

    // Preparing needs the table to exist, so these come after its creation. They are reused for
    // the life of the store.
    store->m_select = store->prepare("SELECT kind, value FROM preferences WHERE key = ?1");
    store->m_upsert = store->prepare(
        "INSERT INTO preferences (key, kind, value) VALUES (?1, ?2, ?3) "
        "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
    store->m_delete = store->prepare("DELETE FROM preferences WHERE key = ?1");

    if (options.useSecretService) {
        const QString storeId = store->filePath();
        const auto timeout = options.secretServiceTimeout;
        storekey::SecretLookup found = co_await storekey::lookupSecret(storeId, timeout);
        // Only a service that answered without a usable key leads to a new one. A time-out or an
        // error gives Unavailable instead, so a slow service never causes an existing key to be
        // replaced; the store then stays with the key file.
        if (found.state == storekey::SecretState::Missing) {
            QByteArray fresh = crypto::randomBytes(storekey::kKeySize);
            const bool stored = co_await storekey::storeSecret(storeId, fresh, timeout);
            crypto::cleanse(fresh);
            // Read back what the service holds: of two processes storing a first key at once,
            // both then use the one that stayed.
            if (stored)
                found = co_await storekey::lookupSecret(storeId, timeout);
        }
        if (found.state == storekey::SecretState::Found) {
            store->m_secretServiceKey = found.key;
            store->m_protection = Protection::SecretService;
        }
    }
    // Must follow the key lookup, since seal() picks its key by m_protection.
    store->sealPlainValues();
    co_return store;
}

// Statements are finalized before the connection closes. Null handles are accepted, which matters
// when open() threw halfway.
PreferencesStore::~PreferencesStore()
{
    sqlite3_finalize(m_select);
    sqlite3_finalize(m_upsert);
    sqlite3_finalize(m_delete);
    sqlite3_close_v2(m_db);
    crypto::cleanse(m_secretServiceKey);
    crypto::cleanse(m_fileKey);
}

bool PreferencesStore::hasTable()
{
    sqlite3_stmt *statement
        = prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'preferences'");
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    // A row means the table exists and DONE means it does not. Other results are errors and must
    // not pass for a missing table.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail("schema");
    return rc == SQLITE_ROW;
}

QString PreferencesStore::filePath() const
{
    return m_dataDir + u'/' + QLatin1String(kFileName);
}

QString PreferencesStore::keyFilePath() const
{
    return m_dataDir + u'/' + QLatin1String(kKeyFileName);
}

// Reports the connection's latest error, so call it directly after the SQLite call that failed,
// before another one replaces the message. The handle is null only when SQLite could not allocate
// it.
void PreferencesStore::fail(const char *what) const
{
    const char *message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
    throw StoreError(QStringLiteral("本地存储出错：%1（%2）")
                         .arg(QString::fromUtf8(message), QString::fromUtf8(what)));
}

void PreferencesStore::exec(const char *sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(sql);
}

// The caller owns the statement and must finalize it. The persistent flag tells SQLite that it
// will be kept for a long time.
sqlite3_stmt *PreferencesStore::prepare(const char *sql) const
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr)
        != SQLITE_OK)
        fail(sql);
    return statement;
}

// Returns nothing only when no row has the key; SQLite errors throw. A row with an unexpected kind
// or type is still returned, and the caller judges it.
std::optional<PreferencesStore::Row> PreferencesStore::read(const QString &key) const
{
    StatementReset reset(m_select);
    const QByteArray utf8 = key.toUtf8();
    sqlite3_bind_text(m_select, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(m_select);
    if (rc == SQLITE_DONE)
        return std::nullopt;
    if (rc != SQLITE_ROW)
        fail("read");
    Row row;
    const auto *kind = reinterpret_cast<const char *>(sqlite3_column_text(m_select, 0));
    // A missing or empty kind becomes 0, which matches none of the kind letters, so the typed
    // getters treat the row as absent.
    row.kind = kind ? kind[0] : 0;
    row.type = sqlite3_column_type(m_select, 1);
    switch (row.type) {
    case SQLITE_INTEGER:
        row.integer = sqlite3_column_int64(m_select, 1);
        break;
    case SQLITE_FLOAT:
        row.real = sqlite3_column_double(m_select, 1);
        break;
    case SQLITE_TEXT:
        // Copied, because SQLite's pointer stops being valid once the guard resets the statement
        // on return.
        row.text = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(m_select, 1)),
            sqlite3_column_bytes(m_select, 1));
        break;
    case SQLITE_BLOB:
        row.blob = QByteArray(static_cast<const char *>(sqlite3_column_blob(m_select, 1)),
            sqlite3_column_bytes(m_select, 1));
        break;
    default:
        break;
    }
    return row;
}

// Runs `body` under the write lock. It returns false when an SQLite step failed, and may throw for
// other reasons; both roll back. Transactions do not nest, so a body must call upsert() and not
// write() or a setter.
template <typename Body> void PreferencesStore::transaction(const char *what, Body body)
{
    exec("BEGIN IMMEDIATE");
    bool ok = false;
    try {
        ok = body();
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    if (!ok || sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // The message is captured first because ROLLBACK would replace it. The rollback is also
        // needed after a failed COMMIT, which can leave the transaction open.
        const StoreError error(
            QStringLiteral("本地存储出错：%1（%2）")
                .arg(QString::fromUtf8(sqlite3_errmsg(m_db)), QString::fromUtf8(what)));
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw error;
    }
}

// Inserts or replaces one row and returns false on failure, leaving the error to the surrounding
// transaction(). `bind` receives the statement and parameter index 3; what it binds must stay
// alive until the step here has run.
template <typename Bind> bool PreferencesStore::upsert(const QString &key, char kind, Bind bind)
{
    StatementReset reset(m_upsert);
    const QByteArray utf8 = key.toUtf8();
    const char kindText[2] = { kind, 0 };
    sqlite3_bind_text(m_upsert, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
    sqlite3_bind_text(m_upsert, 2, kindText, 1, SQLITE_TRANSIENT);
    bind(m_upsert, 3);
    return sqlite3_step(m_upsert) == SQLITE_DONE;
}

template <typename Bind> void PreferencesStore::write(const QString &key, char kind, Bind bind)
{
    transaction("write", [&] { return upsert(key, kind, bind); });
}

std::optional<QString> PreferencesStore::text(const QString &key) const
{
    std::optional<QByteArray> utf8 = textUtf8(key);
    if (!utf8)
        return std::nullopt;
    QString value = QString::fromUtf8(*utf8);
    if (prefs::isProtectedKey(key))
        crypto::cleanse(*utf8);
    return value;
}

// Goes by the stored kind, not by the key's name, so a protected value still in clear can be read.
// A value that fails to unseal gives the same result as a missing one.
std::optional<QByteArray> PreferencesStore::textUtf8(const QString &key) const
{
    const std::optional<Row> row = read(key);
    if (!row)
        return std::nullopt;
    if (row->kind == kSealed && row->type == SQLITE_BLOB)
        return unseal(key, row->blob);
    if (row->kind == kText && row->type == SQLITE_TEXT)
        return row->text;
    return std::nullopt;
}

// The kind check keeps truth values apart from numbers: setTruth(key, true) stores integer 1 with
// kind 'b', so integer(key) returns nothing.
std::optional<qint64> PreferencesStore::integer(const QString &key) const
{
    const std::optional<Row> row = read(key);
    if (!row || row->kind != kInteger || row->type != SQLITE_INTEGER)
        return std::nullopt;
    return row->integer;
}

std::optional<double> PreferencesStore::real(const QString &key) const
{
    const std::optional<Row> row = read(key);
    if (!row || row->kind != kReal)
        return std::nullopt;
    if (row->type == SQLITE_FLOAT)
        return row->real;
    // SQLite may keep a real without a fraction as an integer.
    if (row->type == SQLITE_INTEGER)
        return double(row->integer);
    return std::nullopt;
}

std::optional<bool> PreferencesStore::truth(const QString &key) const
{
    const std::optional<Row> row = read(key);
    if (!row || row->kind != kTruth || row->type != SQLITE_INTEGER)
        return std::nullopt;
    return row->integer != 0;
}

// True for a row of whatever kind, even one whose sealed value text() cannot open.
bool PreferencesStore::contains(const QString &key) const
{
    return read(key).has_value();
}

void PreferencesStore::setText(const QString &key, const QString &value)
{
    QByteArray utf8 = value.toUtf8();
    setTextUtf8(key, utf8);
    if (prefs::isProtectedKey(key))
        crypto::cleanse(utf8);
}

// `change` runs while the write lock is held, so it should be quick and must not call a setter of
// this store. If it throws, the transaction is rolled back and the exception reaches the caller.
void PreferencesStore::updateTextUtf8(const QString &key,
    const std::function<std::optional<QByteArray>(const std::optional<QByteArray> &)> &change)
{
    // Both steps inside one IMMEDIATE transaction, so no other writer comes between the read and
    // the write (upsert is a write without a transaction of its own).
    transaction("update", [&] {
        const std::optional<QByteArray> now = textUtf8(key);
        const std::optional<QByteArray> next = change(now);
        if (!next)
            return true;
        if (prefs::isProtectedKey(key)) {
            // Held in a local until upsert() has stepped, because SQLITE_STATIC makes SQLite use
            // this buffer without copying it.
            const QByteArray sealed = seal(key, *next);
            return upsert(key, kSealed, [&](sqlite3_stmt *st, int i) {
                sqlite3_bind_blob(st, i, sealed.constData(), int(sealed.size()), SQLITE_STATIC);
            });
        }
        return upsert(key, kText, [&](sqlite3_stmt *st, int i) {
            sqlite3_bind_text(st, i, next->constData(), int(next->size()), SQLITE_STATIC);
        });
    });
}

void PreferencesStore::setTextUtf8(const QString &key, const QByteArray &utf8)
{
    if (prefs::isProtectedKey(key)) {
        // Sealed before the transaction starts, so loading or creating the key file does not hold
        // the write lock, and a failure there leaves the old value in place.
        const QByteArray sealed = seal(key, utf8);
        write(key, kSealed, [&](sqlite3_stmt *s, int i) {
            sqlite3_bind_blob(s, i, sealed.constData(), int(sealed.size()), SQLITE_STATIC);
        });
        return;
    }
    write(key, kText, [&](sqlite3_stmt *s, int i) {
        sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
    });
}

void PreferencesStore::setInteger(const QString &key, qint64 value)
{
    write(key, kInteger, [&](sqlite3_stmt *s, int i) { sqlite3_bind_int64(s, i, value); });
}

void PreferencesStore::setReal(const QString &key, double value)
{
    write(key, kReal, [&](sqlite3_stmt *s, int i) { sqlite3_bind_double(s, i, value); });
}

void PreferencesStore::setTruth(const QString &key, bool value)
{
    write(key, kTruth, [&](sqlite3_stmt *s, int i) { sqlite3_bind_int(s, i, value ? 1 : 0); });
}

// Removing a key that does not exist succeeds, as a DELETE that matches no row also ends with
// DONE.
void PreferencesStore::remove(const QString &key)
{
    transaction("remove", [&] {
        StatementReset reset(m_delete);
        const QByteArray utf8 = key.toUtf8();
        sqlite3_bind_text(m_delete, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
        return sqlite3_step(m_delete) == SQLITE_DONE;
    });
}

// Loaded on first use and then cached; empty means not loaded yet. This path may create the key
// file, so it serves sealing only, while unseal() merely reads the file.
const QByteArray &PreferencesStore::keyFileKey()
{
    if (m_fileKey.isEmpty())
        m_fileKey = storekey::loadOrCreateKeyFile(keyFilePath());
    return m_fileKey;
}

// Layout: byte 0 is the format, byte 1 the key source, bytes 2 to 13 the nonce, and the cipher
// text starts at byte 14. A 100-byte cipher result thus becomes a 114-byte value.
QByteArray PreferencesStore::seal(const QString &key, const QByteArray &utf8)
{
    const char source = m_protection == Protection::SecretService ? kBySecretService : kByKeyFile;
    const QByteArray &secret = source == kBySecretService ? m_secretServiceKey : keyFileKey();
    // Fresh for each write: using a nonce twice with the same key breaks AES-GCM.
    const QByteArray nonce = crypto::randomBytes(kNonceSize);
    const QByteArray cipher
        = crypto::aes256GcmEncrypt(utf8, secret, nonce, associatedData(source, key));
    QByteArray sealed;
    sealed.reserve(2 + kNonceSize + cipher.size());
    sealed.append(kSealFormat).append(source).append(nonce).append(cipher);
    return sealed;
}

std::optional<QByteArray> PreferencesStore::unseal(
    const QString &key, const QByteArray &sealed) const
{
    // Anything shorter than the 14 header bytes is rejected before bytes 0 and 1 are looked at.
    if (sealed.size() < 2 + kNonceSize || sealed[0] != kSealFormat)
        return std::nullopt;
    // The key follows the stored source byte, not the current m_protection, so values sealed under
    // either key can be read side by side.
    const char source = sealed[1];
    QByteArray secret;
    if (source == kBySecretService) {
        secret = m_secretServiceKey;
    } else if (source == kByKeyFile) {
        if (m_fileKey.isEmpty()) {
            try {
                // Reads without creating: a newly made key could not open a value that is already
                // sealed. The result is cached for later reads and for seal().
                if (std::optional<QByteArray> fromFile = storekey::readKeyFile(keyFilePath()))
                    m_fileKey = *fromFile;
            } catch (const StoreError &) {
                // An unusable key file leaves the value unreadable, like a lost key.
            }
        }
        secret = m_fileKey;
    }
    // Covers a Secret Service key that was not obtained at open, an absent or unusable key file,
    // and an unknown source byte.
    if (secret.isEmpty())
        return std::nullopt;
    std::optional<QByteArray> plain = crypto::aes256GcmDecrypt(
        sealed.mid(2 + kNonceSize), secret, sealed.mid(2, kNonceSize), associatedData(source, key));
    return plain;
}

void PreferencesStore::sealPlainValues()
{
    const QString key = QLatin1String(prefs::kUserInfo);
    try {
        // A plain read first, so an open that finds nothing to seal does not take the write lock.
        if (const std::optional<Row> row = read(key); !row || row->kind != kText)
            return;
        // Read and rewrite in one transaction, so a newer value from another process is
        // never replaced by this older one.
        transaction("seal", [&] {
            // Checked again under the lock, since another process may have sealed, replaced or
            // removed the value since the first read. Returning true then commits without a
            // change.
            const std::optional<Row> row = read(key);
            if (!row || row->kind != kText || row->type != SQLITE_TEXT)
                return true;
            const QByteArray sealed = seal(key, row->text);
            return upsert(key, kSealed, [&](sqlite3_stmt *s, int i) {
                sqlite3_bind_blob(s, i, sealed.constData(), int(sealed.size()), SQLITE_STATIC);
            });
        });
    } catch (const StoreError &) {
        // The value stays readable in clear; the next write seals it.
    }
}
