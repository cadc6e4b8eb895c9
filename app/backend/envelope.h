#pragma once

// The envelope every request and answer travels in: JSON text, UTF-8, AES-128-CBC with PKCS#7
// padding under the body key (key and IV are the same 16 bytes), standard Base64 with padding.
// Answers may also come in clear; they then begin with "{".

#include "core/json.h"

#include <QByteArray>
#include <QByteArrayView>

namespace envelope {

// The Base64 text of the encrypted JSON text of `value`.
QByteArray seal(const Json &value);
// The same for JSON text that is already UTF-8.
QByteArray sealText(QByteArrayView utf8);

// The UTF-8 plaintext of an encrypted body; both Base64 alphabets are accepted. Fails with
// ResponseDecodeError. Invalid UTF-8 is left to the caller.
QByteArray unseal(QByteArrayView base64);

// The answer body as one JSON object: trimmed, decrypted unless it begins with "{", invalid
// UTF-8 replaced with U+FFFD, parsed. Fails with ResponseDecodeError (empty, not Base64, not
// decryptable, not JSON, nested deeper than json::kMaxDepth) or ResponseFormatError (JSON, but
// not an object).
Json readObject(QByteArrayView body);

// The "data" of an envelope whose "code" reads as 0 (null when absent); any other code fails
// with ApiError carrying "msg". A missing, null or unreadable code counts as 1.
Json takeData(Json &&envelope);

// readObject, then takeData.
Json readAnswer(QByteArrayView body);

} // namespace envelope
