/*
 * Plays one animated picture at a time from bytes the ImageCache supplies. Setting a source drops
 * the current movie and starts a load, which builds bytes, buffer and movie in that order once the
 * fetch ends. Each new frame schedules a repaint, and paint draws the movie's current image.
 */
#include "ui/network_movie.h"

#include "ui/image_cache.h"

#include <QPainter>
#include <QPointer>

NetworkMovie::NetworkMovie(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
}

NetworkMovie::~NetworkMovie()
{
    release();
}

void NetworkMovie::release()
{
    if (m_movie)
        m_movie->stop();
    // Torn down in reverse of load: the movie reads through the buffer, and the buffer points at
    // m_bytes.
    m_movie.reset();
    m_buffer.reset();
    m_bytes.clear();
}

void NetworkMovie::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    release();
    update();
    // Raised even for a blank source, so a load still waiting is dropped: one started as 1 finds 2
    // here when it resumes and leaves the newer state alone.
    const int generation = ++m_generation;
    if (source.trimmed().isEmpty()) {
        setStatus(Error);
        return;
    }
    setStatus(Loading);
    load(source, generation);
}

int NetworkMovie::frameNumber() const
{
    return m_movie ? m_movie->currentFrameNumber() : -1;
}

void NetworkMovie::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

QCoro::Task<> NetworkMovie::load(QString source, int generation)
{
    QPointer guard(this);
    QByteArray bytes;
    bool fetched = false;
    try {
        bytes = co_await ImageCache::instance().fetch(source);
        fetched = true;
    } catch (...) {
    }
    if (!guard || generation != m_generation)
        co_return;
    if (!fetched) {
        setStatus(Error);
        co_return;
    }
    m_bytes = std::move(bytes);
    m_buffer = std::make_unique<QBuffer>(&m_bytes);
    m_buffer->open(QIODevice::ReadOnly);
    m_movie = std::make_unique<QMovie>(m_buffer.get());
    m_movie->setCacheMode(QMovie::CacheNone);
    if (!m_movie->isValid()) {
        release();
        setStatus(Error);
        co_return;
    }
    connect(m_movie.get(), &QMovie::frameChanged, this, [this] {
        update();
        emit frameChanged();
    });
    m_movie->start();
    setStatus(
        m_movie->currentImage().isNull() && m_movie->state() == QMovie::NotRunning ? Error : Ready);
}

void NetworkMovie::paint(QPainter *painter)
{
    if (!m_movie)
        return;
    const QImage frame = m_movie->currentImage();
    if (frame.isNull() || width() <= 0 || height() <= 0)
        return;
    const QSizeF box(width(), height());
    // A 400 by 300 frame in a 200 by 200 item becomes about 267 by 200, and centring puts its left
    // edge near -33, cropping both sides equally.
    const QSizeF covered = QSizeF(frame.size()).scaled(box, Qt::KeepAspectRatioByExpanding);
    const QRectF target(
        QPointF((box.width() - covered.width()) / 2, (box.height() - covered.height()) / 2),
        covered);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(target, frame);
}
