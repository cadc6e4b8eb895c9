/*
 * Wraps the JSON library with parsing that has limits and reading that does not throw on
 * unexpected types. `parse` feeds parser events through `BoundedBuilder` and returns a discarded
 * value on failure. The readers build on each other: `at` finds a member or a shared null,
 * `textForm` turns a value into text, and `integer` and `advTruthy` interpret that text, so
 * numbers and numeric strings are treated alike.
 */
#include "core/json.h"

#include <limits>
#include <vector>

namespace json {

namespace {

const Json &nullJson()
{
    // Lookups that find nothing return a reference to this object, so it has to outlive every
    // call.
    static const Json kNull;
    return kNull;
}

// The library's own tree builder with a depth count in front of it. Its parser keeps its own
// nesting on the heap; only what is built from the result recurses.
class BoundedBuilder {
public:
    // The false turns off exceptions in the library's builder: a syntax error makes the parse
    // return false.
    explicit BoundedBuilder(Json &root) : m_builder(root, false) { }

    bool null() { return m_builder.null(); }
    bool boolean(bool value) { return m_builder.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return m_builder.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return m_builder.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t &text)
    {
        return m_builder.number_float(value, text);
    }
    bool string(Json::string_t &value) { return m_builder.string(value); }
    bool binary(Json::binary_t &value) { return m_builder.binary(value); }
    bool key(Json::string_t &value)
    {
        // Only objects have keys, so the innermost open container is the key's object.
        if (++m_members.back() > std::size_t(kMaxMembers)) {
            m_failure.tooManyMembers = true;
            return false;
        }
        return m_builder.key(value);
    }
    // `enter` comes first, so a container beyond the limit is never passed to the builder.
    bool start_object(std::size_t size) { return enter() && m_builder.start_object(size); }
    bool end_object()
    {
        leave();
        return m_builder.end_object();
    }
    bool start_array(std::size_t size) { return enter() && m_builder.start_array(size); }
    bool end_array()
    {
        leave();
        return m_builder.end_array();
    }
    bool parse_error(std::size_t position, const std::string &token, const Json::exception &error)
    {
        // Set for syntax errors only; when a limit stops the parse, the matching flag is set
        // instead.
        m_failure.byte = position;
        return m_builder.parse_error(position, token, error);
    }

    const ParseFailure &failure() const { return m_failure; }

private:
    bool enter()
    {
        // Tested before the push, so kMaxDepth nested containers are accepted and one more is
        // refused.
        if (int(m_members.size()) >= kMaxDepth) {
            m_failure.tooDeep = true;
            return false;
        }
        m_members.push_back(0);
        return true;
    }
    void leave() { m_members.pop_back(); }

    nlohmann::detail::json_sax_dom_parser<Json> m_builder;
    // Members seen so far in each open container, innermost last.
    std::vector<std::size_t> m_members;
    ParseFailure m_failure;
};

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

std::optional<QString> textForm(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return std::nullopt;
    case Json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
        return QString::number(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<std::uint64_t>());
    case Json::value_t::number_float:
    case Json::value_t::object:
    case Json::value_t::array:
    case Json::value_t::binary:
        // nlohmann writes reals in their shortest round-trip form and keeps ".0" on integral
        // values, which is exactly the text form wanted here.
        return QString::fromStdString(dump(value));
    }
    return std::nullopt;
}

QString text(const Json &value)
{
    return textForm(value).value_or(QString());
}

QString trimmedText(const Json &value)
{
    return text(value).trimmed();
}

std::optional<qint64> tryParseInteger(QStringView input)
{
    const QStringView s = input.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    if (i >= s.size())
        return std::nullopt;

    // Accumulate as a negative number so that the most negative value fits.
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    qint64 acc = 0;
    // Needs at least one character after the prefix: a bare "0x" goes to the decimal branch and
    // fails there at the "x". For "-0x1F" the total goes 0, -1, -31.
    if (s.size() - i > 2 && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        i += 2;
        for (; i < s.size(); ++i) {
            const int d = hexDigit(s[i]);
            if (d < 0)
                return std::nullopt;
            if (acc < (kMin + d) / 16)
                return std::nullopt;
            acc = acc * 16 - d;
        }
    } else {
        for (; i < s.size(); ++i) {
            const ushort u = s[i].unicode();
            if (u < '0' || u > '9')
                return std::nullopt;
            const int d = u - '0';
            // Tests for overflow before multiplying, as signed overflow is undefined. With the
            // total at -922337203685477580, a digit 8 gives exactly the minimum and passes; for a
            // digit 9 the bound is -922337203685477579, so the number is refused.
            if (acc < (kMin + d) / 10)
                return std::nullopt;
            acc = acc * 10 - d;
        }
    }
    if (negative)
        return acc;
    // The minimum has no positive counterpart in 64 bits, so it is valid only with a minus sign.
    if (acc == kMin)
        return std::nullopt;
    return -acc;
}

qint64 parseInteger(QStringView text, qint64 fallback)
{
    return tryParseInteger(text).value_or(fallback);
}

qint64 integer(const Json &value, qint64 fallback)
{
    const auto t = textForm(value);
    if (!t)
        return fallback;
    // Reals do not convert: 12.0 has the text form "12.0", whose dot fails the parse and gives the
    // fallback. Unsigned values beyond the signed range do the same.
    return parseInteger(*t, fallback);
}

bool advTruthy(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    // The number 1 is true by its text "1", while 1.0 becomes "1.0" and is false, as is a missing
    // value.
    const QString t = text(value).trimmed().toLower();
    return t == u"1" || t == u"true" || t == u"yes" || t == u"on";
}

const Json &at(const Json &object, std::string_view key)
{
    if (!object.is_object())
        return nullJson();
    const auto it = object.find(key);
    // The result refers into `object` and is valid only while that object lives and stays
    // unmodified.
    return it == object.end() ? nullJson() : *it;
}

const Json &either(const Json &object, std::string_view a, std::string_view b)
{
    const Json &first = at(object, a);
    return first.is_null() ? at(object, b) : first;
}

bool has(const Json &object, std::string_view key)
{
    // True for a member holding null as well, which `at` cannot tell from a missing one.
    return object.is_object() && object.contains(key);
}

Json parse(std::string_view text, ParseFailure *failure)
{
    Json value;
    BoundedBuilder builder(value);
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
        // Written on failure only, so after a success the caller's record keeps its earlier
        // content.
        if (failure)
            *failure = builder.failure();
        // The partly built `value` is left behind; callers test the result with `is_discarded`.
        return Json(Json::value_t::discarded);
    }
    return value;
}

Json parse(const QByteArray &utf8, ParseFailure *failure)
{
    return parse(std::string_view(utf8.constData(), size_t(utf8.size())), failure);
}

Json parse(const QString &text, ParseFailure *failure)
{
    return parse(text.toUtf8(), failure);
}

std::string dump(const Json &value)
{
    // Compact output with non-ASCII text kept as UTF-8. Invalid bytes are replaced, where the
    // library's default handling would throw.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QByteArray dumpUtf8(const Json &value)
{
    return QByteArray::fromStdString(dump(value));
}

QString dumpText(const Json &value)
{
    return QString::fromStdString(dump(value));
}

} // namespace json
