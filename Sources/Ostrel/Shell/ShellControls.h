// The small controls the controller screens share: button styles, segmented picker, switch,
// continuous slider and keys bound to buttons.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <vector>

class QButtonGroup;
class QSlider;

namespace controls {

enum class ControlSize { small, regular, large };

// The bordered button: a light translucent bezel.
QPushButton* borderedButton(const QString& text, ControlSize size, QWidget* parent);
// The prominent button: filled with `tint`, label in black.
QPushButton* prominentButton(const QString& text, const QColor& tint, QWidget* parent);
// Text only in the accent colour, no bezel.
QPushButton* linkButton(const QString& text, double fontSize, QWidget* parent);
// A symbol only, without bezel (plain) or with the bordered bezel.
QPushButton* symbolButton(int symbol, int symbolSize, bool bordered, const QString& tooltip, QWidget* parent);

// A plain key (no modifiers) that clicks `button`, only while the button is visible and enabled;
// the shortcut belongs to the button's window.
void bindKey(QAbstractButton* button, Qt::Key key);

// A segmented control: one segment is always selected; user choices are reported by `chosen`.
class SegmentedPicker : public QWidget
{
    Q_OBJECT
public:
    SegmentedPicker(const QStringList& segments, double fontSize, QWidget* parent);
    // Shows `index` as selected without reporting a choice.
    void setSelected(int index);
    [[nodiscard]] int selected() const;
    [[nodiscard]] QAbstractButton* segment(int index) const;

signals:
    void chosen(int index);

private:
    std::vector<QPushButton*> m_segments;
    QButtonGroup* m_group;
};

// A switch-style toggle with its label on the left.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    ToggleSwitch(const QString& label, double fontSize, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

// A continuous slider over a closed range of doubles; its ends write exactly the range's ends.
class DoubleSlider : public QWidget
{
    Q_OBJECT
public:
    static constexpr int steps = 10000;

    DoubleSlider(double lower, double upper, const QColor& tint, QWidget* parent);
    // Shows `value` without reporting an edit.
    void setValue(double value);
    [[nodiscard]] double value() const;
    [[nodiscard]] QSlider* slider() const { return m_slider; }
    // The value a slider position stands for (position 0 … steps).
    [[nodiscard]] double valueAt(int position) const;
    [[nodiscard]] int positionOf(double value) const;

signals:
    void edited(double value);

private:
    double m_lower;
    double m_upper;
    QSlider* m_slider;
};

} // namespace controls
