/*
 * Builds the cache of generated clips, hero art, posters, slides and the logo with ffmpeg, and
 * maps request paths and addresses back onto it. mediaPlan() turns the clip pool and the titles
 * into jobs, each holding command templates, a caption and its output paths; prepareMedia() skips
 * the jobs whose manifest key and files are still in place and shares the rest among worker
 * threads. Outputs are made under temporary names and renamed, and only then recorded in the
 * manifest, so an interrupted run repeats just what it had not recorded. A mutex-guarded set of
 * child processes lets another thread end running ffmpeg commands.
 */
#include "media.h"

#include "core/json.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

namespace devserver {

namespace {

// Bump when the look of generated files changes, so old caches are regenerated.
constexpr std::string_view kGeneratorVersion = "media-v1";
constexpr char kRegularFont[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr char kBoldFont[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";
constexpr char kManifest[] = ".manifest.json";
// Stands between an output's name and the process id in temporary names, as in
// "clips/e01.mp4.part-123". removeLeftovers() deletes whatever carries it, so no final output name
// may contain it.
constexpr char kTempMark[] = ".part-";

// Guards g_children, which worker threads change while terminateMediaJobs() may walk it from
// another thread.
std::mutex g_childrenMutex;
std::set<pid_t> g_children;

std::vector<std::string> ffmpegPrefix()
{
    // "-nostdin" and "-y" keep ffmpeg from waiting for an answer. The "error" level keeps the log
    // to real problems, so its last line can serve as the reason for a failure.
    return { "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y" };
}

std::vector<std::string> command(std::initializer_list<std::string> args)
{
    auto out = ffmpegPrefix();
    out.insert(out.end(), args);
    return out;
}

// Builds a drawtext filter that reads its text from a file and does no expansion, so quotes,
// colons and percent signs in a title need no escaping. "{text}" stays in place until substitute()
// puts in the job's caption file.
std::string caption(std::string_view font, int size, std::string_view position)
{
    return "drawtext=fontfile=" + std::string(font)
        + ":textfile={text}:expansion=none:fontsize=" + std::to_string(size)
        + ":fontcolor=white:shadowcolor=black@0.7:shadowx=2:shadowy=2:" + std::string(position);
}

// Font size at which a caption of `chars` characters fits into `width` pixels.
int fitting(size_t chars, int width, int largest)
{
    // Takes a character as roughly as wide as the font size. With width 420 and largest 56, 6
    // characters give 70, capped to 56; 10 give 42; 60 give 7, raised to 12, which may overrun the
    // width. The inner max keeps an empty name from dividing by zero.
    return std::max(12, std::min(largest, int(width / std::max<size_t>(chars, 1))));
}

// Makes one clip in two forms, an MP4 file and a directory with an HLS playlist and its segments.
// `index` sets the pitch of the tone, 330 Hz for the first clip and 20 Hz more for each one after
// it. The pitch is part of the command and so of the job key: reordering the pool regenerates the
// clips that moved.
MediaJob clipJob(const Clip &clip, int index)
{
    MediaJob job;
    job.outputs = { { "clips/" + clip.name + ".mp4", false }, { "clips/" + clip.name, true } };
    job.text = clip.caption;
    job.cost = clip.seconds;
    const std::string d = std::to_string(clip.seconds);
    // The caption is drawn literally, but the running clock leaves expansion on, because "%{pts}"
    // has to be evaluated for every frame.
    const std::string filter = "[0:v]drawtext=fontfile=" + std::string(kBoldFont)
        + ":textfile={text}:expansion=none:fontsize=64:fontcolor=white:box=1:boxcolor=black@0.6:"
          "boxborderw=16:x=(w-tw)/2:y=(h-th)/2-20,drawtext=fontfile="
        + std::string(kRegularFont)
        + ":text='%{pts\\:hms}':fontsize=28:fontcolor=yellow:box=1:boxcolor=black@0.6:x=20:"
          "y=h-50[v]";
    // A keyframe every 30 frames at 15 frames a second is one every 2 seconds, the segment length
    // asked for below. Change the rate, "-g" or "-hls_time" together. The format is named outright
    // because the temporary output name does not end in ".mp4".
    job.commands.push_back(command({ "-f", "lavfi", "-i", "smptebars=s=640x360:r=15:d=" + d, "-f",
        "lavfi", "-i",
        "sine=f=" + std::to_string(330 + 20 * index) + ":beep_factor=4:sample_rate=44100:d=" + d,
        "-filter_complex", filter, "-map", "[v]", "-map", "1:a", "-c:v", "libx264", "-preset",
        "ultrafast", "-crf", "30", "-g", "30", "-keyint_min", "30", "-sc_threshold", "0",
        "-pix_fmt", "yuv420p", "-threads", "1", "-c:a", "libmp3lame", "-b:a", "64k", "-ac", "1",
        "-shortest", "-movflags", "+faststart", "-f", "mp4", "{out0}" }));
    // Cuts the finished MP4 into segments without encoding again, so it must run after the first
    // command, and cuts can fall only on the keyframes set there.
    job.commands.push_back(
        command({ "-i", "{out0}", "-c", "copy", "-f", "hls", "-hls_time", "2", "-hls_playlist_type",
            "vod", "-hls_segment_filename", "{out1}/seg_%03d.ts", "{out1}/index.m3u8" }));
    return job;
}

MediaJob heroVideoJob(const TitleArt &title)
{
    MediaJob job;
    const std::string id = std::to_string(title.vodId);
    job.outputs = { { "hero/" + id + ".mp4", false } };
    job.text = title.name;
    // Cost only orders the plan and is no measured time: 10 puts hero videos after every clip, the
    // shortest of which costs 20.
    job.cost = 10;
    // The name drifts in the upper right, clear of the hero's text block at the lower left.
    const int size = fitting(QString::fromStdString(title.name).size(), 420, 56);
    // The drift has a period of 8 seconds, the length of the video, so the name does not jump when
    // playback loops. The title id as seed gives a title the same gradient settings on each run.
    job.commands.push_back(
        command({ "-f", "lavfi", "-i", "gradients=s=960x540:r=25:d=8:speed=0.03:n=4:seed=" + id,
            "-vf", caption(kBoldFont, size, "x=w-tw-80+30*sin(2*PI*t/8):y=h*0.15"), "-an", "-c:v",
            "libx264", "-preset", "ultrafast", "-crf", "28", "-pix_fmt", "yuv420p", "-threads", "1",
            "-movflags", "+faststart", "-f", "mp4", "{out0}" }));
    return job;
}

MediaJob heroGifJob(const TitleArt &title)
{
    MediaJob job;
    const std::string id = std::to_string(title.vodId);
    job.outputs = { { "hero/" + id + ".gif", false } };
    job.text = title.name;
    job.cost = 4;
    // Sizes count the UTF-16 units of a QString, not the bytes of the UTF-8 name, where a Chinese
    // character takes three and would shrink the caption to a third.
    const int size = fitting(QString::fromStdString(title.name).size(), 210, 28);
    job.commands.push_back(command({ "-f", "lavfi", "-i",
        "gradients=s=480x270:r=10:d=3:speed=0.06:n=3:seed=" + id, "-filter_complex",
        "[0:v]"
            + caption(kBoldFont, size, "x=w-tw-40:y=h*0.15+5*sin(2*PI*t/3)")
            // Opaque frames and no reserved transparent entry: the gradient's alpha would
            // otherwise become see-through bands in the GIF.
            + ",format=rgb24,split[a][b];[a]palettegen=max_colors=64:reserve_transparent=0[p];"
              "[b][p]paletteuse",
        "-f", "gif", "-loop", "0", "{out0}" }));
    return job;
}

MediaJob pictureJob(const TitleArt &title)
{
    MediaJob job;
    const std::string id = std::to_string(title.vodId);
    // Poster and slide come from a single command, so they are made, reused and regenerated
    // together. The manifest files both under the poster's path, the first output.
    job.outputs = { { "posters/" + id + ".jpg", false }, { "slides/" + id + ".jpg", false } };
    job.text = title.name;
    job.cost = 0.5;
    const size_t chars = QString::fromStdString(title.name).size();
    // Like key art, the name sits where the client's own overlays are not: high on the poster
    // (its lower edge carries badges and the favorite heart) and to the upper right of the slide
    // (the hero's text block stands at its lower left).
    const std::string filter = "[0:v]"
        + caption(kBoldFont, fitting(chars, 250, 40), "x=(w-tw)/2:y=h*0.18") + "[p];[1:v]"
        + caption(kBoldFont, fitting(chars, 560, 72), "x=w-tw-80:y=110") + "[s]";
    // At 25 frames a second, 0.04 seconds is one frame, all that a still picture needs.
    job.commands.push_back(command({ "-f", "lavfi", "-i",
        "gradients=s=300x420:r=25:d=0.04:n=3:seed=" + id, "-f", "lavfi", "-i",
        "gradients=s=1280x720:r=25:d=0.04:n=3:seed=" + id, "-filter_complex", filter, "-map", "[p]",
        "-frames:v", "1", "-c:v", "mjpeg", "-q:v", "4", "-f", "image2pipe", "{out0}", "-map", "[s]",
        "-frames:v", "1", "-c:v", "mjpeg", "-q:v", "4", "-f", "image2pipe", "{out1}" }));
    return job;
}

MediaJob logoJob()
{
    MediaJob job;
    job.outputs = { { "images/logo.png", false } };
    job.text = "影";
    job.cost = 0.2;
    job.commands.push_back(command({ "-f", "lavfi", "-i", "color=c=0x1f6feb:s=256x256:d=0.04",
        "-vf", caption(kBoldFont, 160, "x=(w-tw)/2:y=(h-th)/2-16"), "-frames:v", "1", "-c:v", "png",
        "-f", "image2pipe", "{out0}" }));
    return job;
}

// Tells whether a cached output still matches its job. The commands are taken before substitution,
// so the key does not depend on the directory or process id; the caption is added on its own
// because the commands hold only "{text}". Any changed argument, caption or generator version
// therefore leads to regeneration.
std::string jobKey(const MediaJob &job)
{
    std::string key(kGeneratorVersion);
    for (const auto &cmd : job.commands) {
        key += '|';
        for (const auto &arg : cmd)
            key += arg + ' ';
    }
    return key + '|' + job.text;
}

std::string substitute(
    std::string arg, const std::vector<std::string> &temps, const std::string &textFile)
{
    // The search goes on after the inserted text, so a replacement that itself contains the
    // placeholder cannot loop for ever.
    const auto replace = [&](const std::string &from, const std::string &to) {
        for (size_t pos = arg.find(from); pos != std::string::npos;
             pos = arg.find(from, pos + to.size()))
            arg.replace(pos, from.size(), to);
    };
    for (size_t i = 0; i < temps.size(); ++i)
        replace("{out" + std::to_string(i) + "}", temps[i]);
    replace("{text}", textFile);
    return arg;
}

// Runs one ffmpeg command in `dir` with its error output in `logPath`; the exit status.
int runFfmpeg(
    const std::string &dir, const std::vector<std::string> &args, const std::string &logPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Commands name outputs and caption files relative to the cache directory. File actions run in
    // order, so the log opened below is resolved after this change of directory and its path
    // should be absolute.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Truncated for each command. As a job stops at its first failing command, the log then holds
    // that command's errors.
    posix_spawn_file_actions_addopen(
        &actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The server blocks its stop signals for sigwait(); ffmpeg must not inherit that.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);

    std::vector<char *> argv;
    // The pointers borrow from `args`, which must stay unchanged until the spawn call returns.
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return -1;
    {
        std::lock_guard lock(g_childrenMutex);
        g_children.insert(pid);
    }
    int status = 0;
    int waited;
    // Waits without holding the mutex; otherwise terminateMediaJobs() would block until the child
    // had ended by itself.
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) { }
    {
        std::lock_guard lock(g_childrenMutex);
        g_children.erase(pid);
    }
    if (waited < 0)
        return -1;
    // A child ended by a signal has no exit status and counts as a failure, like one that could
    // not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives the last line that is not empty, or an empty string when the log is missing or blank.
std::string lastLines(const std::string &path)
{
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line)) {
        if (!line.empty())
            last = line;
    }
    return last;
}

// A missing manifest, or one that is not a JSON object, reads as empty, so every job runs again.
Json readManifest(const fs::path &dir)
{
    QFile file(QString::fromStdString((dir / kManifest).string()));
    if (!file.open(QIODevice::ReadOnly))
        return Json::object();
    Json manifest = json::parse(file.readAll());
    return manifest.is_object() ? manifest : Json::object();
}

void writeManifest(const fs::path &dir, const Json &manifest)
{
    // QSaveFile replaces the old manifest only on commit, so a run cut short while writing leaves
    // the previous one whole.
    QSaveFile file(QString::fromStdString((dir / kManifest).string()));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(json::dumpUtf8(manifest));
        file.commit();
    }
}

// Call it only with the directory lock held, or it would delete files another generator is still
// writing. Matches are collected first and removed afterwards, so the tree does not change under
// the iterator; a matching directory is not entered, as it goes as a whole.
void removeLeftovers(const fs::path &dir)
{
    std::error_code ec;
    std::vector<fs::path> stale;
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().filename().string().find(kTempMark) != std::string::npos) {
            stale.push_back(it->path());
            it.disable_recursion_pending();
        }
    }
    for (const auto &p : stale)
        fs::remove_all(p, ec);
}

