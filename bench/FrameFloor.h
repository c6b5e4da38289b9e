// The floor the screen benchmarks measure against: an opaque window that copies one prepared full-window
// picture every frame, what a perfectly cached screen costs on this platform at that size and pixel density.
#pragma once

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cmath>

class FrameFloor final : public QWidget
{
public:
    FrameFloor()
    {
        // Nothing is painted under the picture: it covers the whole window.
        setAttribute(Qt::WA_OpaquePaintEvent, true);
        setAttribute(Qt::WA_NoSystemBackground, true);
        m_frames.setTimerType(Qt::PreciseTimer);
        m_frames.setInterval(1000 / 60);
        QObject::connect(&m_frames, &QTimer::timeout, this, [this] { update(); });
    }

    // Asks for a new frame 60 times a second until stopped.
    void startFrames() { m_frames.start(); }
    void stopFrames() { m_frames.stop(); }
    // How many times the picture was made (once per size, pixel density and target format).
    int picturesMade() const { return m_made; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const double ratio = painter.deviceTransform().m11();
        const QSize pixels(int(std::lround(width() * ratio)), int(std::lround(height() * ratio)));
        const QImage::Format format = targetFormat(painter);
        if (m_picture.size() != pixels || m_picture.format() != format) {
            m_picture = QImage(pixels, format);
            paintPicture(m_picture);
            ++m_made;
        }
        // Drawn in device pixels, one picture pixel on one window pixel: a plain copy at any pixel ratio.
        painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(0, 0), m_picture);
    }

private:
    // The pixel format the painter writes, so the copy is a copy and not a conversion.
    static QImage::Format targetFormat(QPainter& painter)
    {
        const QPaintEngine* engine = painter.paintEngine();
        const QPaintDevice* target = engine ? engine->paintDevice() : nullptr;
        if (target && target->devType() == QInternal::Image)
            return static_cast<const QImage*>(target)->format();
        return QImage::Format_RGB32;
    }

    // Some picture with detail all over; what it shows does not change what copying it costs.
    static void paintPicture(QImage& image)
    {
        QPainter painter(&image);
        QLinearGradient sky(0, 0, image.width(), image.height());
        sky.setColorAt(0, QColor(20, 30, 60));
        sky.setColorAt(1, QColor(200, 120, 40));
        painter.fillRect(image.rect(), sky);
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (int i = 0; i < 40; ++i)
            painter.fillRect(QRectF(image.width() * (i % 8) / 8.0 + 10, image.height() * (i / 8) / 5.0 + 10,
                                 image.width() / 10.0, image.height() / 7.0),
                QColor::fromHsv((i * 37) % 360, 160, 200));
    }

    QTimer m_frames;
    QImage m_picture;
    int m_made = 0;
};
