#pragma once

// The one JSON type of the program and the loose readers through which every value that comes
// from the backend or the preferences store is read. Backend values arrive as text or numbers
// almost at random; these readers are the single place that decides what they mean.

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>

using Json = nlohmann::ordered_json;

namespace json {

// Text form of a value: null is absent; text is itself; an integer is its decimal text; a real
// keeps at least one fraction digit (3.0 gives "3.0"); a truth value gives "true"/"false".
// Lists and objects give their compact JSON text.
std::optional<QString> textForm(const Json &value);

// Text form with the absent case as an empty text.
QString text(const Json &value);

// Text form of a JSON value, trimmed; an absent value gives "".
QString trimmedText(const Json &value);

// Integer reading of a text: surrounding white space ignored, an optional sign, then decimal
// digits or "0x" with hexadecimal digits. Anything else (also overflow) gives `fallback`.
qint64 parseInteger(QStringView text, qint64 fallback = 0);
std::optional<qint64> tryParseInteger(QStringView text);

// Integer reading of a value's text form; missing or null gives `fallback`.
qint64 integer(const Json &value, qint64 fallback = 0);

// `advTruthy`: a truth value is itself; otherwise the trimmed, lower-cased text form is true
// exactly for "1", "true", "yes" and "on".
bool advTruthy(const Json &value);

// Member of an object, or null when the value is not an object or the key is missing.
const Json &at(const Json &object, std::string_view key);

// "A, then B": the value under `a` unless it is missing or null, then the value under `b`.
const Json &either(const Json &object, std::string_view a, std::string_view b);

bool has(const Json &object, std::string_view key);

// Objects and lists nested deeper than this are refused when parsing. The serialiser, copies,
// the readers of play addresses and the conversions for the screens all recurse, so a few
// megabytes of "[" from a server would otherwise run the stack out; real records nest a handful
// of levels.
inline constexpr int kMaxDepth = 256;

// Members of one object beyond this are refused when parsing. The ordered object finds a key by
// walking its members, so building an object costs the square of its size: 10^5 keys held the
// UI thread for seconds. Real records have a few dozen keys, a whole configuration a few
// hundred.
inline constexpr int kMaxMembers = 10000;

// Why a text did not parse.
struct ParseFailure {
    std::size_t byte = 0; // where the text stops being JSON
    bool tooDeep = false; // nested deeper than kMaxDepth
    bool tooManyMembers = false; // an object with more than kMaxMembers members
};

// Parsing that never throws: a parse failure, also nesting beyond kMaxDepth or an object beyond
// kMaxMembers, gives a discarded value (is_discarded()) and, when asked, the reason.
Json parse(std::string_view text, ParseFailure *failure = nullptr);
Json parse(const QByteArray &utf8, ParseFailure *failure = nullptr);
Json parse(const QString &text, ParseFailure *failure = nullptr);

// Compact JSON text, invalid UTF-8 replaced so that serialising never throws.
std::string dump(const Json &value);
QByteArray dumpUtf8(const Json &value);
QString dumpText(const Json &value);

// Conversions between Qt text and JSON text values.
inline Json fromText(const QString &s)
{
    return Json(s.toStdString());
}

} // namespace json