bool writeText(const fs::path &file, const std::string &text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out);
}

} // namespace

const std::vector<Clip> &clipPool()
{
    static const std::vector<Clip> kPool = [] {
        std::vector<Clip> pool;
        static const int kLengths[] = { 20, 30, 45 };
        // Lengths repeat in threes: e01 has 20 seconds, e02 30, e03 45, e04 20 again.
        for (int n = 1; n <= 24; ++n) {
            pool.push_back(Clip { (n < 10 ? "e0" : "e") + std::to_string(n), kLengths[(n - 1) % 3],
                "第 " + std::to_string(n) + " 集" });
        }
        pool.push_back(Clip { "feature", 400, "正片" });
        return pool;
    }();
    return kPool;
}

std::string episodeClip(std::int64_t typeId, int episodeIndex)
{
    if (typeId == 1)
        return "feature";
    // Episodes past the pool wrap round: index 0 gives "e01", 23 gives "e24", 24 gives "e01"
    // again. A negative index counts as 0.
    const int n = (std::max(episodeIndex, 0) % 24) + 1;
    return (n < 10 ? "e0" : "e") + std::to_string(n);
}

std::optional<int> clipSeconds(std::string_view name)
{
    for (const Clip &clip : clipPool()) {
        if (clip.name == name)
            return clip.seconds;
    }
    return std::nullopt;
}

