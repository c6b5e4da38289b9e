// The pieces of the saloon screen: the revolver cylinder, the playfield, the board and the small
// HUD widgets it is built from.
#pragma once

#include "Shell/LayerCache.h"
#include "Western/WesternEngine.h"

#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class ControllerModel;
class QTimer;
class RepaintPacer;
class WesternGameSession;

// The six-chamber cylinder of the HUD: brass cartridges in the loaded chambers, dark holes in the
// empty ones; drawn from shapes only.
class RevolverCylinder : public QWidget
{
    Q_OBJECT
public:
    explicit RevolverCylinder(QWidget* parent = nullptr);

    void setRemainingAmmo(std::int64_t rounds);
    [[nodiscard]] std::int64_t remainingAmmo() const { return m_remainingAmmo; }

    // Firing empties the chambers clockwise from the top, so the loaded ones are the last rounds.
    [[nodiscard]] static bool isLoaded(int chamber, std::int64_t remainingAmmo) { return chamber >= 6 - remainingAmmo; }
    // The centre of chamber i, as an offset from the square's centre (y downwards).
    [[nodiscard]] static QPointF chamberOffset(int chamber, double side);

    // Draws the cylinder into the square `box` (tests render it alone).
    static void paint(QPainter& painter, const QRectF& box, std::int64_t remainingAmmo);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t m_remainingAmmo = 6;
};

// The saloon front with the characters in its windows, the shot mark, the crosshair, the damage
// wash, the title, the phase banner and the feedback line; in mouse mode also the aim surface.
class WesternPlayfield : public QWidget
{
    Q_OBJECT
public:
    using PictureSource = std::function<QImage(const QString& name)>;

    WesternPlayfield(ControllerModel& controller, WesternGameSession& session, QWidget* parent = nullptr);

    // Where pictures come from; the saloon's bundle pictures unless a test replaces them.
    void setPictureSource(PictureSource source);

    struct Banner
    {
        QString title;
        QString detail;
        bool operator==(const Banner&) const = default;
    };
    // What the overlay column shows now.
    [[nodiscard]] std::optional<Banner> banner() const;
    [[nodiscard]] std::optional<QString> feedbackLine(double now) const;
    [[nodiscard]] bool showsCrosshair() const;
    [[nodiscard]] QString accessibilityLabel() const;

    // The window's clip rectangle in a playfield of `size`: top and height come from the row only.
    [[nodiscard]] static QRectF windowClip(std::int64_t windowIndex, QSizeF size);
    [[nodiscard]] static QString spriteName(const WesternEngine::Target& target);
    // How far the character has slid down from its standing place, in points.
    [[nodiscard]] static double slideOffset(const WesternEngine::Target& target, double clipHeight);
    // The fuse bar's colour: orange up to 0.65 of the bandit's time, red beyond.
    [[nodiscard]] static QColor fuseColour(double progress);
    // The aim of a pointer at (px, py) in a playfield of w × h.
    [[nodiscard]] static std::pair<double, double> aimFor(QPointF point, QSizeF size);

    // Everything that is drawn, into `painter` over a playfield of `size`, at host time `now`.
    void draw(QPainter& painter, QSizeF size, double now);

    // Where the items that move from frame to frame are drawn in a playfield of `size` at host time `now`: the
    // characters with their fuse bars, the shot mark, the crosshair, the damage wash, the banner and the feedback
    // line. Every other pixel is the backdrop with its title, the same from frame to frame.
    [[nodiscard]] QRegion movingArea(QSizeF size, double now) const;
    // What the next repaint has to cover: where moving items were when last painted and where they are now; the
    // whole playfield when nothing is shown yet or the backdrop, the size or the pixel ratio changed since.
    [[nodiscard]] QRegion changedArea() const;
    // Draws the backdrop and its title in place each frame instead of copying their cached picture (tests compare
    // the two).
    void setDrawsInPlace(bool inPlace);

public slots:
    void refresh();
    // A new frame of the game: painted at once rather than with the next one.
    void showFrame();

