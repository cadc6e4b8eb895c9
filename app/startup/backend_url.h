#pragma once

// Discovery of the backend's base address from the address text the package file names.

#include "backend/http.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Process-wide; none until resolveBackendUrl found an address.
const std::optional<QString> &backendBaseUrl();
void setBackendBaseUrl(std::optional<QString> url);

// The first usable "http"/"https" line of an address text, trailing "/" removed from its path.
std::optional<QString> parseBackendUrlText(const QString &text);

// Fetches effectiveBackendTXTURL and stores what parseBackendUrlText finds; never fails.
QCoro::Task<> resolveBackendUrl(
    http::Timeouts timeouts = { std::chrono::seconds(5), std::chrono::seconds(5) });