std::optional<std::string> clipOfMediaAddress(std::string_view address)
{
    constexpr std::string_view kClips = "/media/clips/";
    const size_t at = address.find(kClips);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = address.substr(at + kClips.size());
    // Cuts at the first separator, so "/media/clips/e03.mp4?x=1" and "/media/clips/e03/index.m3u8"
    // both give "e03". A name outside the pool gives nothing.
    rest = rest.substr(0, rest.find_first_of("/.?#"));
    if (!clipSeconds(rest))
        return std::nullopt;
    return std::string(rest);
}

std::vector<MediaJob> mediaPlan(const std::vector<TitleArt> &titles)
{
    std::vector<MediaJob> plan;
    int index = 0;
    for (const Clip &clip : clipPool())
        plan.push_back(clipJob(clip, index++));
    for (const TitleArt &title : titles) {
        if (title.heroVideo)
            plan.push_back(heroVideoJob(title));
        if (title.heroGif)
            plan.push_back(heroGifJob(title));
        plan.push_back(pictureJob(title));
    }
    plan.push_back(logoJob());
    // Longest first, so that the long clip does not start last and hold up the end.
    std::stable_sort(plan.begin(), plan.end(),
        [](const MediaJob &a, const MediaJob &b) { return a.cost > b.cost; });
    return plan;
}

