/*
 * Reads a player process's command line into a PlayerArgs, and builds that same line for the
 * launching side. tryParse fetches each option through optionValue, which also decodes it, and
 * then loads the payload from the JSON file that its option names. Bad input falls back instead of
 * raising an error: a value that does not decode is used as given, and a payload file that cannot
 * be read as a JSON object counts as an empty one.
 */
#include "startup/player_args.h"

#include "backend/crypto.h"

#include <QFile>
#include <QStringDecoder>

namespace {

QString decodeArgument(const QString &raw)
{
    const auto bytes = crypto::base64Decode(raw.toUtf8());
    if (!bytes)
        return raw;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    // Valid Base64 can still hold bytes that are not UTF-8; the argument is then kept as given.
    if (decoder.hasError())
        return raw;
    return text;
}

Json readPayload(const QString &path)
{
    if (path.isEmpty())
        return Json::object();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Json::object();
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return Json::object();
    Json value = json::parse(text);
    if (value.is_discarded() || !value.is_object())
        return Json::object();
    return value;
}

} // namespace

QString PlayerArgs::optionValue(const QStringList &arguments, const QString &option)
{
    const qsizetype index = arguments.indexOf(option);
    // An option in last place has no value and reads as empty, just like an absent one.
    if (index < 0 || index + 1 >= arguments.size())
        return QString();
    return decodeArgument(arguments.at(index + 1));
}

std::optional<PlayerArgs> PlayerArgs::tryParse(const QStringList &arguments)
{
    if (!arguments.contains(QStringLiteral("--player")))
        return std::nullopt;

    PlayerArgs args;
    args.payload = readPayload(optionValue(arguments, QStringLiteral("--payload")).trimmed());
    args.url = optionValue(arguments, QStringLiteral("--url")).trimmed();
    // Either a URL or a payload with content is enough. With no URL and a payload file that fails
    // to open, there is nothing to play.
    if (args.url.isEmpty() && args.payload.empty())
        return std::nullopt;

    args.title = optionValue(arguments, QStringLiteral("--title")).trimmed();
    if (args.title.isEmpty()) {
        const Json &name = json::at(args.payload, "vod_name");
        args.title = name.is_null() ? kDefaultPlayerTitle : json::text(name);
    }
    return args;
}

QStringList PlayerArgs::build(const QString &title, const QString &url, const QString &payloadPath)
{
    auto encode
        = [](const QString &s) { return QString::fromLatin1(crypto::base64UrlEncode(s.toUtf8())); };
    // The payload travels as a file path, not as JSON, because readPayload opens what it is given.
    return { QStringLiteral("--player"), QStringLiteral("--title"), encode(title),
        QStringLiteral("--url"), encode(url), QStringLiteral("--payload"), encode(payloadPath) };
}
