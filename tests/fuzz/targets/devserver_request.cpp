// The reference backend's reading of a request body: Base64, the cipher, JSON, then the field
// readers its endpoints use. The first byte picks whether the rest is the body as sent or a
// plaintext sealed first.
#include "fuzz_target.h"

#include "api.h"

#include "backend/envelope.h"

YARLO_FUZZ_TARGET(devserver_request)
{
    if (size == 0)
        return;
    const QByteArrayView rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const std::string body = data[0] % 2 == 0 ? rest.toByteArray().toStdString()
                                              : envelope::sealText(rest).toStdString();
    try {
        const Json request = devserver::openRequest(body);
        for (const char *key : { "keyword", "vod_id", "page", "content", "vods", "filter" }) {
            try {
                devserver::field::optionalText(request, key);
            } catch (const devserver::ApiFailure &) {
            }
            try {
                devserver::field::optionalInt(request, key);
            } catch (const devserver::ApiFailure &) {
            }
            try {
                devserver::field::requiredWholeSeconds(request, key);
            } catch (const devserver::ApiFailure &) {
            }
            try {
                devserver::field::optionalArray(request, key);
                devserver::field::optionalObject(request, key);
                devserver::field::optionalBool(request, key);
            } catch (const devserver::ApiFailure &) {
            }
        }
        devserver::replaceInTexts(request, "a", "bb");
    } catch (const devserver::ApiFailure &) {
    }
}
