// The view of one mini-game state: the 320 x 180 playfield scaled onto any size, the game's own drawing and,
// for a game that asks for it, the aim crosshair.
#pragma once

#include "MiniGames/MiniGameCore.h"
#include "MiniGames/MiniLayers.h"
#include "MiniGames/MiniState.h"

#include <QImage>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QPainter;
class RepaintPacer;

class MiniGameCanvas : public QWidget
{
    Q_OBJECT

public:
    static constexpr double playfieldWidth = 320;
    static constexpr double playfieldHeight = 180;

    MiniGameCanvas(MiniGameDefinition game, MiniState state, MiniInput input, QWidget* parent = nullptr);

    const MiniGameDefinition& game() const { return m_game; }
    const MiniState& state() const { return m_state; }
    const MiniInput& input() const { return m_input; }
    // Each redraws the canvas (at most once per display frame) and refreshes its accessible description.
    void setState(const MiniState& state);
    void setInput(const MiniInput& input);
    // A new frame of the run: painted at once rather than with the next one.
    void showFrame();

    // The whole drawing for a surface of `size`: the playfield stretched by width / 320 and height / 180
    // independently, the ink background (unless the game covers the playfield), the game's drawing, then the
    // crosshair if the game shows one.
    // With `layers`, a game that draws in layers keeps what stays there from frame to frame; the picture is the same.
    // `surveyed` is the frame's survey at this size and ratio, when already made.
    static void paint(QPainter& painter, QSizeF size, const MiniGameDefinition& game, const MiniState& state,
        const MiniInput& input, MiniLayers* layers = nullptr, const MiniLayers::Change* surveyed = nullptr);
    // Off screen, one pixel per point; nullopt when no image of that size can be made.
    [[nodiscard]] static std::optional<QImage> render(
        const MiniGameDefinition& game, const MiniState& state, const MiniInput& input, QSize size);
    // The title, ". Score ", the score, ". ", the lives and " lives.", both numbers in plain decimal.
    [[nodiscard]] static QString accessibilityLabel(const MiniGameDefinition& game, const MiniState& state);

    // The layers the widget draws its frames with (tests).
    [[nodiscard]] const MiniLayers& layers() const { return m_layers; }
    // The part of the canvas the next paint has to cover to show the current state: for a game drawn in layers
    // whose unchanging shapes are the ones on screen, where its moving shapes were and are; else all of it.
    [[nodiscard]] QRegion changedArea();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The game's frame in playfield units, background included, for a game drawn in layers.
    [[nodiscard]] static std::function<void(QPainter&)> layeredDraw(
        const MiniGameDefinition& game, const MiniState& state, const MiniInput& input);
    // The current state's change (cached until the state, input, size or pixel ratio changes).
    const MiniLayers::Change& currentChange();
    [[nodiscard]] bool drawsInLayers() const;

    const MiniGameDefinition m_game;
    MiniState m_state;
    MiniInput m_input;
    RepaintPacer* m_pacer;
    MiniLayers m_layers;

    // What the screen shows of the canvas: the key of the unchanging shapes painted last, the size and ratio they
    // were painted at, and the area outside which every pixel is one of those shapes (where moving shapes were
    // painted, or a part still to repaint). Not valid until a whole paint, or after a paint that left an old key.
    struct Shown
    {
        bool valid = false;
        std::uint64_t key = 0;
        QSize size;
        qreal ratio = 0;
        QRegion area;
        // What the moving shapes showed in each tile, when known from the survey of the frame painted; a tile only
        // partly painted since shows neither.
        bool tiled = false;
        std::array<std::uint64_t, std::size_t(MiniLayers::Frame::tiles)> contents {};
        std::array<bool, std::size_t(MiniLayers::Frame::tiles)> mixed {};
    };
    // Whether tile `index` may show other pixels than the current change's.
    [[nodiscard]] bool tileDiffers(const MiniLayers::Change& change, int index) const;
    Shown m_shown;
    // The change of the state, input, size and ratio it was surveyed for.
    std::uint64_t m_serial = 0;
    std::uint64_t m_changeSerial = ~std::uint64_t(0);
    QSize m_changeSize;
    qreal m_changeRatio = 0;
    MiniLayers::Change m_change;
};
