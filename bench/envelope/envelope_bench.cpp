// The envelope sits on the path of every page the client shows: a catalogue answer is sealed by
// the backend and opened by the client. This measures one seal plus one open of a 200-title
// answer against the JSON work alone (parse plus dump of the same text).

#include "backend/envelope.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include <unistd.h>

namespace {

// Builds one catalogue answer of 200 made-up titles and times sealing and opening it, together and
// apart, beside a plain JSON round trip. The answer and its text are function-local statics shared
// by the benchmarks; main asks for both before any benchmark runs, so building them is not timed.
// The library hands finished runs to Collector, which stores one time per benchmark, and main
// turns two of these into the ratio. The exit code is 1 when either of the two is absent.
Json catalogueAnswer()
{
    Json list = Json::array();
    for (int i = 0; i < 200; ++i) {
        const std::string n = std::to_string(i);
        std::string episodes;
        for (int e = 1; e <= 6; ++e) {
            // Separates the episodes without leaving a mark at the end: six episodes get five of
            // them.
            if (e > 1)
                episodes += '#';
            episodes += "第" + std::to_string(e) + "集$https://media.example.com/vod/" + n + "/"
                + std::to_string(e) + "/index.m3u8";
        }
        std::string content;
        for (int k = 0; k < 5; ++k)
            content += "山海之间，一段关于旅途与归来的故事徐徐展开。";
        // Remainders of i vary the fields from title to title: title 89 scores 89 / 10.0 + 1.0 =
        // 9.9 and title 90 is back at 1.0.
        list.push_back({
            { "vod_id", 10000 + i },
            { "vod_name", "山海旅人 第" + n + "部" },
            { "vod_sub", "Shanhai " + n },
            { "type_id", i % 7 },
            { "type_name", i % 2 ? "电视剧" : "电影" },
            { "vod_pic", "/upload/vod/2024/" + n + ".jpg" },
            { "vod_pic_thumb", "/upload/vod/2024/" + n + "_thumb.jpg" },
            { "vod_remarks", "更新至" + std::to_string(i % 40 + 1) + "集" },
            { "vod_score", (i % 90) / 10.0 + 1.0 },
            { "vod_year", std::to_string(1990 + i % 35) },
            { "vod_area", "大陆" },
            { "vod_actor", "演员甲,演员乙,演员丙" },
            { "vod_content", content },
            { "vod_play_from", "line1$$$line2" },
            { "vod_play_url", episodes },
            { "vod_hits", i * 37 },
        });
    }
    // The total repeats the loop's bound by hand, so change both together.
    return Json { { "code", 0 }, { "msg", "成功" },
        { "data", { { "list", list }, { "total", 200 } } } };
}

const Json &answer()
{
    static const Json value = catalogueAnswer();
    return value;
}

const std::string &answerText()
{
    static const std::string text = json::dump(answer());
    return text;
}

void envelopeSealAndOpen(benchmark::State &state)
{
    for (auto _ : state) {
        const QByteArray sealed = envelope::seal(answer());
        Json data = envelope::readAnswer(sealed);
        benchmark::DoNotOptimize(data);
    }
}

void plainParseAndDump(benchmark::State &state)
{
    // The JSON work the envelope cannot avoid: the text parsed once and written once.
    for (auto _ : state) {
        Json value = Json::parse(answerText());
        std::string text = json::dump(value);
        benchmark::DoNotOptimize(text);
    }
}

void envelopeSealOnly(benchmark::State &state)
{
    for (auto _ : state) {
        QByteArray sealed = envelope::seal(answer());
        benchmark::DoNotOptimize(sealed);
    }
}

void envelopeOpenOnly(benchmark::State &state)
{
    // Sealed once ahead of the loop, so that only the opening is timed.
    const QByteArray sealed = envelope::seal(answer());
    for (auto _ : state) {
        Json data = envelope::readAnswer(sealed);
        benchmark::DoNotOptimize(data);
    }
}

BENCHMARK(envelopeSealAndOpen)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5);
BENCHMARK(plainParseAndDump)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5);
// With no repetitions set there is no median row; Collector takes the single run instead.
BENCHMARK(envelopeSealOnly)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(envelopeOpenOnly)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// Keeps the median of the repeated runs (machines here are noisy).
class Collector : public benchmark::ConsoleReporter {
public:
    Collector() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) { }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // With five repetitions the single runs are passed over and the median aggregate is
            // kept; otherwise the one run is the result. The key is the bare function name,
            // without the suffixes the library adds for time and repetitions, so main can look it
            // up.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1)
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    // Times are in the unit each benchmark registered, microseconds throughout.
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("catalogue answer: %zu bytes of JSON, %lld bytes sealed\n", answerText().size(),
        static_cast<long long>(envelope::seal(answer()).size()));
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    const auto &m = collector.medians;
    for (const auto &[name, us] : m)
        std::printf("%-22s %10.1f µs per call\n", name.c_str(), us);
    // A --benchmark_filter argument can leave either one out, and at() would then throw.
    if (m.count("envelopeSealAndOpen") && m.count("plainParseAndDump")) {
        std::printf("ratio %.2f\n", m.at("envelopeSealAndOpen") / m.at("plainParseAndDump"));
        return 0;
    }
    std::printf("ratio n/a\n");
    return 1;
}
