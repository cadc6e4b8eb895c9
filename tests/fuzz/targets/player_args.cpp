// A player process's command line: NUL bytes separate the arguments.
#include "fuzz_target.h"

#include "state/player_launch.h"

YARLO_FUZZ_TARGET(player_args)
{
    QStringList arguments;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Empty input still gives one empty argument, and two NULs in a row give an empty one between
    // them.
    for (const QByteArray &part : bytes.split('\0'))
        arguments << QString::fromUtf8(part);
    const std::optional<PlayerArgs> args = PlayerArgs::tryParse(arguments);
    // The options are looked up even when tryParse refused the list, so optionValue meets
    // malformed lines too.
    for (const char *option : { "--title", "--url", "--payload" })
        PlayerArgs::optionValue(arguments, QString::fromLatin1(option));
    if (args)
        YARLO_FUZZ_CHECK(args->payload.is_object());
}
