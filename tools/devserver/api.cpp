/*
 * Turns request bodies into JSON objects, reads typed values out of them, and wraps answers for
 * sending. A handler passes the body through openRequest() and then asks the field readers for
 * each key. A reader that rejects a value throws ApiFailure through fail(), so code after a reader
 * can rely on the type it asked for. The text and paging helpers at the end keep no state.
 */
#include "api.h"

#include "backend/crypto.h"
#include "backend/envelope.h"
#include "core/build_keys.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace devserver {

Json okEnvelope(Json data)
{
    return Json { { "code", 0 }, { "msg", "ok" }, { "data", std::move(data) } };
}

Json errorEnvelope(int code, std::string_view message)
{
    return Json { { "code", code }, { "msg", std::string(message) }, { "data", nullptr } };
}

std::string sealAnswer(const Json &value, bool plain)
{
    return plain ? json::dump(value) : envelope::seal(value).toStdString();
}

Json openRequest(std::string_view body)
{
    const auto cipher = crypto::base64Decode(QByteArray(body.data(), qsizetype(body.size())));
    if (!cipher || cipher->isEmpty())
        fail(400, "请求数据不是有效的 Base64 文本");
    QByteArray plain;
    try {
        const QByteArray key = build::bodyKey();
        plain = crypto::aes128CbcDecrypt(*cipher, key, key);
    } catch (const crypto::CryptoError &) {
        // Only decryption errors are translated here; fail() throws an ApiFailure, which leaves
        // the function.
        fail(400, "请求数据解密失败");
    }
    json::ParseFailure failure;
    const Json parsed = json::parse(plain, &failure);
    if (parsed.is_discarded())
        fail(400,
            failure.tooDeep              ? "请求数据的嵌套层数过多"
                : failure.tooManyMembers ? "请求数据的对象成员过多"
                                         : "请求数据不是有效的 JSON");
    if (!parsed.is_object())
        fail(400, "请求数据必须是 JSON 对象");
    return parsed;
}

namespace field {

namespace {

[[noreturn]] void missing(std::string_view key)
{
    fail(400, "缺少参数：" + std::string(key));
}

[[noreturn]] void badType(std::string_view key)
{
    fail(400, "参数格式错误：" + std::string(key));
}

// Gives nothing for null, so the caller decides whether absence is an error. Whole numbers may
// also arrive as text, such as "12"; a real such as 3.0 is refused.
std::optional<std::int64_t> readInt(const Json &value, std::string_view key)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_number_integer()) {
        // An unsigned value above the signed maximum would turn negative in the conversion below,
        // so it is refused first.
        if (value.is_number_unsigned()
            && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            badType(key);
        return value.get<std::int64_t>();
    }
    if (value.is_string()) {
        if (auto n = json::tryParseInteger(QString::fromStdString(value.get<std::string>())))
            return *n;
    }
    badType(key);
}

} // namespace

std::int64_t requiredInt(const Json &body, std::string_view key)
{
    if (auto v = readInt(json::at(body, key), key))
        return *v;
    missing(key);
}

std::optional<std::int64_t> optionalInt(const Json &body, std::string_view key)
{
    return readInt(json::at(body, key), key);
}

std::int64_t requiredWholeSeconds(const Json &body, std::string_view key)
{
    const Json &value = json::at(body, key);
    if (value.is_null())
        missing(key);
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Converting a real that does not fit the integer type is undefined, so the range is
        // checked before the cast. 12.9 gives 12 and -0.5 gives 0.
        if (!std::isfinite(d) || std::fabs(d) > 1e12)
            badType(key);
        return std::int64_t(std::trunc(d));
    }
    // Null was ruled out above, so readInt() either returns a value or throws.
    return *readInt(value, key);
}

std::string requiredText(const Json &body, std::string_view key)
{
    // An empty string counts as present; only a missing or null value is reported as missing.
    if (auto v = optionalText(body, key))
        return *v;
    missing(key);
}

std::optional<std::string> optionalText(const Json &body, std::string_view key)
{
    const Json &value = json::at(body, key);
    if (value.is_null())
        return std::nullopt;
    if (value.is_string()) {
        // SQLite ends a LIKE pattern at a NUL, so "\0x" would match every title; no field of
        // the API has a use for control characters of that kind.
        const std::string &text = value.get_ref<const std::string &>();
        if (text.find('\0') != std::string::npos)
            fail(400, "参数不能包含空字符：" + std::string(key));
        return text;
    }
    if (value.is_number())
        return json::text(value).toStdString();
    badType(key);
}

std::optional<bool> optionalBool(const Json &body, std::string_view key)
{
    const Json &value = json::at(body, key);
    if (value.is_null())
        return std::nullopt;
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer()) {
        // Other integers, such as 2, fall through to the type error at the end.
        const auto n = value.get<std::int64_t>();
        if (n == 0 || n == 1)
            return n == 1;
    }
    if (value.is_string()) {
        // The words are matched in lower case only, after trimming: " true " is accepted, "True"
        // is not.
        const std::string t = trimmed(value.get<std::string>());
        if (t == "true" || t == "1")
            return true;
        if (t == "false" || t == "0")
            return false;
    }
    badType(key);
}

Json optionalArray(const Json &body, std::string_view key)
{
    const Json &value = json::at(body, key);
    if (value.is_null())
        return Json::array();
    if (!value.is_array())
        badType(key);
    return value;
}

Json optionalObject(const Json &body, std::string_view key)
{
    const Json &value = json::at(body, key);
    if (value.is_null())
        return Json::object();
    if (!value.is_object())
        badType(key);
    return value;
}

} // namespace field

std::int64_t pageOffset(std::int64_t page, std::int64_t size)
{
    const std::int64_t before = std::max<std::int64_t>(page, 1) - 1;
    // Dividing the maximum by the size tests for overflow without causing it. Page 3 of 20 rows
    // gives 40; a product too large to hold gives the maximum.
    if (size > 0 && before > std::numeric_limits<std::int64_t>::max() / size)
        return std::numeric_limits<std::int64_t>::max();
    return before * size;
}

std::string trimmed(std::string_view text)
{
    // Going through QString also strips Unicode spaces, such as the full-width one.
    return QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toStdString();
}

std::size_t utf8Length(std::string_view text)
{
    std::size_t n = 0;
    for (unsigned char c : text) {
        // Continuation bytes have the form 10xxxxxx and are skipped, so the six bytes of "影片"
        // count as 2.
        if ((c & 0xC0) != 0x80)
            ++n;
    }
    return n;
}

Json replaceInTexts(Json value, std::string_view from, std::string_view to)
{
    if (value.is_string()) {
        std::string &s = value.get_ref<std::string &>();
        // The search resumes after the inserted text, so a `to` that contains `from` is not
        // replaced again.
        for (size_t pos = s.find(from); pos != std::string::npos;
             pos = s.find(from, pos + to.size()))
            s.replace(pos, from.size(), to);
    } else if (value.is_structured()) {
        for (auto &element : value)
            element = replaceInTexts(std::move(element), from, to);
    }
    return value;
}

} // namespace devserver
