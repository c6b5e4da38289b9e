// The level meter of the tap-trigger settings: live level, held peak and threshold on one track.
#include "Shell/AudioMeter.h"

#include "Common/RulesMath.h"
#include "Shell/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

AudioMeter::AudioMeter(QWidget* parent)
    : QWidget(parent)
{
    // The threshold marker stands 2 above and below the 14-high track, so the widget is 18 high
    // and the track sits in its middle; nothing is clipped.
    setFixedHeight(markerHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AudioMeter::setValues(double level, double peak, double threshold)
{
    if (level == m_level && peak == m_peak && threshold == m_threshold)
        return;
    m_level = level;
    m_peak = peak;
    m_threshold = threshold;
    update();
}

double AudioMeter::normalized(double db)
{
    if (std::isnan(db))
        return 0.0;
    return rules::clamp((db + 60.0) / 60.0, 0.0, 1.0);
}

QColor AudioMeter::barColour(double level, double threshold)
{
    return threshold <= level ? Theme::orange() : Theme::lime();
}

void AudioMeter::paintEvent(QPaintEvent*)
{
    // The markers may lie just beyond the right end at n = 1; the widget leaves them 2 of room.
    const double w = width() - 2;
    const double top = (markerHeight - meterHeight) / 2.0;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double radius = meterHeight / 2.0;
    p.setBrush(Theme::white(0.06));
    p.drawRoundedRect(QRectF(0, top, w, meterHeight), radius, radius);
    const double bar = offset(w, m_level);
    if (bar > 0) {
        p.setBrush(barColour(m_level, m_threshold));
        const double r = std::min(radius, bar / 2.0);
        p.drawRoundedRect(QRectF(0, top, bar, meterHeight), r, r);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRectF(offset(w, m_peak), top, 2, meterHeight), Theme::withOpacity(Theme::lime(), 0.5));
    p.fillRect(QRectF(offset(w, m_threshold), 0, 2, markerHeight), Qt::white);
}
