/*
 * Checks how a record's accessors choose a value from raw JSON: which key wins, when the next one
 * is tried, what is trimmed and which default remains. A table pairs JSON text with an accessor
 * and its expected text, and one loop runs it under the backend address that the row asks for. A
 * second test covers storage of the record and comparison by id.
 */
#include "backend/backend_address.h"
#include "backend/vod.h"

#include <gmock/gmock.h>

#include <functional>
#include <optional>

namespace {

struct Case {
    const char *name;
    const char *record;
    // Holds either a pointer to a member function or a free function, so one loop can call them
    // all; whatever it holds must yield a QString.
    std::function<QString(const Vod &)> accessor;
    const char *expected;
    // No value means that no backend address is set, which is a different case from an address
    // that is an empty string; both are tried with the hero accessor.
    std::optional<QString> baseUrl = std::nullopt;
};

// The id is a number, so it is turned into decimal text here to fit the table's QString accessors.
QString idText(const Vod &v)
{
    return QString::number(v.id());
}

} // namespace

TEST(Vod, AccessorsWithTheirFallbacksAndDefaults)
{
    const QString base = QStringLiteral("http://media.example:8080/site");
    const auto name = &Vod::name;
    const auto cover = &Vod::cover;
    const auto slide = &Vod::slide;
    const auto score = &Vod::score;
    const auto hero = &Vod::heroVideoUrl;
    const auto gif = &Vod::heroGifUrl;
    const auto play = &Vod::playUrl;

    // For ids and names, only a missing or null first key leads to the second: "abc" is present,
    // so the id becomes 0 and the 7 under id is not used. Picture keys are also passed over when
    // blank or holding the text null. For playUrl, the "x" under url is no http address, so the
    // search goes on in key order and enters a, then b, reaching the deep address before it gets
    // to z.
    const std::vector<Case> cases = {
        { "id from text", R"({"vod_id":"42","id":7})", idText, "42" },
        { "id falls back when null", R"({"vod_id":null,"id":7})", idText, "7" },
        { "id does not fall back from bad text", R"({"vod_id":"abc","id":7})", idText, "0" },
        { "id in hexadecimal with spaces", R"({"vod_id":" 0x1F "})", idText, "31" },
        { "id negative from id", R"({"id":"-5"})", idText, "-5" },
        { "id of a real is not an integer", R"({"vod_id":42.0})", idText, "0" },
        { "id missing", R"({})", idText, "0" },

        { "empty name stays empty", R"({"vod_name":"","name":"别名"})", name, "" },
        { "name falls back when null", R"({"vod_name":null,"name":"别名"})", name, "别名" },
        { "name default", R"({})", name, "未命名视频" },
        { "name not trimmed", R"({"vod_name":" 山海 "})", name, " 山海 " },
        { "name of a number", R"({"name":2046})", name, "2046" },

        { "cover skips the text null and trims",
            R"({"vod_pic_thumb":"null","vod_pic":"  img/a.jpg "})", cover, "img/a.jpg" },
        { "cover skips blanks and nulls", R"({"vod_pic_thumb":"   ","vod_pic":null,"pic":"p.png"})",
            cover, "p.png" },
        { "cover stays relative with a base", R"({"vod_pic":"/upload/c.jpg"})", cover,
            "/upload/c.jpg", base },
        { "cover none", R"({"vod_pic_thumb":"null"})", cover, "" },
        { "slide first", R"({"vod_pic_slide":"s.jpg","vod_pic_thumb":"t.jpg"})", slide, "s.jpg" },
        { "slide prefers vod_pic to the thumb", R"({"vod_pic":"p.jpg","vod_pic_thumb":"t.jpg"})",
            slide, "p.jpg" },
        { "slide falls back to cover", R"({"vod_pic_slide":" ","pic":"x.jpg"})", slide, "x.jpg" },

        { "hero with slash joins directly", R"({"pc_hero_video":"/media/a.mp4"})", hero,
            "http://media.example:8080/site/media/a.mp4", base },
        { "hero without slash gets one", R"({"hero_video":" media/a.mp4 "})", hero,
            "http://media.example:8080/site/media/a.mp4", base },
        { "hero absolute unchanged", R"({"carousel_video":"https://cdn.example/v.mp4"})", hero,
            "https://cdn.example/v.mp4", base },
        { "hero prefix is case-sensitive", R"({"pc_hero_video":"HTTP://x/v.mp4"})", hero,
            "http://media.example:8080/site/HTTP://x/v.mp4", base },
        { "hero with slash, no base", R"({"pc_hero_video":"/media/a.mp4"})", hero, "/media/a.mp4" },
        { "hero without slash, no base", R"({"hero_video":"media/a.mp4"})", hero, "media/a.mp4" },
        { "hero with empty base", R"({"hero_video":"media/a.mp4"})", hero, "media/a.mp4",
            QString("") },
        { "hero none stays empty with a base", R"({"pc_hero_video":"null"})", hero, "", base },
        { "gif order", R"({"carousel_gif":"c.gif","hero_gif":"/h.gif"})", gif,
            "http://media.example:8080/site/h.gif", base },

        { "episode list text is skipped",
            R"({"play_url":"第1集$abc#第2集$def","vod_play_url":" https://a.example/1.m3u8 "})",
            play, "https://a.example/1.m3u8" },
        { "address keys before other keys",
            R"({"z":"http://later.example","m3u8":"http://m.example"})", play, "http://m.example" },
        { "deep early value beats a shallow later one",
            R"({"url":"x","a":{"b":[{"c":"http://deep.example/1"}]},"z":"http://shallow.example"})",
            play, "http://deep.example/1" },
        { "address keys first inside nested objects",
            R"({"list":[{"name":"http://n.example","url":"http://u.example"}]})", play,
            "http://u.example" },
        { "other schemes and non-texts give nothing",
            R"({"url":"ftp://f.example","url1":8,"x":true,"y":null,"m3u8":["rtmp://r"]})", play,
            "" },

        { "score integer", R"({"vod_score":8})", score, "8" },
        { "score real keeps its fraction", R"({"vod_score":8.0})", score, "8.0" },
        { "score fallback", R"({"score":"9.1"})", score, "9.1" },
        { "score default", R"({})", score, "0.0" },

        { "type default", R"({})", &Vod::typeName, "影视" },
        { "type fallback", R"({"type_name":null,"vod_class":"动作"})", &Vod::typeName, "动作" },
        { "sub from blurb", R"({"vod_blurb":"简介"})", &Vod::sub, "简介" },
        { "content from blurb", R"({"vod_blurb":"简介"})", &Vod::content, "简介" },
        { "content before blurb", R"({"vod_content":"","vod_blurb":"简介"})", &Vod::content, "" },
        { "remarks fallback", R"({"remarks":"更新至10集"})", &Vod::remarks, "更新至10集" },
        { "year as number", R"({"vod_year":2024})", &Vod::year, "2024" },
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for every row, even one without an address, so that no row sees the address
        // of the row before. It has to be in place before the accessor runs, as hero addresses are
        // joined to it.
        const ScopedBackendBaseUrl backend(c.baseUrl);
        const Json record = Json::parse(c.record);
        // The expected literals hold UTF-8 bytes, so they are decoded explicitly before the
        // comparison.
        EXPECT_EQ(c.accessor(Vod(record)), QString::fromUtf8(c.expected));
    }
}

TEST(Vod, KeepsTheRecordWholeAndComparesById)
{
    // The stored record comes back exactly: key order, number kinds and unknown keys.
    const auto record = std::make_shared<const Json>(
        Json::parse(R"({"z":1,"vod_id":"5","a":8.0,"extra":{"k":[null]}})"));
    const Vod vod(record);
    const Vod copy = vod;
    // Comparing addresses, not contents, proves that the copy still refers to the very record
    // passed in and that no JSON was duplicated on the way.
    EXPECT_EQ(&copy.map(), record.get());
    EXPECT_EQ(json::dump(copy.map()), R"({"z":1,"vod_id":"5","a":8.0,"extra":{"k":[null]}})");

    // The ids match although one is the text "5" under vod_id and the other the number 5 under id;
    // the differing names play no part.
    EXPECT_EQ(vod, Vod(Json::parse(R"({"id":5,"vod_name":"另一个"})")));
    EXPECT_NE(vod, Vod(Json::parse(R"({"vod_id":6})")));
    // A default-constructed record still holds an object, not null, so code that reads map() can
    // look up keys in it.
    EXPECT_TRUE(Vod().map().is_object());
}
