// The pieces of the mini-game screen: the fitted playfield with its card, the bordered block with the HUD, the
// two-line instructions and the console-style primary button.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class MiniGameCanvas;

namespace minigameview {

// The system font at `size` in the heaviest weight, monospaced design.
[[nodiscard]] QFont blackMono(double size, double tracking = 0);

// The console's primary button look: yellow label on red, a yellow border and a sharp yellow shadow; 0.4 opaque
// while disabled, scaled to 0.97 while pressed. Takes no keyboard focus.
class PrimaryButton : public QPushButton
{
    Q_OBJECT
public:
    PrimaryButton(const QString& text, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The plain header button: the "chevron.left" symbol before the text, no bezel, white at opacity 0.6. The text
// is shown as it is (no mnemonic), and the button takes no keyboard focus.
class BackButton : public QAbstractButton
{
    Q_OBJECT
public:
    BackButton(const QString& text, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A text of at most two lines across the width it gets, leading-aligned; the end of a longer text is elided.
class ClampedText : public QWidget
{
    Q_OBJECT
public:
    ClampedText(const QString& text, const QFont& font, const QColor& colour, int maxLines, QWidget* parent);
    [[nodiscard]] QString text() const { return m_text; }
    // The lines shown at the current width, after elision.
    [[nodiscard]] QStringList shownLines() const { return linesFor(width()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QStringList linesFor(int width) const;

    QString m_text;
    QColor m_colour;
    int m_maxLines;
};

// The dimmed cover over the playfield with its centred card (title, text and room for the button). Draws only;
// the pointer passes through to the playfield.
class CardOverlay : public QWidget
{
    Q_OBJECT
public:
    explicit CardOverlay(QWidget* parent);
    // `button` is the size the card leaves for its button, or empty for none.
    void setCard(const QString& title, const QString& text, QSize button);
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QRect cardRect() const;
    [[nodiscard]] QRect buttonRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layout
    {
        QRect card;
        QRect title;
        QRect text;
        QRect button;
    };
    [[nodiscard]] Layout layout() const;

    QString m_title;
    QString m_text;
    QSize m_button;
};

// The 16:9 playfield: the canvas, the card over it and the card's button. Its whole rectangle takes the pointer.
class Playfield : public QWidget
{
    Q_OBJECT
public:
    using PointerHandler = std::function<void(QPointF point, QSizeF size)>;

    Playfield(MiniGameCanvas* canvas, QWidget* parent);
    [[nodiscard]] CardOverlay* overlay() const { return m_overlay; }
    [[nodiscard]] PrimaryButton* resumeButton() const { return m_resume; }
    // Shows or hides the card; the button shows only when `withButton`.
    void showCard(bool shown, const QString& title, const QString& text, bool withButton);

    PointerHandler onHover;
    PointerHandler onClick;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void place();

    MiniGameCanvas* m_canvas;
    CardOverlay* m_overlay;
    PrimaryButton* m_resume;
};

// The playfield fitted above the HUD, both framed by one border in the accent.
class PlayfieldBlock : public QWidget
{
    Q_OBJECT
public:
    PlayfieldBlock(Playfield* playfield, QWidget* hud, const QColor& border, QWidget* parent);
    QSize sizeHint() const override { return { 640, 400 }; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Playfield* m_playfield;
    QWidget* m_hud;
    QWidget* m_border;
};

// The HUD strip: its own ink background.
class Hud : public QWidget
{
    Q_OBJECT
public:
    explicit Hud(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace minigameview
