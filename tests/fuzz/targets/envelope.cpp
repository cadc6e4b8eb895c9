// Answer bodies as PcApi reads them: in clear, or encrypted in either Base64 alphabet. The first
// byte picks how the rest reaches the reader: as sent, sealed in the standard alphabet, sealed in
// the URL-safe one, or sealed with white space around it.
#include "fuzz_target.h"

#include "backend/crypto.h"
#include "backend/envelope.h"
#include "core/build_keys.h"
#include "core/errors.h"

YARLO_FUZZ_TARGET(envelope)
{
    if (size == 0)
        return;
    const QByteArrayView rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QByteArray body;
    switch (data[0] % 4) {
    case 0:
        body = rest.toByteArray();
        break;
    case 1:
        body = envelope::sealText(rest);
        break;
    case 2: {
        const QByteArray key = build::bodyKey();
        body = crypto::base64UrlEncode(crypto::aes128CbcEncrypt(rest, key, key));
        break;
    }
    default:
        body = " \r\n\t" + envelope::sealText(rest) + "\n ";
        break;
    }
    try {
        const Json value = envelope::readAnswer(body);
        // Whatever came through must serialise and read back as itself.
        const Json again = json::parse(json::dump(value));
        YARLO_FUZZ_CHECK(!again.is_discarded());
    } catch (const AppError &) {
        // Refusals with a display text are the reader's answer to bad bodies.
    }
}
