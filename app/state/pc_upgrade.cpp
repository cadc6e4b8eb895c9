/*
 * Wraps the server's upgrade notice and decides whether it is offered to the running build. The
 * accessors read the stored JSON afresh on each call, so a notice keeps no parsed state.
 * isAvailable first needs the notice enabled with an address, then compares the numeric code, and
 * falls back to the version text through compareUpgradeVersions.
 */
#include "state/pc_upgrade.h"

#include <vector>

namespace {

// Anything that is not an ASCII digit only separates runs, so "v1.10" gives {1, 10} and a text
// without digits gives an empty list.
std::vector<qint64> versionNumbers(const QString &text)
{
    std::vector<qint64> numbers;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype start = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        if (i > start) {
            bool ok = false;
            const qint64 n = QStringView(text).mid(start, i - start).toLongLong(&ok);
            // A run too long for 64 bits counts as 0 rather than failing the comparison.
            numbers.push_back(ok ? n : 0);
        } else {
            ++i;
        }
    }
    return numbers;
}

} // namespace

int compareUpgradeVersions(const QString &a, const QString &b)
{
    const std::vector<qint64> left = versionNumbers(a);
    const std::vector<qint64> right = versionNumbers(b);
    // The shorter list is padded with zeros: "1.2" against "1.2.1" compares {1, 2, 0} with {1, 2,
    // 1} and gives -1.
    const size_t length = std::max(left.size(), right.size());
    for (size_t i = 0; i < length; ++i) {
        const qint64 x = i < left.size() ? left[i] : 0;
        const qint64 y = i < right.size() ? right[i] : 0;
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}

bool PcUpgrade::enabled() const
{
    return json::advTruthy(json::at(m_info, "is_upgrade"));
}

QString PcUpgrade::url() const
{
    return json::trimmedText(json::at(m_info, "url"));
}

QString PcUpgrade::version() const
{
    return json::trimmedText(json::at(m_info, "version"));
}

QString PcUpgrade::versionCode() const
{
    return json::trimmedText(json::at(m_info, "version_code"));
}

QString PcUpgrade::content() const
{
    return json::trimmedText(json::at(m_info, "content"));
}

QString PcUpgrade::notes() const
{
    const QString text = content();
    return text.isEmpty() ? QStringLiteral("新版本已经发布，请前往下载更新。") : text;
}

bool PcUpgrade::force() const
{
    return json::advTruthy(json::at(m_info, "force"));
}

bool PcUpgrade::isAvailable(const QString &currentVersion, qint64 currentCode) const
{
    if (!enabled() || url().isEmpty())
        return false;
    // A higher code is enough by itself, whatever the version texts say. With an equal, lower or
    // non-numeric code the texts decide: code 120 against 120 still offers "1.10" over "1.9".
    if (const std::optional<qint64> code = json::tryParseInteger(versionCode());
        code && currentCode < *code)
        return true;
    const QString offered = version();
    return !offered.isEmpty() && !currentVersion.isEmpty()
        && compareUpgradeVersions(offered, currentVersion) > 0;
}
