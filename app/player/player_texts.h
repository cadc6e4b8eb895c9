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

// Controls.
inline const QString kVolumePrefix = QStringLiteral("音量 ");
inline const QString kNormalSpeed = QStringLiteral("正常");

// Side panels, by identifier.
inline const QString kPanelSource = QStringLiteral("切换播放源");
inline const QString kPanelEpisode = QStringLiteral("选择剧集");
inline const QString kPanelSpeed = QStringLiteral("播放倍速");
inline const QString kPanelSkip = QStringLiteral("跳过片头片尾");
inline const QString kPanelRatio = QStringLiteral("画面比例");
inline const QString kPanelSleep = QStringLiteral("定时睡眠");
inline const QString kPanelDanmaku = QStringLiteral("弹幕设置");
inline const QString kPanelOther = QStringLiteral("播放器设置");

// Picture fit options: label and note.
inline const QString kFitContain = QStringLiteral("原始比例");
inline const QString kFitContainNote = QStringLiteral("完整显示，可能保留黑边");
inline const QString kFitCover = QStringLiteral("铺满屏幕");
inline const QString kFitCoverNote = QStringLiteral("保持比例并裁切边缘");
inline const QString kFitFill = QStringLiteral("拉伸填充");
inline const QString kFitFillNote = QStringLiteral("拉伸画面占满窗口");

// Episode end, outro skip, sleep.
inline const QString kPausedAtEpisodeEnd = QStringLiteral("本集播放完成，已暂停播放");
inline const QString kOutroSkipped = QStringLiteral("已跳过片尾，正在播放下一集");
inline const QString kCompletedNext = QStringLiteral("本集播放完成，正在播放下一集");
inline const QString kCompletedLast = QStringLiteral("本集播放完成，已经是最后一集");
inline const QString kSkipSaved = QStringLiteral("片头片尾设置已保存，后续集数自动生效");
inline const QString kSleepStartedSuffix = QStringLiteral(" 分钟后将暂停播放");
inline const QString kSleepEnded = QStringLiteral("睡眠定时结束，已暂停播放");
inline const QString kSleepRemainingBefore = QStringLiteral("剩余 ");
inline const QString kSleepRemainingAfter = QStringLiteral(" 后暂停");
inline const QString kSleepAtEnd = QStringLiteral("本集播放完成后暂停");
inline const QString kSleepOff = QStringLiteral("睡眠模式未开启");

// Details column.
inline const QString kTypeFallback = QStringLiteral("影视");
inline const QString kScoreFallback = QStringLiteral("0.0");
inline const QString kHitsFallback = QStringLiteral("播放量暂无");
inline const QString kCommentInitialFallback = QStringLiteral("观");
inline const QString kCommentAuthorFallback = QStringLiteral("观众");
inline const QString kRelatedNameFallback = QStringLiteral("未命名视频");
inline const QString kBadgePreview = QStringLiteral("预告");
inline const QString kBadgeEarly = QStringLiteral("点映");
inline const QString kCommentLoginFirst = QStringLiteral("请先登录后再发表评论");
inline const QString kCommentPosted = QStringLiteral("评论已发布");
inline const QString kNoIdToLove = QStringLiteral("当前视频缺少 ID，无法收藏");
inline const QString kLoved = QStringLiteral("已收藏");
inline const QString kUnloved = QStringLiteral("已取消收藏");

} // namespace texts

namespace prefs {

inline constexpr char kSkipIntro[] = "pc_skip_intro_";
inline constexpr char kSkipOutro[] = "pc_skip_outro_";
inline constexpr char kAutoSkip[] = "pc_auto_skip_";
inline constexpr char kVolume[] = "pc_volume";

} // namespace prefs

} // namespace adv
