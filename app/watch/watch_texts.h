#pragma once

// Every text the watch-together room shows from the C++ side: the player's hints about the room
// and the name of a member without one.

#include <QString>

namespace watch::texts {

inline const QString kDisabled = QStringLiteral("后台暂未开启一起看功能");
inline const QString kLoginFirst = QStringLiteral("请先在主窗口登录后再使用一起看");
inline const QString kOtherTitle
    = QStringLiteral("该房间播放的不是当前影片，请先打开对应影片后加入");
inline const QString kEntered = QStringLiteral("已进入一起看房间 ");
inline const QString kDissolved = QStringLiteral("一起看房间已解散");
inline const QString kLeft = QStringLiteral("已退出一起看房间");
inline const QString kJoinedSuffix = QStringLiteral(" 加入了一起看房间");
inline const QString kMemberFallback = QStringLiteral("用户");

} // namespace watch::texts
