/*
 * Holds the process-wide package settings and backend address, and derives values from them. Each
 * lives in a function-local static reached through one accessor, so it is built on first use and
 * does not depend on the initialisation order of other files. The setters assign into that same
 * object, so a reference obtained earlier shows the new value; code that must keep the old one,
 * like the scoped guards, needs a copy.
 */
#include "core/app_settings.h"

namespace {

RuntimePackageConfig &processConfig()
{
    static RuntimePackageConfig config;
    return config;
}

std::optional<QString> &processUrl()
{
    static std::optional<QString> url;
    return url;
}

QString settingText(const Json &map, std::string_view key)
{
    return json::trimmedText(json::at(map, key));
}

} // namespace

RuntimePackageConfig RuntimePackageConfig::fromJson(const Json &map)
{
    RuntimePackageConfig config;
    config.appName = settingText(map, "app_name");
    config.backendTxtUrl = settingText(map, "backend_txt_url");
    config.versionName = settingText(map, "version_name");
    // Both 12 and "12" give 12; a missing or unreadable code gives 0.
    config.versionCode = json::integer(json::at(map, "version_code"), 0);
    return config;
}

Json RuntimePackageConfig::toJson() const
{
    return Json { { "app_name", appName.toStdString() },
        { "backend_txt_url", backendTxtUrl.toStdString() },
        { "version_name", versionName.toStdString() }, { "version_code", versionCode } };
}

const RuntimePackageConfig &runtimePackageConfig()
{
    return processConfig();
}

void setRuntimePackageConfig(const RuntimePackageConfig &config)
{
    processConfig() = config;
}

QString effectivePackagedAppName()
{
    const QString name = runtimePackageConfig().appName;
    return name.isEmpty() ? QStringLiteral("Yarlo") : name;
}

QString effectiveBackendTXTURL()
{
    return runtimePackageConfig().backendTxtUrl;
}

const std::optional<QString> &backendBaseUrl()
{
    return processUrl();
}

void setBackendBaseUrl(std::optional<QString> url)
{
    processUrl() = std::move(url);
}

std::optional<QString> backendUrlOf(const QString &path)
{
    const std::optional<QString> &base = backendBaseUrl();
    // An empty address counts as none, so callers get no bare path that looks like a full address.
    if (!base || base->isEmpty())
        return std::nullopt;
    // Exactly one slash is added when the path has none: "x" and "/x" both end up as base + "/x".
    if (path.startsWith(u'/'))
        return *base + path;
    return *base + u'/' + path;
}
