#pragma once

// Reading comment rows: the backend's row maps and the external feed's row lists, their times,
// display modes and colours, and the external feed's address for an episode.

#include "core/json.h"
#include "danmaku/danmaku_item.h"

#include <QByteArray>
#include <QString>

#include <vector>

// Due time of a row map in whole milliseconds: the first present of "time", "position_seconds"
// and "second", read as a decimal number (0 when absent or not a number), x 1000, rounded;
// never below 0.
qint64 danmakuTimeMs(const Json &row);

// "top" for "top", "5", "fixed-top"; "bottom" for "bottom", "4", "fixed-bottom" (trimmed, any
// case); "scroll" for anything else, the absent value included.
QString danmakuMode(const Json &value);

// Colour of a colour text: every "#" removed, trimmed, read as hexadecimal; six digits are an
// opaque RGB colour, anything else the low 32 bits as ARGB (eight digits: alpha first). White
// when the text is not hexadecimal.
DanmakuArgb advDanmakuColor(const QString &text);

// One row of the external feed ([time, mode, colour, _, text, _, _, font size]) as a row map
// with "time", "position_seconds", "mode", "color", "content" and "font_size".
Json advDanmakuFromList(const Json &row);

// The external feed's address for an episode: the percent-encoded source address put in place
// of every "{url}" of the configured text, or appended to it. Empty when either is empty or the
// result is not an http or https address.
QString danmakuFeedAddress(const QString &configured, const QString &sourceUrl);

// The row maps of an external feed's answer: each list under "danmuku" converted, those without
// text left out. Anything unreadable gives none.
Json danmakuFeedRows(const QByteArray &answer);

// Comments of row maps, sorted by time: the text ("content", else "text") trimmed, rows without
// text left out, the time from danmakuTimeMs, the mode ("mode", else "position") through
// danmakuMode, the colour ("color", else "#FFFFFF") through advDanmakuColor.
std::vector<DanmakuItem> danmakuItemsFromRows(const Json &rows);

// The row maps sorted by danmakuTimeMs, rows of equal time in their order.
void sortDanmakuRows(Json &rows);
