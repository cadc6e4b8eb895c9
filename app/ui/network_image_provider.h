#pragma once

// "image://net/<percent-encoded address>": pictures for NetworkImage, fetched through the one
// ImageCache on the UI thread and decoded on the toolkit's image thread, at the size the view
// asks for so that a poster never holds more pixels than it shows. A smaller picture is left as
// it is (the view scales it up), except under "image://net/exact/<percent-encoded address>",
// where it is enlarged to cover the size asked for: a picture drawn again and again (under a
// moving picture, through fades) is then drawn pixel for pixel, not scaled each time.

#include <QQuickAsyncImageProvider>

class NetworkImageProvider : public QQuickAsyncImageProvider {
public:
    QQuickImageResponse *requestImageResponse(
        const QString &id, const QSize &requestedSize) override;

    // The provider's address of a picture address, as NetworkImage uses it; `exact` for the
    // enlarging form.
    static QString sourceFor(const QString &address, bool exact = false);

private:
    static const QString kExactPrefix;
};