    // Whether the backdrop covers every pixel of the playfield, so nothing beneath it needs painting: the picture
    // is there, has no transparent pixel, and the board's rounded corners do not cut into the playfield.
    [[nodiscard]] bool coversItself() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Marks the playfield opaque exactly while it covers itself.
    void updateOpacity();
    // The board's rounded outline where it cuts into the playfield, or an empty path.
    [[nodiscard]] QPainterPath cuttingBoardClip() const;
    // Whether the backdrop picture exists and has no transparent pixel.
    [[nodiscard]] bool backdropOpaque() const;
    // Names everything the backdrop layer shows beyond its size: the picture and the board's cut.
    [[nodiscard]] qint64 backdropContent() const;
    // The backdrop, and with `withTitle` the title over it, from their cached picture.
    void drawBackdrop(QPainter& painter, QSizeF size, bool withTitle);
    void drawTitle(QPainter& painter, QSizeF size) const;
    void drawTarget(QPainter& painter, const WesternEngine::Target& target, QSizeF size);
    void drawOverlayColumn(QPainter& painter, QSizeF size, double now);
    // The boxes of the banner and the feedback line, where they show.
    [[nodiscard]] std::optional<QRectF> bannerBox(QSizeF size) const;
    [[nodiscard]] std::optional<QRectF> feedbackBox(QSizeF size, double now) const;
    // The boxes of the marks drawn over the characters: the shot mark, the crosshair and the damage wash.
    [[nodiscard]] std::vector<QRectF> markBoxes(QSizeF size, double now) const;
    // Notes what a paint of `painted` left on the screen and asks for what it could not reach.
    void notePainted(const QRegion& painted, double now);
    void scheduleExpiry();
    QImage picture(const QString& name) const;

    ControllerModel& m_controller;
    WesternGameSession& m_session;
    PictureSource m_pictures;
    QTimer* m_expiry;
    RepaintPacer* m_pacer;
    LayerCache m_backdrop; // the backdrop alone, under marks that reach the title
    LayerCache m_scene; // the backdrop with the title over it
    std::array<LayerCache, 6> m_sprites; // the scaled picture of the character standing in each window
    bool m_inPlace = false;
    QPainterPath m_boardClip; // while a paint event draws
    QRegion m_painting; // what a paint event paints, while it draws
    // What the screen shows of the playfield: painted at this size, ratio and backdrop, and the area outside which
    // every pixel is the backdrop with its title.
    struct Shown
    {
        bool valid = false;
        QSize size;
        qreal ratio = 0;
        qint64 backdrop = 0;
        QRegion area;
    };
    Shown m_shown;
    mutable qint64 m_checkedBackdrop = 0; // the backdrop picture whose pixels were checked
    mutable bool m_backdropOpaque = false;
};

// The board behind the picture and the HUD: a warm dark fill in a rounded rectangle.
class SaloonBoard : public QWidget
{
    Q_OBJECT
public:
    static constexpr double cornerRadius = 12;
    explicit SaloonBoard(QWidget* parent = nullptr);
    // The board's rounded outline in the coordinates of `widget`, one of its descendants (or an
    // empty path when it is not inside a board), so children keep inside the rounded corners.
    [[nodiscard]] static QPainterPath clipFor(const QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The board's 1-point outline, drawn over the board's children; it takes no mouse events.
class SaloonBoardOutline : public QWidget
{
    Q_OBJECT
public:
    explicit SaloonBoardOutline(QWidget* parent);
    // The band along the edge of a board of `rect` that holds everything the outline draws: the rounded corners
    // and a strip along each side. Only there does the outline paint, so the picture's frames leave it alone.
    [[nodiscard]] static QRegion band(const QRect& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// The picture area: the largest 16:9 box that fits, holding the playfield and the card over it.
class SaloonPictureArea : public QWidget
{
    Q_OBJECT
public:
    explicit SaloonPictureArea(QWidget* parent = nullptr);
    void setLayers(QWidget* playfield, QWidget* overlay);
    [[nodiscard]] static QRect fitted(QSize available);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_playfield;
    QPointer<QWidget> m_overlay;
};

// The dimmed layer over the picture that holds the PAUSED or GAME OVER card.
class SaloonOverlay : public QWidget
{
    Q_OBJECT
public:
    explicit SaloonOverlay(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The card itself: a rounded panel in the theme's background colour.
class SaloonCard : public QWidget
{
    Q_OBJECT
public:
    explicit SaloonCard(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Three hearts: full ones for the lives left, outlines for the ones lost.
class SaloonHearts : public QWidget
{
    Q_OBJECT
public:
    explicit SaloonHearts(QWidget* parent = nullptr);
    void setLives(std::int64_t lives);
    [[nodiscard]] std::int64_t lives() const { return m_lives; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t m_lives = 3;
};

namespace saloonart {
// A heart filled or outlined in `box`.
void paintHeart(QPainter& painter, const QRectF& box, bool filled, const QColor& colour);
// A left-pointing chevron in `box`.
void paintChevronLeft(QPainter& painter, const QRectF& box, const QColor& colour);
} // namespace saloonart
