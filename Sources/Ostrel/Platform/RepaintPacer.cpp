// Repaints of a game picture paced to the display, one at most per frame.
#include "Platform/RepaintPacer.h"

#include <QEvent>
#include <QWidget>

#include <utility>

RepaintPacer::RepaintPacer(QWidget* widget, std::function<void()> repaint)
    : QObject(widget)
    , m_widget(widget)
    , m_repaint(std::move(repaint))
{
    m_later.setSingleShot(true);
    m_later.setTimerType(Qt::PreciseTimer);
    connect(&m_later, &QTimer::timeout, this, &RepaintPacer::repaint);
    m_widget->installEventFilter(this);
}

void RepaintPacer::frame()
{
    m_later.stop();
    repaint();
}

void RepaintPacer::request()
{
    if (m_later.isActive())
        return;
    const qint64 wait = frameNs + graceNs - (m_sincePaint.isValid() ? m_sincePaint.nsecsElapsed() : 0);
    if (wait <= 0 || !m_sincePaint.isValid()) {
        // Requests before the paint is delivered merge into it.
        repaint();
        return;
    }
    m_later.start(int((wait + 999'999) / 1'000'000));
}

void RepaintPacer::repaint()
{
    if (m_repaint)
        m_repaint();
    else
        m_widget->update();
}

bool RepaintPacer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget && event->type() == QEvent::Paint) {
        m_sincePaint.start();
        // A paint for any reason shows what is current; a repaint still waiting would show nothing new.
        m_later.stop();
    }
    return false;
}
