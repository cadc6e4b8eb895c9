#pragma once

// Which addresses the engine opens: http and https addresses and files that exist on this
// machine. Anything else (the engine's own lavfi://, av://, edl:// and similar schemes, ftp,
// data, missing files) is refused before the engine sees it, so an address handed over by the
// backend can never make the engine read devices, run filter graphs or assemble local files.

#include <QString>

namespace media {

// The form handed to the engine: an http/https address unchanged, a local file as its absolute
// path. Throws AppError with a readable text for every other address.
QString playableAddress(const QString &url);

} // namespace media
