/*
 * Reads display fields out of a catalogue record without changing it. The accessors look up one or
 * more keys in the shared JSON object and turn what they find into text, a number or an address.
 * Two kinds of fallback are in use: `json::either` moves on only when a key is missing or null,
 * while `first` also skips blank text and the word "null".
 */
#include "backend/vod.h"

#include "core/app_settings.h"

namespace {

const std::shared_ptr<const Json> &emptyMap()
{
    // One shared empty object serves the default records, so creating them allocates no new JSON.
    static const auto kEmpty = std::make_shared<const Json>(Json::object());
    return kEmpty;
}

QString textOr(const Json &value, const QString &fallback)
{
    return json::textForm(value).value_or(fallback);
}

bool isWebAddress(const QString &text)
{
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}

} // namespace

Vod::Vod() : m_map(emptyMap()) { }

Vod::Vod(Json map) : m_map(std::make_shared<const Json>(std::move(map))) { }

// A null pointer is replaced by the empty object because `map()` dereferences the pointer without
// a test.
Vod::Vod(std::shared_ptr<const Json> map) : m_map(map ? std::move(map) : emptyMap()) { }

qint64 Vod::id() const
{
    // An unreadable "vod_id" gives 0 without a look at "id", since `either` chooses by null alone.
    // As equality compares ids, records without a readable id compare equal to each other.
    return json::integer(json::either(map(), "vod_id", "id"), 0);
}

QString Vod::name() const
{
    // The fallback title stands in for a missing or null value only; a name stored as "" stays
    // empty.
    return textOr(json::either(map(), "vod_name", "name"), QStringLiteral("未命名视频"));
}

QString Vod::remarks() const
{
    return json::text(json::either(map(), "vod_remarks", "remarks"));
}

QString Vod::sub() const
{
    return json::text(json::either(map(), "vod_sub", "vod_blurb"));
}

QString Vod::content() const
{
    return json::text(json::either(map(), "vod_content", "vod_blurb"));
}

QString Vod::score() const
{
    return textOr(json::either(map(), "vod_score", "score"), QStringLiteral("0.0"));
}

QString Vod::year() const
{
    return json::text(json::either(map(), "vod_year", "year"));
}

QString Vod::typeName() const
{
    return textOr(json::either(map(), "type_name", "vod_class"), QStringLiteral("影视"));
}

QString Vod::cover() const
{
    // The thumbnail comes before the full picture; `slide` does not try the thumbnail until its
    // own two keys have failed.
    return first(
        json::at(map(), "vod_pic_thumb"), json::at(map(), "vod_pic"), json::at(map(), "pic"));
}

QString Vod::slide() const
{
    // `cover` as the last candidate: it is already trimmed and never "null", so taking it when
    // the first two do not qualify is the same as passing it through `first`.
    const QString slide = first(json::at(map(), "vod_pic_slide"), json::at(map(), "vod_pic"));
    return slide.isEmpty() ? cover() : slide;
}

QString Vod::heroGifUrl() const
{
    // The address is chosen first and completed afterwards, so a relative path under an earlier
    // key wins over an absolute one under a later key.
    return absoluteMediaUrl(first(json::at(map(), "pc_hero_gif"), json::at(map(), "hero_gif"),
        json::at(map(), "carousel_gif")));
}

QString Vod::heroVideoUrl() const
{
    return absoluteMediaUrl(first(json::at(map(), "pc_hero_video"), json::at(map(), "hero_video"),
        json::at(map(), "carousel_video")));
}

QString Vod::playUrl() const
{
    return findUrl(map());
}

QString Vod::first(const Json &a, const Json &b, const Json &c)
{
    for (const Json *candidate : { &a, &b, &c }) {
        if (candidate->is_null())
            continue;
        // With the candidates "  ", "null" and " a.jpg " the first trims to nothing, the second is
        // refused as a word, and the result is "a.jpg".
        const QString text = json::trimmedText(*candidate);
        if (!text.isEmpty() && text != u"null")
            return text;
    }
    return QString();
}

QString Vod::absoluteMediaUrl(const QString &path)
{
    if (path.isEmpty() || isWebAddress(path))
        return path;
    // Without a known base address the relative path is returned unchanged, so the result is not
    // certain to be absolute.
    return backendUrlOf(path).value_or(path);
}

QString Vod::findUrl(const Json &value)
{
    if (value.is_string()) {
        // Text counts only if the whole trimmed string starts with a web scheme; an address in the
        // middle of a sentence is not found.
        const QString text = json::trimmedText(value);
        return isWebAddress(text) ? text : QString();
    }
    if (value.is_object()) {
        // The listed keys are tried in this order, each searched to its full depth. An object with
        // addresses under both "pic" and "url" therefore yields the one under "url", even if "pic"
        // is stored first.
        for (const char *key : { "play_url", "vod_play_url", "url", "url1", "m3u8" }) {
            QString found = findUrl(json::at(value, key));
            if (!found.isEmpty())
                return found;
        }
        // Visits the keys above a second time; they gave nothing before, so this changes no
        // result.
        for (const Json &member : value) {
            QString found = findUrl(member);
            if (!found.isEmpty())
                return found;
        }
        return QString();
    }
    if (value.is_array()) {
        for (const Json &element : value) {
            QString found = findUrl(element);
            if (!found.isEmpty())
                return found;
        }
    }
    return QString();
}
