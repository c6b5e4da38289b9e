// One card of the cover wall: the game's wide cover, a black strip with its title and status, and
// a border that tells at a glance whether it is being picked, unlocked or still locked.
#pragma once

#include "Console/PimloxStoreRecords.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class PimloxCoverSource;
class PimloxImageCache;

class PimloxCoverCard : public QWidget
{
    Q_OBJECT

public:
    static constexpr double titleRowHeight = 19;
    static constexpr double dividerHeight = 1;
    static constexpr double footerHeight = 21;
    static constexpr double stripHeight = titleRowHeight + dividerHeight + footerHeight;

    PimloxCoverCard(const PimloxGame& game, const PimloxProgress& progress, bool highlighted,
        std::function<void()> action, QWidget* parent = nullptr, PimloxImageCache* cache = nullptr);

    // A new game is a new card: its hover state starts over.
    void setCard(const PimloxGame& game, const PimloxProgress& progress, bool highlighted);
    void setAction(std::function<void()> action) { m_action = std::move(action); }

    const PimloxGame& game() const { return m_game; }
    const PimloxProgress& progress() const { return m_progress; }
    bool highlighted() const { return m_highlighted; }
    bool hovered() const { return m_hovered; }
    void setHovered(bool hovered);
    const PimloxCoverSource& cover() const { return *m_cover; }

    // Runs the card's action, as a click does.
    void click();

    // Height of the cover area in a card `height` high.
    [[nodiscard]] static double coverHeight(double height);
    // The border of a state: colour and width.
    struct Border
    {
        QColor colour;
        double width;
    };
    [[nodiscard]] static Border border(const PimloxProgress& progress, bool highlighted);
    // The yellow share of the progress bar, 0 … 1.
    [[nodiscard]] static double progressFraction(const PimloxGame& game, const PimloxProgress& progress);
    // What the footer reads (its texts left to right, joined by " | "), for tests.
    [[nodiscard]] static QString footerText(const PimloxGame& game, const PimloxProgress& progress);
    [[nodiscard]] static QString accessibilityLabel(const PimloxGame& game, const PimloxProgress& progress);
    [[nodiscard]] static QString helpText(const PimloxGame& game, const PimloxProgress& progress);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refreshTexts();
    void paintStrip(QPainter& painter, const QRectF& strip, const QColor& borderColour);
    const std::optional<QImage>& shownCover();

    PimloxGame m_game;
    PimloxProgress m_progress;
    bool m_highlighted = false;
    bool m_hovered = false;
    bool m_pressed = false;
    std::function<void()> m_action;
    PimloxCoverSource* m_cover;
    // The dimmed cover of a locked game, made once per picture.
    std::optional<QImage> m_shown;
    qint64 m_shownKey = 0;
    bool m_shownDimmed = false;
};
