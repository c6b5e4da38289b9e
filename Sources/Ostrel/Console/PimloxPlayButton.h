// The console home's chunky pixel-art start button: stepped slabs, a stepped play triangle and its
// title spelled in a 5 × 7 bitmap font.
#pragma once

#include "Console/PimloxDevicePhase.h"

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QString>

#include <array>
#include <map>
#include <optional>

class QPainter;

// The stepped-corner rectangle: each corner cut by four square steps of side s.
struct PimloxSteppedShape
{
    // s = whole part of min(w / 40, h / 18), at least 1.
    [[nodiscard]] static int step(const QRectF& rect);
    [[nodiscard]] static QPainterPath path(const QRectF& rect);
};

// The right-pointing triangle built of nine equal bands.
struct PimloxPixelTriangle
{
    // Band widths in sevenths of the shape's width, top first.
    static constexpr std::array<double, 9> widths { 1, 2.5, 4, 5.5, 7, 5.5, 4, 2.5, 1 };
    [[nodiscard]] static QPainterPath path(const QRectF& rect);
};

// A word spelled in the 5 × 7 bitmap letters.
struct PimloxPixelWord
{
    using Glyph = std::array<const char*, 7>;
    // The eleven letters the button spells; anything else falls back to text.
    [[nodiscard]] static const std::map<QChar, Glyph>& letters();

    struct Layout
    {
        int columns = 0;
        int cell = 0;
        int left = 0;
        int top = 0;
    };
    // The cell grid for `text` in a frame of the given size; none when a letter is missing (or the
    // text is empty) and the word shows as text instead.
    [[nodiscard]] static std::optional<Layout> layout(const QString& text, QSizeF frame);
    // The lit cells as one path.
    [[nodiscard]] static QPainterPath cells(const QString& text, const Layout& layout);
    static void paint(QPainter& painter, const QRectF& frame, const QString& text);
};

class PimloxPlayButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int buttonWidth = 320;
    static constexpr int buttonHeight = 140;
    // The label drops this far while pressed; the widget keeps room below for it and the shadow.
    static constexpr int pressDrop = 4;
    static constexpr int shadowDrop = 11;

    static const QColor& faceRed();
    static const QColor& rimRed();

    explicit PimloxPlayButton(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    [[nodiscard]] QString title() const { return text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Draws the button's label into a 320 × 140 frame at the origin (also used by snapshots).
    static void paintLabel(QPainter& painter, const QString& title);
    // How many times a label has been painted so far, into a picture or straight onto the screen
    // (tests and benchmarks).
    [[nodiscard]] static int labelsPainted();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    // The label as painted at rest, kept for the wall's repaints beneath it, and what it was made
    // for. Every edge of its outline lies on whole points, so at a whole scale the picture covers
    // the wall exactly as the painting does; at a fractional one it is blended as the painting is.
    QImage m_label;
    QString m_labelTitle;
    PimloxDevicePhase m_labelPlace;
    QSize m_labelSize;
};
