#pragma once

// An animated picture from the one ImageCache, drawn scaled to cover the item. The frames are
// decoded one at a time from the cached bytes, so a large GIF costs one frame of memory.

#include <QBuffer>
#include <QMovie>
#include <QQuickPaintedItem>

#include <qcoro/qcorotask.h>

#include <memory>

class NetworkMovie : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(int frameNumber READ frameNumber NOTIFY frameChanged)

public:
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit NetworkMovie(QQuickItem *parent = nullptr);
    ~NetworkMovie() override;

    QString source() const { return m_source; }
    void setSource(const QString &source);
    Status status() const { return m_status; }
    int frameNumber() const;

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void statusChanged();
    void frameChanged();

private:
    QCoro::Task<> load(QString source, int generation);
    void setStatus(Status status);
    void release();

    QString m_source;
    Status m_status = Null;
    int m_generation = 0;
    QByteArray m_bytes;
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QMovie> m_movie;
};
