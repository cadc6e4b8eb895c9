#pragma once

// What the reference backend keeps between starts, in one SQLite file of the data directory:
// accounts (salted PBKDF2 password digests, digests of session tokens), favorites, the server
// watch history, comments, danmaku and watch-together rooms with their members and chat.
// Every method is safe to call from the server's worker threads.

#include "core/json.h"
#include "sqlite_db.h"

#include <cstdint>
#include <optional>
#include <string>

namespace devserver {

struct User {
    std::int64_t id = 0;
    std::string username;
    std::string nickName;
    std::int64_t group = 2;
    std::int64_t createdAt = 0;
};

// What a host reports about its playback (create and sync).
struct RoomPlayback {
    std::int64_t vodId = 0;
    std::string vodName;
    std::string episodeName;
    std::int64_t fromIndex = 0;
    std::int64_t urlIndex = 0;
    std::string playUrl;
    std::int64_t progressSeconds = 0;
    bool playing = false;
};

struct DanmakuPost {
    std::int64_t vodId = 0;
    std::string episodeKey;
    std::string content;
    double positionSeconds = 0;
    std::string color = "#FFFFFF";
    std::string mode = "scroll";
    std::string playUrl;
};

class Store {
public:
    explicit Store(const std::string &path, const Json &seedComments = Json::array());

    // Accounts. Failures end the request with a Chinese message.
    User registerUser(const std::string &username, const std::string &password, std::int64_t group);
    User checkPassword(const std::string &username, const std::string &password);
    std::string issueToken(std::int64_t userId);
    std::optional<User> userForToken(const std::string &token);
    static Json userJson(const User &user, const std::string &token = {});

    void putFavorite(std::int64_t userId, std::int64_t vodId, const Json &record);
    void removeFavorite(std::int64_t userId, std::int64_t vodId);
    Json favorites(std::int64_t userId);

    // A record replaces the stored one of the same title unless the stored one is newer.
    void putHistory(std::int64_t userId, std::int64_t vodId, Json record);
    void removeHistory(std::int64_t userId, std::int64_t vodId);
    Json history(std::int64_t userId, int limit);

    Json comments(std::int64_t vodId, std::int64_t page, std::int64_t limit);
    Json addComment(const User &user, std::int64_t vodId, const std::string &content);

    Json danmaku(std::int64_t vodId, const std::string &episodeKey, int limit);
    Json addDanmaku(const User &user, const DanmakuPost &post);

    Json createRoom(const User &user, const RoomPlayback &playback, const std::string &password);
    Json joinRoom(const User &user, const std::string &code, const std::string &password);
    Json roomState(const User &user, const std::string &code);
    Json syncRoom(const User &user, const std::string &code, const RoomPlayback &playback);
    Json roomMessage(const User &user, const std::string &code, const std::string &content);
    Json leaveRoom(const User &user, const std::string &code);
    // The public view of an active room, for the search by code.
    Json findRoom(const std::string &code);

private:
    struct RoomRow;
    std::optional<RoomRow> roomByCode(const std::string &code);
    // The room of a code, or the request ends with "房间不存在".
    RoomRow existingRoom(const std::string &code);
    bool isMember(std::int64_t roomId, std::int64_t userId);
    Json roomJson(const RoomRow &room, std::int64_t requesterId, bool withChat);

    Database m_db;
};

std::int64_t nowSeconds();
std::int64_t nowMilliseconds();

} // namespace devserver
