// The loose value readers and the catalogue record over whatever JSON a server sends.
#include "fuzz_target.h"

#include "backend/vod.h"
#include "core/json.h"

namespace {

// The results are dropped on purpose: the check is that each reader returns for whatever kind of
// value it is given. It is called on the whole input as well as on record members, so arrays,
// objects and null reach it too.
void readLoosely(const Json &value)
{
    json::textForm(value);
    json::trimmedText(value);
    json::integer(value, -1);
    json::advTruthy(value);
    json::parseInteger(json::text(value), 7);
}

} // namespace

YARLO_FUZZ_TARGET(json_values)
{
    const Json value = json::parse(std::string_view(reinterpret_cast<const char *>(data), size));
    // Bad text comes back from the parser as a discarded value, and there is nothing to read in
    // it.
    if (value.is_discarded())
        return;
    // What was parsed writes back to text that parses to the same value.
    YARLO_FUZZ_CHECK(json::parse(json::dump(value)) == value);

    readLoosely(value);
    Vod::findUrl(value);
    const auto each = [](const Json &record) {
        if (!record.is_object())
            return;
        for (const auto &[key, member] : record.items())
            readLoosely(member);
        const Vod vod(record);
        vod.id();
        vod.name();
        vod.remarks();
        vod.sub();
        vod.content();
        vod.score();
        vod.year();
        vod.typeName();
        Vod::absoluteMediaUrl(vod.cover());
        vod.slide();
        vod.heroGifUrl();
        vod.heroVideoUrl();
        const QString play = vod.playUrl();
        YARLO_FUZZ_CHECK(play.isEmpty() || play.startsWith(QLatin1String("http://"))
            || play.startsWith(QLatin1String("https://")));
        json::either(record, "vod_id", "id");
    };
    // An object is checked as one record. An array passes straight through here, and its elements
    // are taken one by one below; arrays nested deeper are not entered.
    each(value);
    if (value.is_array()) {
        for (const Json &element : value)
            each(element);
    }
}
