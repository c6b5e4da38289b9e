// One card of the cover wall: the game's wide cover, a black strip with its title and status, and
// a border that tells at a glance whether it is being picked, unlocked or still locked.
#pragma once

#include "Console/PimloxDevicePhase.h"
#include "Console/PimloxStoreRecords.h"

#include <QColor>
#include <QImage>
#include <QLocale>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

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
    // How many card pictures have been painted so far; cards showing the same thing share one
    // (tests and benchmarks).
    [[nodiscard]] static int picturesMade();
    // How many times a card has been painted from scratch so far, into a picture or straight onto
    // the screen (tests and benchmarks).
    [[nodiscard]] static int cardsPainted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refreshTexts();
    // Everything the card shows, drawn over the black it stands on.
    void paintCard(QPainter& painter);
    void paintStrip(QPainter& painter, const QRectF& strip, const QColor& borderColour);
    // Names what the card shows at `size` in device pixels `ratio` times larger, beginning `phase`
    // device pixels into its first pixel column and row: cards that show the same share one picture.
    [[nodiscard]] QString pictureKey(QSize size, double ratio, QPointF phase) const;
    // The shared picture of what the card shows now at `place`, in device pixels, made when no card
    // has made it yet; a null image when it is too large to keep.
    [[nodiscard]] QImage picture(const PimloxDevicePhase& place, QImage::Format format);
    void contentChanged();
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
    // The pictures of what the card shows now, one per phase it was painted at, and what they were
    // made for; stale once the content changes.
    struct Picture
    {
        PimloxDevicePhase place;
        QImage image;
    };
    std::vector<Picture> m_pictures;
    bool m_picturesStale = true;
    QSize m_pictureSize;
    QImage::Format m_pictureFormat = QImage::Format_Invalid;
    QLocale m_pictureLocale;
};
