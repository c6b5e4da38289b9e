// The test range: grid, rings, fading shot marks and the live crosshair; in mouse mode the
// pointer aims and a click fires.
#pragma once

#include "Controller/AimPoint.h"

#include <QColor>
#include <QPainterPath>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class ControllerModel;
class QTimer;

class AimSurface : public QWidget
{
    Q_OBJECT
public:
    static constexpr double inset = 28;

    explicit AimSurface(ControllerModel& model, QWidget* parent = nullptr);

    // An aim point (−1 … 1 per axis) in the range's own coordinates, and back; the inverse never
    // divides by less than 1 and does not clamp.
    [[nodiscard]] static QPointF aimToPoint(AimPoint aim, double width, double height);
    [[nodiscard]] static AimPoint pointToAim(QPointF point, double width, double height);

    // The grid: lines every 32 from the top-left corner, one path.
    [[nodiscard]] static QPainterPath gridPath(double width, double height);

    // How a shot mark of the given age draws: ring radius and opacity, dot opacity; nothing when
    // it is 8 s old or older.
    struct MarkLook
    {
        double ringRadius;
        double ringOpacity;
        double dotOpacity;
    };
    [[nodiscard]] static std::optional<MarkLook> markLook(double age);

    // What the range shows for the model's current state.
    [[nodiscard]] QColor crosshairColour() const;
    [[nodiscard]] QString waitingTitle() const;
    [[nodiscard]] QString waitingDetail() const;
    [[nodiscard]] QString reloadHintText() const;
    [[nodiscard]] QColor reloadHintColour() const;
    [[nodiscard]] QString topRightLabel() const;
    [[nodiscard]] QString bottomLeftLabel() const;
    [[nodiscard]] QString bottomRightLabel() const;
    [[nodiscard]] static QString aimText(AimPoint aim);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // A frame of the schedule: painted after a change of the model and while a shot mark is
    // fading or has just gone.
    void frame();
    [[nodiscard]] bool animating(double now) const;
    // The part of the canvas that does not move, over the panel, cached per size and density.
    const QPixmap& stillLayer();
    void paintStillCanvas(QPainter& p);
    void paintMarks(QPainter& p, double now);
    void paintWaitingCard(QPainter& p);
    void paintReloadHint(QPainter& p);
    void paintCornerLabels(QPainter& p);

    ControllerModel& m_model;
    QTimer* m_frames;
    QPixmap m_still;
    QSize m_stillSize;
    double m_stillRatio = 0;
    bool m_marksDrawn = false;
    bool m_changed = false;
};
