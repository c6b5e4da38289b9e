// The duck hunt's picture: meadow, duck, dog, the last shot's ring, the crosshair and the phase
// banner; in mouse mode also the surface the mouse aims and fires on.
#pragma once

#include "Controller/AimPoint.h"
#include "DuckHunt/DuckHuntEngine.h"

#include <QColor>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>

class ControllerModel;
class DuckGameSession;
class QPainter;
class RepaintPacer;

class DuckPlayfield : public QWidget
{
    Q_OBJECT
public:
    static constexpr double duckSide = 0.12; // of the width
    static constexpr double dogSide = 0.16; // of the width
    static constexpr double dogLeft = 0.42; // of the width
    static constexpr double dogBottom = 0.96; // of the height
    static constexpr double ringRadius = 21;
    static constexpr double bannerTop = 30;

    // What one redraw shows besides the engine: read from the session and the controller.
    struct Overlay
    {
        bool paused = false;
        std::optional<DuckHuntEngine::Point> lastShot;
        bool lastShotHit = false;
        double shotFlashUntil = 0;
        bool canAim = false;
        AimPoint aim;
        double now = 0; // host seconds at drawing time
    };

    struct Banner
    {
        QString text;
        QColor colour;
    };

    DuckPlayfield(ControllerModel& controller, DuckGameSession& session, QWidget* parent = nullptr);

    // The whole picture at `size` (logical pixels) onto `painter`, from (0, 0).
    static void draw(QPainter& painter, const QSizeF& size, const DuckHuntEngine& engine, const Overlay& overlay);

    // The rules the picture follows.
    [[nodiscard]] static std::optional<Banner> phaseBanner(const DuckHuntEngine& engine, bool paused);
    [[nodiscard]] static QString phaseDescription(DuckHuntEngine::Phase phase);
    [[nodiscard]] static QString accessibilityLabel(const DuckHuntEngine& engine);
    [[nodiscard]] static bool showsCrosshair(bool canAim, bool paused, DuckHuntEngine::Phase phase);
    [[nodiscard]] static QColor crosshairColour(const DuckHuntEngine& engine);
    [[nodiscard]] static std::optional<QString> dogPicture(DuckHuntEngine::Phase phase);
    [[nodiscard]] static QString duckPicture(const DuckHuntEngine::Duck& duck);
    // A point of a playfield of `size` as a controller aim (−1 … 1); a zero size counts as 1 × 1.
    [[nodiscard]] static AimPoint aimAt(const QPointF& point, const QSizeF& size);

    [[nodiscard]] Overlay overlay() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();

    QPointer<ControllerModel> m_controller;
    QPointer<DuckGameSession> m_session;
    bool m_pressed = false;
    RepaintPacer* m_pacer;
};
