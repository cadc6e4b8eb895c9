// Picture bytes as the image cache hands them on: the hero stage's GIF run length and the
// decoder behind the "net" image provider, which reads the size and then the picture scaled to
// the requested box.
#include "fuzz_target.h"

#include "shell/gif_image_state.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

YARLO_FUZZ_TARGET(image_headers)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto sum = imm::gifFrameTimeSum(bytes))
        YARLO_FUZZ_CHECK(sum->count() >= 0);

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize imageSize = reader.size();
    if (imageSize.isValid() && !imageSize.isEmpty() && imageSize.width() > 64)
        reader.setScaledSize(QSize(64, std::max(1, imageSize.height() * 64 / imageSize.width())));
    reader.read();
}
