#pragma once

// The texts of a continue-watching card, read from a watch-history record.

#include "backend/vod.h"
#include "core/json.h"

#include <QString>

namespace imm {

// The value's text form read as a number and rounded; missing, unreadable or negative gives 0.
qint64 continueInt(const Json &value);
// hh:mm:ss when there are hours, else mm:ss; two digits at least in every field.
QString continueTime(qint64 seconds);

QString continueProgress(const Vod &record);
QString continueEpisode(const Vod &record);
QString continueSource(const Vod &record);

} // namespace imm
