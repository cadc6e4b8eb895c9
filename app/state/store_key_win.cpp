// Windows: the key lives in the user's Credential Manager (the platform's own store for secrets,
// sealed with the user's log-on credentials); the fallback key file sits in the user's profile,
// whose access rules already keep other users out.
#if defined(_WIN32)

#include "state/store_key.h"

#include "backend/crypto.h"
#include "state/preferences_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>

// windows.h first: wincred.h uses its types.
#include <windows.h>

#include <io.h>
#include <wincred.h>

namespace storekey {

namespace {

std::wstring credentialTarget(const QString &storeId)
{
    return (QStringLiteral("Kestrova yarlo preferences key ") + storeId).toStdWString();
}

[[noreturn]] void keyFileError(const QString &path, const QString &what)
{
    throw StoreError(QStringLiteral("密钥文件不可用：%1（%2）").arg(path, what));
}

} // namespace

// The Credential Manager answers from the local security service at once; the time-out is the
// Secret Service's concern.
QCoro::Task<SecretLookup> lookupSecret(QString storeId, std::chrono::milliseconds)
{
    const std::wstring target = credentialTarget(storeId);
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        co_return SecretLookup {
            GetLastError() == ERROR_NOT_FOUND ? SecretState::Missing : SecretState::Unavailable, {}
        };
    }
    QByteArray key(reinterpret_cast<const char *>(credential->CredentialBlob),
        qsizetype(credential->CredentialBlobSize));
    SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    CredFree(credential);
    // Something else under our name that is not a key of ours: a fresh key replaces it.
    if (key.size() != kKeySize) {
        crypto::cleanse(key);
        co_return SecretLookup { SecretState::Missing, {} };
    }
    co_return SecretLookup { SecretState::Found, key };
}

QCoro::Task<bool> storeSecret(QString storeId, QByteArray key, std::chrono::milliseconds)
{
    std::wstring target = credentialTarget(storeId);
    std::wstring user = L"yarlo";
    CREDENTIALW credential {};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user.data();
    credential.CredentialBlobSize = DWORD(key.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(key.data());
    // This user on this machine; the key does not roam with the profile.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    const bool stored = CredWriteW(&credential, 0) != FALSE;
    crypto::cleanse(key);
    co_return stored;
}

QCoro::Task<bool> clearSecret(QString storeId, std::chrono::milliseconds)
{
    const std::wstring target = credentialTarget(storeId);
    co_return CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0) != FALSE
        || GetLastError() == ERROR_NOT_FOUND;
}

std::optional<QByteArray> readKeyFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    if (info.isSymLink() || !info.isFile() || info.size() != kKeySize)
        keyFileError(path, QStringLiteral("不是可用的密钥文件"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        keyFileError(path, file.errorString());
    QByteArray key = file.read(kKeySize);
    if (key.size() != kKeySize) {
        crypto::cleanse(key);
        keyFileError(path, QStringLiteral("读取不完整"));
    }
    return key;
}

QByteArray loadOrCreateKeyFile(const QString &path)
{
    if (std::optional<QByteArray> existing = readKeyFile(path))
        return *existing;

    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        keyFileError(dir, QStringLiteral("无法创建目录"));

    // Written under a name of our own, then moved to the real name without replacing: the file
    // a reader sees is always complete, and the process that loses the race reads the winner's.
    QByteArray key = crypto::randomBytes(kKeySize);
    const QString temp = QStringLiteral("%1/.key-%2-%3")
                             .arg(dir)
                             .arg(QCoreApplication::applicationPid())
                             .arg(QString::fromLatin1(crypto::randomBytes(6).toHex()));
    {
        QFile file(temp);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            crypto::cleanse(key);
            keyFileError(temp, file.errorString());
        }
        bool written = file.write(key) == kKeySize && file.flush();
        const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
        written = written && handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != FALSE;
        file.close();
        if (!written) {
            QFile::remove(temp);
            crypto::cleanse(key);
            keyFileError(temp, QStringLiteral("写入失败"));
        }
    }
    const std::wstring from = QDir::toNativeSeparators(temp).toStdWString();
    const std::wstring to = QDir::toNativeSeparators(path).toStdWString();
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        QFile::remove(temp);
        crypto::cleanse(key);
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
            if (std::optional<QByteArray> winner = readKeyFile(path))
                return *winner;
        }
        keyFileError(path, QStringLiteral("无法保存密钥文件（%1）").arg(error));
    }
    return key;
}

} // namespace storekey

#endif // _WIN32
