#pragma once

// The texts the player's danmaku side shows, and the preference keys of the danmaku settings.

#include <QString>

namespace adv {

namespace texts {

inline const QString kDanmakuOffline = QStringLiteral("离线播放时暂不支持发送弹幕");
inline const QString kDanmakuLoginFirst = QStringLiteral("请先在主窗口登录后再发送弹幕");
inline const QString kDanmakuNoId = QStringLiteral("当前视频缺少 ID，无法发送弹幕");
inline const QString kDanmakuSent = QStringLiteral("弹幕已发送");

} // namespace texts

namespace prefs {

inline constexpr char kDanmakuEnabled[] = "pc_danmaku_enabled";
inline constexpr char kDanmakuOpacity[] = "pc_danmaku_opacity";
inline constexpr char kDanmakuFontSize[] = "pc_danmaku_font_size";
inline constexpr char kDanmakuSpeed[] = "pc_danmaku_speed";
inline constexpr char kDanmakuDisplayArea[] = "pc_danmaku_display_area";

} // namespace prefs

} // namespace adv
