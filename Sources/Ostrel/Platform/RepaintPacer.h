// Repaints of a game picture, at most one per display frame however often its inputs change.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

// A pointer reports far more often than the display shows frames (125 times a second and more), and each report
// changes the aim a picture shows. The game's frame timer paints the picture (frame()); every other change only
// asks for a repaint (request()), which rides on the next frame, or, when no frame comes (a paused or finished
// game), is painted on its own once a frame has passed since the last paint. The state changes at once either
// way; only the painting waits, and a paint always shows what is current when it happens.
class RepaintPacer : public QObject
{
public:
    // One display frame at 60 frames a second, in nanoseconds.
    static constexpr qint64 frameNs = 1'000'000'000 / 60;
    // How long a request waits beyond a frame for the frame timer to paint instead (its ticks may come late).
    static constexpr qint64 graceNs = 4'000'000;

    // `repaint` asks for the repaint (by default an update of the whole widget); a widget that knows which part of
    // it changed asks for that part only.
    explicit RepaintPacer(QWidget* widget, std::function<void()> repaint = {});

    // A new frame of the game: painted at once.
    void frame();
    // The picture is out of date: it is painted with the next frame, or on its own when none comes in time.
    void request();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void repaint();

    QWidget* m_widget;
    std::function<void()> m_repaint;
    QElapsedTimer m_sincePaint;
    QTimer m_later;
};
