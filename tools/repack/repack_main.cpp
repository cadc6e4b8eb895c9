// yarlo-repack: writes and reads the runtime package file ("yarlo-repack.bin") that customises a
// distribution without rebuilding it.

#include "backend/package_file.h"
#include "core/json.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <cstdio>
#include <optional>

namespace {

const char kUsage[]
    = "Usage:\n"
      "  yarlo-repack write --out FILE [--app-name TEXT] [--backend-txt-url URL]\n"
      "                     [--version-name TEXT] [--version-code N]\n"
      "  yarlo-repack write --out FILE --plaintext FILE\n"
      "  yarlo-repack read FILE\n"
      "\n"
      "write   encrypts the settings (or an arbitrary plaintext file) into a package file;\n"
      "        place it beside the executable as \"yarlo-repack.bin\".\n"
      "read    decrypts a package file and prints its settings as JSON.\n";

// Returns the exit code 1, so callers can report and leave in one statement.
int fail(const QString &message)
{
    std::fprintf(stderr, "yarlo-repack: %s\n", message.toUtf8().constData());
    return 1;
}

// Returns the argument after the first occurrence of name. An empty result has two meanings: the
// flag is absent, or it is the last argument and has no value. Only the second sets *error, which
// is never cleared here, so callers can make several calls and test it once.
std::optional<QString> option(const QStringList &args, const QString &name, QString *error)
{
    const qsizetype i = args.indexOf(name);
    if (i < 0)
        return std::nullopt;
    if (i + 1 >= args.size()) {
        *error = QStringLiteral("%1 needs a value").arg(name);
        return std::nullopt;
    }
    return args.at(i + 1);
}

// Takes either a ready plaintext file or the single settings, encrypts the bytes and replaces the
// output file. The arguments are checked before the output is opened.
int write(const QStringList &args)
{
    static const QStringList kKnown = { "--out", "--app-name", "--backend-txt-url",
        "--version-name", "--version-code", "--plaintext" };
    // Index 0 is the command, so flags sit at 1, 3, 5 and their values in between. A last flag
    // without a value passes here and is caught by option().
    for (qsizetype i = 1; i < args.size(); i += 2) {
        if (!kKnown.contains(args.at(i)))
            return fail(QStringLiteral("unknown option %1").arg(args.at(i)));
    }
    QString error;
    const auto out = option(args, "--out", &error);
    if (!error.isEmpty())
        return fail(error);
    if (!out)
        return fail("write needs --out FILE");

    QByteArray plaintext;
    // The file is taken byte for byte and need not be JSON; the settings flags are not read in
    // this case.
    if (const auto plainPath = option(args, "--plaintext", &error)) {
        QFile in(*plainPath);
        if (!in.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1: %2").arg(*plainPath, in.errorString()));
        plaintext = in.readAll();
    } else {
        // Reached also when --plaintext stands last without a value, which must not be mistaken
        // for its absence.
        if (!error.isEmpty())
            return fail(error);
        Json settings = Json::object();
        // A flag that was not given leaves its key out instead of writing an empty one.
        // "--app-name Foo --version-code 7" gives an object with just app_name "Foo" and
        // version_code 7.
        const auto put = [&](const char *flag, const char *key) {
            if (auto v = option(args, flag, &error))
                settings[key] = v->toStdString();
        };
        put("--app-name", "app_name");
        put("--backend-txt-url", "backend_txt_url");
        put("--version-name", "version_name");
        if (auto code = option(args, "--version-code", &error)) {
            const auto n = json::tryParseInteger(*code);
            if (!n)
                return fail(QStringLiteral("--version-code must be an integer"));
            settings["version_code"] = *n;
        }
        // Covers the put() calls and --version-code together.
        if (!error.isEmpty())
            return fail(error);
        plaintext = json::dumpUtf8(settings);
    }

    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed run
    // leaves an existing package as it was.
    QSaveFile file(*out);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(*out, file.errorString()));
    file.write(package::encryptFile(plaintext));
    // commit() also fails if an earlier write did, which is why the result of write() is not
    // tested.
    if (!file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(*out, file.errorString()));
    return 0;
}

// Checks the file from the outside in: size, magic, authentication, UTF-8, JSON, object. Each
// stage has its own message, so the user learns which one failed. A package made with --plaintext
// from something other than a JSON object decrypts but is then rejected.
int read(const QStringList &args)
{
    if (args.size() != 2)
        return fail("read needs exactly one FILE");
    const package::FileBytes file = package::loadFile(args.at(1));
    if (file.status == package::FileStatus::Missing)
        return fail(QStringLiteral("cannot read %1: no such file").arg(args.at(1)));
    if (file.status == package::FileStatus::Unusable)
        return fail(QStringLiteral("cannot read %1: not a regular file of at most %2 bytes")
                        .arg(args.at(1))
                        .arg(package::kMaximumSize));
    const QByteArray &bytes = file.bytes;
    if (bytes.size() < package::kMinimumSize)
        return fail(QStringLiteral("file too short (%1 bytes, at least %2 needed)")
                        .arg(bytes.size())
                        .arg(package::kMinimumSize));
    if (!bytes.startsWith(package::kMagic))
        return fail("not a package file (magic is not YLR2)");
    const auto plain = package::decryptFile(bytes);
    if (!plain)
        return fail("authentication failed: the file is damaged or was made with another key");
    // Stateless makes a character cut off at the end of the data count as an error instead of
    // being kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The explicit QString matters: decode() returns a lazy object, and the conversion does the
    // work. hasError() says nothing useful before that.
    const QString text = decoder.decode(*plain);
    if (decoder.hasError())
        return fail("the settings are not valid UTF-8");
    const Json value = json::parse(text);
    if (value.is_discarded())
        return fail("the settings are not valid JSON");
    if (!value.is_object())
        return fail("the settings are not a JSON object");
    const RuntimePackageConfig config = RuntimePackageConfig::fromJson(value);
    // Prints the settings as RuntimePackageConfig understood them, not the decrypted text itself.
    std::printf("%s\n", config.toJson().dump(2).c_str());
    return 0;
}

} // namespace

// Exit codes are 0 for success or requested help, 1 for a failed command and 2 for wrong usage.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Drops the program name, so that the command is at index 0, as write() and read() expect.
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == "--help" || args.first() == "-h") {
        // Help that was asked for goes to stdout; a call without arguments is an error and prints
        // to stderr.
        std::fputs(kUsage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    try {
        if (args.first() == "write")
            return write(args);
        if (args.first() == "read")
            return read(args);
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    std::fputs(kUsage, stderr);
    return 2;
}
