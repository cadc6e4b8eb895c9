// The address text behind the package file's address: the first usable line is the backend.
#include "fuzz_target.h"

#include "backend/backend_address.h"

YARLO_FUZZ_TARGET(address_text)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QString> found = parseBackendUrlText(text);
    if (!found)
        return;
    YARLO_FUZZ_CHECK(found->startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || found->startsWith(QLatin1String("https://"), Qt::CaseInsensitive));
    YARLO_FUZZ_CHECK(!found->contains(u'\n') && !found->contains(u'\r'));
    // The address is a fixed point: its own text reads back as itself.
    YARLO_FUZZ_CHECK(parseBackendUrlText(*found) == found);
}
