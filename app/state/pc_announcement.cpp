/*
 * Reads an announcement out of a JSON object, so that blank texts count as empty.
 */
#include "state/pc_announcement.h"

PcAnnouncement PcAnnouncement::fromJson(const Json &map)
{
    PcAnnouncement announcement;
    announcement.m_title = json::trimmedText(json::at(map, "title"));
    announcement.m_content = json::trimmedText(json::at(map, "content"));
    return announcement;
}
