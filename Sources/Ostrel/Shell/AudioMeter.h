// The level meter of the tap-trigger settings: live level, held peak and threshold on one track.
#pragma once

#include <QColor>
#include <QWidget>

class AudioMeter : public QWidget
{
    Q_OBJECT
public:
    static constexpr int meterHeight = 14;
    static constexpr int markerHeight = 18;

    explicit AudioMeter(QWidget* parent = nullptr);

    // The three values in dBFS: live level, held peak, tap threshold.
    void setValues(double level, double peak, double threshold);
    [[nodiscard]] double level() const { return m_level; }
    [[nodiscard]] double peak() const { return m_peak; }
    [[nodiscard]] double threshold() const { return m_threshold; }

    // dBFS onto 0 … 1: −60 and below is 0, 0 and above is 1 (NaN counts as silence).
    [[nodiscard]] static double normalized(double db);
    // Leading edge of a marker (or width of the bar) for a value on a meter `width` wide.
    [[nodiscard]] static double offset(double width, double db) { return width * normalized(db); }
    // Orange once the level reaches the threshold, else lime.
    [[nodiscard]] static QColor barColour(double level, double threshold);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_level = -120;
    double m_peak = -120;
    double m_threshold = -16;
};
