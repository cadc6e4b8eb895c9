/*
 * Finds the running executable's version through one reader slot shared by the whole process. An
 * empty slot means the symbol exported by the host is looked up instead. Nothing is cached, so a
 * replaced reader counts from the next call.
 */
#include "core/version_info.h"

#include <stdexcept>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

ExecutableVersionReader &currentReader()
{
    static ExecutableVersionReader reader;
    return reader;
}

ExecutableVersion platformVersion()
{
    // The host executable exports "yarlo_file_version" ("1.0.0+1"); a process without it (a test
    // binary, for instance) has no version information.
    const char *text = nullptr;
#ifdef Q_OS_WIN
    text = reinterpret_cast<const char *>(
        GetProcAddress(GetModuleHandleW(nullptr), "yarlo_file_version"));
#else
    text = static_cast<const char *>(dlsym(RTLD_DEFAULT, "yarlo_file_version"));
#endif
    if (!text)
        throw std::runtime_error("no version information");
    return parseVersionNotation(QString::fromUtf8(text));
}

} // namespace

ExecutableVersion parseVersionNotation(const QString &text)
{
    // Splits at the first plus: "1.0.0+1" gives "1.0.0" and "1", while "1.0.0" leaves the build
    // number empty.
    const qsizetype plus = text.indexOf(u'+');
    if (plus < 0)
        return { text.trimmed(), QString() };
    return { text.left(plus).trimmed(), text.mid(plus + 1).trimmed() };
}

ExecutableVersion readExecutableVersion()
{
    if (currentReader())
        return currentReader()();
    return platformVersion();
}

void setExecutableVersionReader(ExecutableVersionReader reader)
{
    currentReader() = std::move(reader);
}

// The current reader is copied before the body replaces it, so nested scopes unwind to the right
// one.
ScopedExecutableVersionReader::ScopedExecutableVersionReader(ExecutableVersionReader reader)
    : m_saved(currentReader())
{
    setExecutableVersionReader(std::move(reader));
}

ScopedExecutableVersionReader::~ScopedExecutableVersionReader()
{
    setExecutableVersionReader(std::move(m_saved));
}
