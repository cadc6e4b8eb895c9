/*
 * Seals outgoing JSON and opens incoming answers. Outgoing values are dumped to text, encrypted
 * and Base64-encoded. Incoming bodies pass through readObject, which trims, decrypts when needed,
 * repairs the encoding and parses, and then through takeData, which checks the code and moves the
 * payload out. Both directions share one key, read once and used as key and IV alike.
 */
#include "backend/envelope.h"

#include "backend/crypto.h"
#include "core/build_keys.h"
#include "core/errors.h"

#include <QString>

namespace envelope {

namespace {

const QByteArray &bodyKey()
{
    // Built on the first call and kept, so later calls only hand out a reference.
    static const QByteArray key = build::bodyKey();
    return key;
}

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Returns a view into the caller's bytes without copying; text made only of white space gives an
// empty view.
QByteArrayView trimAscii(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isAsciiSpace(text[begin]))
        ++begin;
    while (end > begin && isAsciiSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace

QByteArray sealText(QByteArrayView utf8)
{
    return crypto::base64Encode(crypto::aes128CbcEncrypt(utf8, bodyKey(), bodyKey()));
}

QByteArray seal(const Json &value)
{
    // The dumped text needs a name of its own, because the view passed on points into it.
    const std::string text = json::dump(value);
    return sealText(QByteArrayView(text.data(), qsizetype(text.size())));
}

QByteArray unseal(QByteArrayView base64)
{
    auto cipher = crypto::base64Decode(base64);
    if (!cipher)
        throw ResponseDecodeError(QStringLiteral("响应解码失败：不是有效的 Base64 文本"));
    try {
        return crypto::aes128CbcDecrypt(std::move(*cipher), bodyKey(), bodyKey());
    } catch (const crypto::CryptoError &e) {
        // Callers of unseal see one error type for both failing steps; the cipher's message is
        // kept.
        throw ResponseDecodeError(QString::fromUtf8(e.what()));
    }
}

Json readObject(QByteArrayView body)
{
    // `text` is the current reading and `owned` holds its bytes once they are no longer the
    // caller's. Each assignment to `owned` invalidates the old view, so `text` must be pointed at
    // it again straight after.
    QByteArray owned;
    QByteArrayView text = trimAscii(body);
    if (!text.isEmpty() && (uchar(text.front()) >= 0x80 || uchar(text.back()) >= 0x80)) {
        // White space beyond ASCII (or bytes that are not UTF-8) at an end: only the full text
        // reading knows what to trim. Rare enough to pay for the conversion.
        owned = QString::fromUtf8(body).trimmed().toUtf8();
        text = owned;
    }
    if (text.isEmpty())
        throw ResponseDecodeError(QStringLiteral("服务器返回了空响应"));
    // "{" is not in either Base64 alphabet, so the first character is enough to tell clear JSON
    // from a sealed body.
    if (text.front() != '{') {
        owned = unseal(text);
        text = owned;
    }
    // Done after decryption so that both clear and decrypted text reach the parser as valid UTF-8.
    if (!text.isValidUtf8()) {
        owned = QString::fromUtf8(text).toUtf8();
        text = owned;
    }
    json::ParseFailure failure;
    Json value = json::parse(std::string_view(text.data(), size_t(text.size())), &failure);
    if (value.is_discarded()) {
        if (failure.tooDeep)
            throw ResponseDecodeError(QStringLiteral("响应的 JSON 嵌套层数过多"));
        if (failure.tooManyMembers)
            throw ResponseDecodeError(QStringLiteral("响应的 JSON 对象成员过多"));
        throw ResponseDecodeError(
            QStringLiteral("响应不是有效的 JSON（第 %1 个字节处）").arg(qulonglong(failure.byte)));
    }
    if (!value.is_object())
        throw ResponseFormatError();
    return value;
}

Json takeData(Json &&envelope)
{
    // The default of 1 makes an unreadable code a failure. {"code":0,"data":[1]} yields [1].
    if (json::integer(json::at(envelope, "code"), 1) == 0) {
        const auto it = envelope.find("data");
        // Moves the payload out instead of copying it, which is why the envelope is taken as an
        // rvalue.
        return it == envelope.end() ? Json() : std::move(*it);
    }
    const auto message = json::textForm(json::at(envelope, "msg"));
    throw ApiError(
        message.value_or(QStringLiteral("请求失败")), json::integer(json::at(envelope, "code"), 1));
}

Json readAnswer(QByteArrayView body)
{
    return takeData(readObject(body));
}

} // namespace envelope
