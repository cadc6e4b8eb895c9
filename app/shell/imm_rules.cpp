#include "shell/imm_rules.h"

#include "shell/continue_texts.h"
#include "shell/hero_texts.h"
#include "shell/home_layout.h"
#include "shell/network_image_provider.h"
#include "shell/rail_channels.h"

QString ImmRules::channelIcon(const QString &name) const
{
    return imm::immChannelIcon(name);
}

QString ImmRules::plainText(const QString &text) const
{
    return imm::plainText(text);
}

QString ImmRules::heroFacts(const Vod &vod) const
{
    return imm::heroFacts(vod);
}

QString ImmRules::heroDescription(const Vod &vod) const
{
    return imm::heroDescription(vod);
}

QString ImmRules::continueProgress(const Vod &record) const
{
    return imm::continueProgress(record);
}

QString ImmRules::continueEpisode(const Vod &record) const
{
    return imm::continueEpisode(record);
}

QString ImmRules::continueSource(const Vod &record) const
{
    return imm::continueSource(record);
}

qreal ImmRules::heroHeight(qreal pageHeight) const
{
    return imm::home::heroHeight(pageHeight);
}

qreal ImmRules::leftInset(qreal pageWidth) const
{
    return imm::home::leftInset(pageWidth);
}

qreal ImmRules::rightInset() const
{
    return imm::home::kRightInset;
}

int ImmRules::gridColumns(qreal pageWidth) const
{
    return imm::home::gridColumns(pageWidth);
}

QRectF ImmRules::heroTextBlock(qreal stageWidth, qreal stageHeight) const
{
    const auto block = imm::home::heroTextBlock(stageWidth, stageHeight);
    return QRectF(block.left, block.top, block.width, 0);
}

bool ImmRules::narrow(qreal width) const
{
    return width < imm::home::kNarrowBelow;
}

QString ImmRules::withoutPc(const QString &name) const
{
    QString s = name;
    return s.remove(QStringLiteral(" PC"));
}

QString ImmRules::imageSource(const QString &address) const
{
    return NetworkImageProvider::sourceFor(address);
}
