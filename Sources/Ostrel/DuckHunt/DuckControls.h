// The few small controls of the duck hunt screen: styled buttons that take no focus, a two-way
// segmented picker, a switch, plain keys bound to buttons and the screen's own glyphs.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPushButton>
#include <QString>
#include <QWidget>

class QPainter;

namespace duckcontrols {

// The platform's default button, small or regular text.
QPushButton* button(const QString& text, double fontSize, QWidget* parent);
// Filled with `tint`, black label, large.
QPushButton* prominentButton(const QString& text, const QColor& tint, QWidget* parent);
// No bezel, text in `colour`.
QPushButton* plainButton(const QString& text, const QColor& colour, double fontSize, QWidget* parent);

// Two segments, one always selected; `chosen` reports the user's choice.
class SegmentedPicker : public QWidget
{
    Q_OBJECT
public:
    SegmentedPicker(const QString& first, const QString& second, double fontSize, QWidget* parent);
    void setSelected(int index);
    [[nodiscard]] int selected() const { return m_selected; }
    [[nodiscard]] QPushButton* segment(int index) const { return index == 0 ? m_first : m_second; }

signals:
    void chosen(int index);

private:
    void restyle();
    QPushButton* m_first;
    QPushButton* m_second;
    int m_selected = 0;
};

// A small switch with its label on the left.
class Switch : public QAbstractButton
{
    Q_OBJECT
public:
    Switch(const QString& label, double fontSize, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A left-pointing chevron in `box`.
void paintChevronLeft(QPainter& painter, const QRectF& box, const QColor& colour);
// A filled rounded square with a check mark (0), a cross (1) or nothing (2) cut out of it.
void paintSquareMark(QPainter& painter, const QRectF& box, const QColor& colour, int mark);

} // namespace duckcontrols
