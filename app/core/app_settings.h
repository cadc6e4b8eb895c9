#pragma once

// Settings every process fixes once during start-up and only reads afterwards: the distributor's
// package settings (application name, address text, version) and the backend's base address.
// Start-up sets them; tests replace them for a scope with the Scoped… guards below.

#include "core/json.h"

#include <QString>

#include <optional>

struct RuntimePackageConfig {
    QString appName;
    QString backendTxtUrl;
    QString versionName;
    qint64 versionCode = 0;

    static RuntimePackageConfig fromJson(const Json &map);
    Json toJson() const;

    bool operator==(const RuntimePackageConfig &) const = default;
};

// Process-wide settings, defaults until start-up read the package file.
const RuntimePackageConfig &runtimePackageConfig();
void setRuntimePackageConfig(const RuntimePackageConfig &config);

// `appName` when set, else "Yarlo".
QString effectivePackagedAppName();
QString effectiveBackendTXTURL();

// The backend's base address; none until the address text named one.
const std::optional<QString> &backendBaseUrl();
void setBackendBaseUrl(std::optional<QString> url);

// `path` under the backend's base address ("/x" and "x" alike); none without an address.
std::optional<QString> backendUrlOf(const QString &path);

// Replaces a process-wide setting until the end of the scope.
class ScopedBackendBaseUrl {
public:
    explicit ScopedBackendBaseUrl(std::optional<QString> url) : m_saved(backendBaseUrl())
    {
        setBackendBaseUrl(std::move(url));
    }
    ~ScopedBackendBaseUrl() { setBackendBaseUrl(m_saved); }
    ScopedBackendBaseUrl(const ScopedBackendBaseUrl &) = delete;
    ScopedBackendBaseUrl &operator=(const ScopedBackendBaseUrl &) = delete;

private:
    std::optional<QString> m_saved;
};

class ScopedRuntimePackageConfig {
public:
    explicit ScopedRuntimePackageConfig(const RuntimePackageConfig &config)
        : m_saved(runtimePackageConfig())
    {
        setRuntimePackageConfig(config);
    }
    ~ScopedRuntimePackageConfig() { setRuntimePackageConfig(m_saved); }
    ScopedRuntimePackageConfig(const ScopedRuntimePackageConfig &) = delete;
    ScopedRuntimePackageConfig &operator=(const ScopedRuntimePackageConfig &) = delete;

private:
    RuntimePackageConfig m_saved;
};
