#pragma once

// The running executable's own version information, which the host exports as a symbol (on
// Windows its version resource carries the same "1.0.0+1"). Tests replace the reader.

#include <QString>

#include <functional>

struct ExecutableVersion {
    QString version; // e.g. "1.0.0"
    QString buildNumber; // e.g. "1"
};

using ExecutableVersionReader = std::function<ExecutableVersion()>;

// May throw; callers treat a failure as "no version information".
ExecutableVersion readExecutableVersion();

// Replaces the reader (nullptr restores the platform reader).
void setExecutableVersionReader(ExecutableVersionReader reader);

// Replaces the reader until the end of the scope.
class ScopedExecutableVersionReader {
public:
    explicit ScopedExecutableVersionReader(ExecutableVersionReader reader);
    ~ScopedExecutableVersionReader();
    ScopedExecutableVersionReader(const ScopedExecutableVersionReader &) = delete;
    ScopedExecutableVersionReader &operator=(const ScopedExecutableVersionReader &) = delete;

private:
    ExecutableVersionReader m_saved;
};

// Splits the "1.0.0+1" notation.
ExecutableVersion parseVersionNotation(const QString &text);
