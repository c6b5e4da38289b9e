// The building blocks of the controller setup screen: panel tiles, labels, the section helpers'
// widgets and the activity list.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QLocale>
#include <QString>
#include <QTime>
#include <QWidget>

#include <vector>

class QHBoxLayout;
class QVBoxLayout;
struct ControllerEvent;

namespace controls {
class DoubleSlider;
}

namespace shellparts {

// A label in the given font and colour.
QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent, bool wrap = false);
void setColour(QLabel* label, const QColor& colour);

// A filled circle of one colour.
class Dot : public QWidget
{
    Q_OBJECT
public:
    Dot(int diameter, const QColor& colour, QWidget* parent);
    void setColour(const QColor& colour);
    [[nodiscard]] QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
};

// A rounded rectangle (continuous corners) filled with one colour, holding its own layout.
class Panel : public QWidget
{
    Q_OBJECT
public:
    Panel(double radius, const QColor& fill, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_radius;
    QColor m_fill;
};

// A line 1 high (horizontal) or 1 wide (vertical) in `Theme::line`.
QWidget* hairline(Qt::Orientation orientation, QWidget* parent);

// A metric tile: title, value and unit.
class MetricTile : public Panel
{
    Q_OBJECT
public:
    MetricTile(const QString& title, const QString& unit, QWidget* parent);
    void setValue(const QString& value, bool active);
    [[nodiscard]] QLabel* valueLabel() const { return m_value; }
    [[nodiscard]] bool isActive() const { return m_active; }

private:
    QLabel* m_value;
    bool m_active = false;
};

// The magazine tile: count over "/ 6" and six capsules.
class MagazineTile : public Panel
{
    Q_OBJECT
public:
    explicit MagazineTile(QWidget* parent);
    void setRemaining(int remaining);
    [[nodiscard]] QLabel* countLabel() const { return m_count; }
    [[nodiscard]] int remaining() const { return m_remaining; }
    // The colour of capsule i (0 … 5 from the left).
    [[nodiscard]] QColor capsuleColour(int i) const;

private:
    QLabel* m_count;
    std::vector<Dot*> m_capsules;
    int m_remaining = -1;
};

// Text cut after `maxLines` lines, the last one ending in an ellipsis when more would follow.
class ClampedText : public QWidget
{
    Q_OBJECT
public:
    ClampedText(const QFont& font, const QColor& colour, int maxLines, QWidget* parent);
    void setText(const QString& text);
    [[nodiscard]] const QString& text() const { return m_text; }
    // The lines shown at `width`.
    [[nodiscard]] QStringList lines(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont m_font;
    QColor m_colour;
    int m_maxLines;
    QString m_text;
};

// The activity list: the heading and the three newest events.
class EventLog : public QWidget
{
    Q_OBJECT
public:
    static constexpr int minimumListHeight = 74;
    static constexpr int shownEvents = 3;

    explicit EventLog(QWidget* parent);
    void setEvents(const std::vector<ControllerEvent>& events);
    // The time of day as a row shows it: hours and minutes in the locale's short style.
    [[nodiscard]] static QString timeText(const QTime& time, const QLocale& locale);
    // Rows shown: time text and event text.
    [[nodiscard]] std::vector<std::pair<QString, QString>> rows() const;

private:
    struct Row
    {
        QWidget* widget;
        QLabel* time;
        ClampedText* text;
    };
    std::vector<Row> m_rows;
};

// An angle readout: title over the value as "%+.1f°".
class AngleReadout : public QWidget
{
    Q_OBJECT
public:
    AngleReadout(const QString& title, QWidget* parent);
    void setValue(double degrees);
    [[nodiscard]] QString valueText() const;

private:
    QLabel* m_value;
};

// A titled slider: title and value text above a continuous slider.
class SliderRow : public QWidget
{
    Q_OBJECT
public:
    SliderRow(const QString& title, double lower, double upper, QWidget* parent);
    void setValue(double value);
    void setText(const QString& text);
    [[nodiscard]] QString text() const;
    [[nodiscard]] controls::DoubleSlider* slider() const { return m_slider; }

signals:
    // The user moved the slider to `value`.
    void edited(double value);

private:
    QLabel* m_text;
    controls::DoubleSlider* m_slider;
};

} // namespace shellparts