// Brings the cache up to date and returns once all workers are done. A failed job is reported and
// does not stop the others. The time reported includes waiting for the lock.
MediaReport prepareMedia(const std::string &dirText, const std::vector<MediaJob> &plan, int workers)
{
    const auto started = std::chrono::steady_clock::now();
    MediaReport report;
    const fs::path dir = fs::absolute(dirText);
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (const char *sub : { ".text", ".logs" })
        fs::create_directories(dir / sub, ec);

    // One generator per directory at a time; the others wait here and then find the files.
    const int lockFd = ::open((dir / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd < 0 || flock(lockFd, LOCK_EX) != 0) {
        report.failures.push_back("cannot lock " + (dir / ".lock").string());
        if (lockFd >= 0)
            ::close(lockFd);
        return report;
    }
    removeLeftovers(dir);
    Json manifest = readManifest(dir);

    std::vector<const MediaJob *> todo;
    for (const MediaJob &job : plan) {
        const std::string key = jobKey(job);
        // Reuse needs both a matching key and every output on disk, so deleting one file by hand
        // brings its whole job back.
        bool present = json::text(json::at(manifest, job.outputs[0].path)).toStdString() == key;
        for (const auto &out : job.outputs)
            present = present && fs::exists(dir / out.path, ec);
        if (present)
            ++report.reused;
        else
            todo.push_back(&job);
    }

    std::mutex mutex;
    std::atomic<size_t> next { 0 };
    const std::string tag = kTempMark + std::to_string(::getpid());
    const auto work = [&] {
        // The atomic counter hands each index to one worker only, so no two work on the same job.
        for (size_t i = next++; i < todo.size(); i = next++) {
            const MediaJob &job = *todo[i];
            std::error_code err;
            std::vector<std::string> temps;
            for (const auto &out : job.outputs) {
                fs::create_directories((dir / out.path).parent_path(), err);
                temps.push_back(out.path + tag);
                if (out.directory)
                    fs::create_directories(dir / temps.back(), err);
            }
            std::string name = job.outputs[0].path;
            std::replace(name.begin(), name.end(), '/', '_');
            const std::string textFile = ".text/" + name + ".txt";
            const std::string logFile = (dir / ".logs" / (name + ".log")).string();
            bool ok = writeText(dir / textFile, job.text);
            for (const auto &cmd : job.commands) {
                if (!ok)
                    break;
                std::vector<std::string> args;
                for (const auto &arg : cmd)
                    args.push_back(substitute(arg, temps, textFile));
                ok = runFfmpeg(dir.string(), args, logFile) == 0;
            }
            for (size_t k = 0; ok && k < job.outputs.size(); ++k) {
                const fs::path final = dir / job.outputs[k].path;
                // rename() cannot replace a directory that has files in it, such as an old HLS
                // output, so the old output goes first.
                fs::remove_all(final, err);
                fs::rename(dir / temps[k], final, err);
                ok = !err;
            }
            // Guards the report and the manifest. The manifest is saved after every finished job,
            // once its outputs are in place, so a run that is stopped keeps the work recorded so
            // far.
            std::lock_guard lock(mutex);
            if (ok) {
                ++report.generated;
                manifest[job.outputs[0].path] = jobKey(job);
                writeManifest(dir, manifest);
            } else {
                for (const auto &t : temps)
                    fs::remove_all(dir / t, err);
                report.failures.push_back(job.outputs[0].path + ": " + lastLines(logFile));
            }
        }
    };
    std::vector<std::thread> threads;
    // No more threads than jobs: 8 workers and 3 jobs start 3 threads, and an empty list starts
    // none.
    const int count = std::max(1, std::min<int>(workers, int(todo.size())));
    for (int i = 0; i < count && !todo.empty(); ++i)
        threads.emplace_back(work);
    for (auto &t : threads)
        t.join();

    flock(lockFd, LOCK_UN);
    ::close(lockFd);
    report.seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return report;
}

void terminateMediaJobs()
{
    std::lock_guard lock(g_childrenMutex);
    for (pid_t pid : g_children)
        ::kill(pid, SIGTERM);
}

std::optional<std::string> mediaFilePath(const std::string &dir, std::string_view relative)
{
    if (relative.empty() || relative.find('\0') != std::string_view::npos
        || relative.find('\\') != std::string_view::npos)
        return std::nullopt;
    size_t start = 0;
    // "<=" lets a trailing slash yield one last empty part, so "clips/e01/" is refused like
    // "clips//e01".
    while (start <= relative.size()) {
        const size_t end = std::min(relative.find('/', start), relative.size());
        const std::string_view part = relative.substr(start, end - start);
        // Empty parts, ".", ".." and hidden names (the manifest, locks, captions) are refused.
        if (part.empty() || part.front() == '.')
            return std::nullopt;
        start = end + 1;
    }
    std::error_code ec;
    const fs::path root = fs::canonical(dir, ec);
    if (ec)
        return std::nullopt;
    // canonical() resolves symbolic links and fails for a missing file, so the comparison below
    // sees where the file really lies.
    const fs::path full = fs::canonical(root / fs::path(std::string(relative)), ec);
    if (ec || !fs::is_regular_file(full, ec))
        return std::nullopt;
    // Compares whole path components, so a root "/a/media" does not match "/a/media2/x" as a plain
    // text prefix would.
    const auto [r, f] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    if (r != root.end())
        return std::nullopt;
    return full.string();
}

std::string mediaContentType(std::string_view path)
{
    static const std::pair<std::string_view, std::string_view> kTypes[] = {
        { ".mp4", "video/mp4" },
        { ".m3u8", "application/vnd.apple.mpegurl" },
        { ".ts", "video/mp2t" },
        { ".jpg", "image/jpeg" },
        { ".png", "image/png" },
        { ".gif", "image/gif" },
    };
    for (const auto &[ext, type] : kTypes) {
        if (path.size() >= ext.size() && path.substr(path.size() - ext.size()) == ext)
            return std::string(type);
    }
    return "application/octet-stream";
}

} // namespace devserver
