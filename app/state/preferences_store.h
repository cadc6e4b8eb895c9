#pragma once

// The key-value preferences store that every process of the user shares: one SQLite file in the
// user's data directory. Reads are fresh queries (a value another process wrote is seen at
// once); writes are short IMMEDIATE transactions, the later of two writes of a key wins.
//
// Values whose key is protected (the user record with the access token) are sealed with
// AES-256-GCM before they reach the file. The key lives with the desktop's Secret Service when
// one answers, otherwise in a key file only this user can read. Callers see plain text either
// way, and a protected key found stored in clear is still read (and sealed on the next open).

#include "core/errors.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

class StoreError : public AppError {
public:
    using AppError::AppError;
};

namespace prefs {

inline constexpr char kAppConfig[] = "pc_app_config";
inline constexpr char kUserInfo[] = "pc_user_info";
inline constexpr char kLovedVods[] = "pc_loved_vods";
inline constexpr char kHistoryVods[] = "pc_history_vods";

// Keys whose values are sealed at rest.
bool isProtectedKey(const QString &key);

// YARLO_DATA_DIR when set and not empty, else the toolkit's per-user application data
// directory.
QString dataDirectory();

} // namespace prefs

class PreferencesStore {
public:
    enum class Protection { SecretService, KeyFile };

    struct Options {
        // Empty: prefs::dataDirectory().
        QString dataDir;
        // Off keeps the key in the key file without asking the Secret Service.
        bool useSecretService = true;
        std::chrono::milliseconds secretServiceTimeout { 5000 };
    };

    // Opens the store, creating the directory and the file when needed, and fetches the key of
    // protected values. Throws StoreError.
    static QCoro::Task<std::shared_ptr<PreferencesStore>> open(Options options);
    static QCoro::Task<std::shared_ptr<PreferencesStore>> open();

    ~PreferencesStore();
    PreferencesStore(const PreferencesStore &) = delete;
    PreferencesStore &operator=(const PreferencesStore &) = delete;

    QString dataDir() const { return m_dataDir; }
    QString filePath() const;
    QString keyFilePath() const;
    // How protected values are sealed when written.
    Protection protection() const { return m_protection; }

    // Typed reads: nothing when the key is missing or holds a value of another type. A
    // protected value that cannot be unsealed reads as missing. Throws StoreError when the
    // file cannot be read.
    std::optional<QString> text(const QString &key) const;
    // The same as UTF-8 bytes, for callers that parse the text right away.
    std::optional<QByteArray> textUtf8(const QString &key) const;
    std::optional<qint64> integer(const QString &key) const;
    std::optional<double> real(const QString &key) const;
    std::optional<bool> truth(const QString &key) const;
    bool contains(const QString &key) const;

    // Writes replace the key's value whatever its type was. Throw StoreError.
    void setText(const QString &key, const QString &value);
    void setTextUtf8(const QString &key, const QByteArray &utf8);
    void setInteger(const QString &key, qint64 value);
    void setReal(const QString &key, double value);
    void setTruth(const QString &key, bool value);
    void remove(const QString &key);

    // Reads the text of `key` (nothing when missing or of another type) and writes what
    // `change` makes of it, in one transaction: a list that two processes extend at once keeps
    // both additions. Nothing from `change` leaves the value as it is. Throws StoreError.
    void updateTextUtf8(const QString &key,
        const std::function<std::optional<QByteArray>(const std::optional<QByteArray> &)> &change);

private:
    PreferencesStore() = default;

    struct Row;
    std::optional<Row> read(const QString &key) const;
    template <typename Body> void transaction(const char *what, Body body);
    template <typename Bind> bool upsert(const QString &key, char kind, Bind bind);
    template <typename Bind> void write(const QString &key, char kind, Bind bind);
    void exec(const char *sql);
    bool hasTable();
    sqlite3_stmt *prepare(const char *sql) const;
    [[noreturn]] void fail(const char *what) const;

    QByteArray seal(const QString &key, const QByteArray &utf8);
    std::optional<QByteArray> unseal(const QString &key, const QByteArray &sealed) const;
    const QByteArray &keyFileKey();
    void sealPlainValues();

    QString m_dataDir;
    sqlite3 *m_db = nullptr;
    mutable sqlite3_stmt *m_select = nullptr;
    sqlite3_stmt *m_upsert = nullptr;
    sqlite3_stmt *m_delete = nullptr;
    Protection m_protection = Protection::KeyFile;
    QByteArray m_secretServiceKey;
    mutable QByteArray m_fileKey;
};
