#pragma once

// Discovery of the backend's base address from the address text the package file names. Start-up
// runs it once; the state may run it again when no address was found then.

#include "backend/http.h"
#include "core/app_settings.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The first usable "http"/"https" line of an address text, trailing "/" removed from its path.
std::optional<QString> parseBackendUrlText(const QString &text);

// Fetches effectiveBackendTXTURL and stores what parseBackendUrlText finds; never fails.
QCoro::Task<> resolveBackendUrl(
    http::Timeouts timeouts = { std::chrono::seconds(5), std::chrono::seconds(5) });
