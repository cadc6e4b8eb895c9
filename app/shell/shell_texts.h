#pragma once

// Every text the main window's shell shows from its C++ side, in one table. The QML views keep
// their own small tables at the top of each file.

#include <QString>

namespace imm::texts {

// Channel rail.
inline const QString kHome = QStringLiteral("首页");
inline const QString kMemberCentre = QStringLiteral("会员中心");
inline const QString kAllCategories = QStringLiteral("全部");
inline const QString kCategoryFallback = QStringLiteral("分类");

// Start-up dialogs and closing.
inline const QString kUpgradeUrlUnusable = QStringLiteral("无法打开更新下载地址");
inline const QString kExitTitle = QStringLiteral("退出软件");
inline const QString kExitQuestion = QStringLiteral("确定要退出软件吗？");
inline const QString kExitCancel = QStringLiteral("取消");
inline const QString kExitConfirm = QStringLiteral("退出");

// Hero stage.
inline const QString kHotNow = QStringLiteral("热播中");
inline const QString kScoreSuffix = QStringLiteral(" 分");
inline const QString kDescriptionFallback
    = QStringLiteral("精彩内容正在热播，立即进入播放器观看。");

// Continue-watching card.
inline const QString kWatchedUpTo = QStringLiteral("已看到 ");
inline const QString kEpisodePrefix = QStringLiteral("第 ");
inline const QString kEpisodeSuffix = QStringLiteral(" 集");
inline const QString kSourcePrefix = QStringLiteral("线路 ");

// Category page.
inline const QString kLibraryFallback = QStringLiteral("片库");
inline const QString kFilterFallback = QStringLiteral("筛选");
inline const QString kSortHot = QStringLiteral("最热");
inline const QString kSortLatest = QStringLiteral("最新上架");
inline const QString kSortScore = QStringLiteral("高好评");
inline const QString kTitleCountSuffix = QStringLiteral(" 部");

// Player launch.
inline const QString kNoPlayUrl
    = QStringLiteral("后端没有返回可播放地址，请检查视频线路或解析配置。");
inline const QString kLoginRequired = QStringLiteral("当前观看模式要求先登录账号");
inline const QString kPlayerNotStarted = QStringLiteral("无法启动播放器");
inline const QString kRoomTitleFallback = QStringLiteral("一起看房间");

} // namespace imm::texts
