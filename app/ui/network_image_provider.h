#pragma once

// "image://net/<percent-encoded address>": pictures for NetworkImage, fetched through the one
// ImageCache on the UI thread and decoded on the toolkit's image thread, at the size the view
// asks for so that a poster never holds more pixels than it shows.

#include <QQuickAsyncImageProvider>

class NetworkImageProvider : public QQuickAsyncImageProvider {
public:
    QQuickImageResponse *requestImageResponse(
        const QString &id, const QSize &requestedSize) override;

    // The provider's address of a picture address, as NetworkImage uses it.
    static QString sourceFor(const QString &address);
};
