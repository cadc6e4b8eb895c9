#pragma once

// Every text the player's C++ side shows, and the preference keys it owns.

#include <QString>

namespace adv {

namespace texts {

inline const QString kLastEpisode = QStringLiteral("已经是最后一集");
inline const QString kLoadFailed = QStringLiteral("视频加载失败");
inline const QString kNoEpisodes = QStringLiteral("当前线路没有可播放剧集。");
inline const QString kNoAddress = QStringLiteral("当前剧集没有可解析的播放地址。");
inline const QString kResolveFailed = QStringLiteral("解析失败，请刷新或切换播放线路。");
inline const QString kOpenTimeout
    = QStringLiteral("视频加载超时，请检查网络、刷新当前线路或切换播放源。");
inline const QString kMediaInfoTimeout
    = QStringLiteral("视频已打开，但媒体信息加载超时，请刷新当前线路或切换播放源。");
inline const QString kSeekFailed
    = QStringLiteral("视频已加载，但无法恢复到目标播放位置，请刷新后重试。");
inline const QString kSeekSlow = QStringLiteral("视频加载较慢，暂时无法恢复到目标位置。");
inline const QString kResumed = QStringLiteral("已继续上次播放位置 ");
inline const QString kIntroSkippedBefore = QStringLiteral("已自动跳过 ");
inline const QString kIntroSkippedAfter = QStringLiteral(" 片头");

} // namespace texts

namespace prefs {

inline constexpr char kSkipIntro[] = "pc_skip_intro_";
inline constexpr char kSkipOutro[] = "pc_skip_outro_";
inline constexpr char kAutoSkip[] = "pc_auto_skip_";

} // namespace prefs

} // namespace adv
