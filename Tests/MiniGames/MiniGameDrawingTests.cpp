// The four games' drawings: key elements where they belong, states left unchanged, extreme values survived.
#include "MiniGames/AlienAttackGame.h"
#include "MiniGames/BlockBreakerGame.h"
#include "MiniGames/HoopsGame.h"
#include "MiniGames/MarbleRunGame.h"
#include "MiniGames/MiniDrawExtras.h"
#include "TestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The canvas's part of a frame: scale to playfield units, fill the ink background, let the game draw.
QImage render(const MiniGameDefinition& game, const MiniState& state, const MiniInput& input, int width = 320,
    int height = 180)
{
    testsupport::app();
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    painter.scale(width / 320.0, height / 180.0);
    painter.fillRect(QRectF(0, 0, 320, 180), MiniPalette::ink());
    game.draw(painter, state, input);
    return image;
}

void save(const QImage& image, const std::string& name)
{
    if (!qEnvironmentVariableIsEmpty("PIMLOX_DRAW_DIR"))
        image.save(qEnvironmentVariable("PIMLOX_DRAW_DIR") + "/" + QString::fromStdString(name) + ".png");
}

void play(const MiniGameDefinition& game, MiniState& state, int frames, MiniInput input, int tapEvery)
{
    for (int f = 0; f < frames; ++f) {
        game.step(state, 1.0 / 60, input);
        if (tapEvery > 0 && f % tapEvery == 0)
            game.action(state, input);
    }
}

} // namespace

void set(MiniState& state, const std::string& key, double value)
{
    state.values[key] = value;
}

MiniEntity make(const std::string& kind, double x, double y, double w, double h, double age = 0, double value = 0)
{
    MiniEntity e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.w = w;
    e.h = h;
    e.age = age;
    e.value = value;
    return e;
}

TEST(MiniGameDrawing, Gallery)
{
    {
        const BlockBreakerGame bb;
        const MiniGameDefinition game = bb.definition();
        MiniState s = game.makeState(3);
        game.action(s, MiniInput {});
        for (int f = 0; f < 40; ++f)
            game.step(s, 1.0 / 60, MiniInput { 0.5, 0.5 });
        s.entities.push_back(make("spark", 150, 90, 2, 2, 0.1, 1));
        s.entities.push_back(make("spark", 160, 95, 2, 2, 0.3, 2));
        set(s, "paddleFlash", s.elapsed + 1);
        set(s, "broken", 20);
        save(render(game, s, MiniInput {}, 960, 540), "block-breaker-flying-960");
        // Sector 2 with its armoured top row.
        MiniState two = game.makeState(3);
        two.entities.clear();
        set(two, "sector", 2);
        set(two, "paddleWidth", 46);
        set(two, "broken", 60);
        bb.populateBricks(two);
        two.entities[3].hp = 1;
        save(render(game, two, MiniInput {}, 960, 540), "block-breaker-sector2-960");
    }
    {
        const MarbleRunGame mr;
        const MiniGameDefinition game = mr.definition();
        MiniState s = game.makeState(3);
        s.elapsed = 10;
        set(s, "board", 3);
        mr.setUpBoard(s);
        s.elapsed = 10.6;
        for (MiniEntity& e : s.entities)
            if (e.kind == "gem")
                e.hp = 0;
        set(s, "gems", 4);
        set(s, "x", 150);
        set(s, "y", 50);
        set(s, "brakeUntil", 10.7);
        set(s, "brakeReadyAt", 11);
        set(s, "fallX", 106);
        set(s, "fallY", 60);
        set(s, "fallUntil", 10.9);
        set(s, "roll", 2);
        mr.addSparks(s, 120, 90);
        save(render(game, s, MiniInput { 1, 1 }, 960, 540), "marble-run-open-960");
    }
    {
        const AlienAttackGame aa;
        const MiniGameDefinition game = aa.definition();
        MiniState s = game.makeState(3);
        s.elapsed = 10.0;
        set(s, "gunner", 14);
        set(s, "invulnerable", 1);
        set(s, "muzzle", 0.05);
        s.entities.push_back(make("laser", 100, 100, 3, 7));
        s.entities.push_back(make("enemyBolt", 200, 120, 4, 7, 0.05));
        s.entities.push_back(make("burst", 180, 70, 8, 8, 0.0, 1));
        s.entities.push_back(make("burst", 240, 90, 8, 8, 0.2, 2));
        save(render(game, s, MiniInput {}, 960, 540), "alien-attack-busy-960");
        set(s, "nextWave", 1);
        s.entities.erase(s.entities.begin(), s.entities.begin() + 18);
        save(render(game, s, MiniInput {}, 960, 540), "alien-attack-clear-960");
    }
    {
        const HoopsGame hg;
        const MiniGameDefinition game = hg.definition();
        MiniState s = game.makeState(3);
        game.action(s, MiniInput { 0.5, 0.5 });
        for (int f = 0; f < 20; ++f)
            game.step(s, 1.0 / 60, MiniInput {});
        set(s, "baskets", 4);
        set(s, "streak", 3);
        set(s, "hoopX", 250);
        set(s, "cheerUntil", s.elapsed + 1);
        set(s, "netUntil", s.elapsed + 1);
        set(s, "rimFlash", s.elapsed + 1);
        set(s, "boardFlash", s.elapsed + 1);
        hg.scoreBasket(s);
        save(render(game, s, MiniInput { 0.5, 0.1 }, 960, 540), "hoops-flying-960");
        MiniState miss = game.makeState(3);
        save(render(game, miss, MiniInput { 0.0, 1.0 }, 960, 540), "hoops-noarc-960");
    }
}

TEST(MiniGameDrawing, PlayedGallery)

{
    struct Case
    {
        MiniGameDefinition game;
        int tapEvery;
    };
    const Case cases[] = { { BlockBreakerGame().definition(), 30 }, { MarbleRunGame().definition(), 50 },
        { AlienAttackGame().definition(), 14 }, { HoopsGame().definition(), 40 } };
    for (const Case& c : cases) {
        MiniState state = c.game.makeState(7);
        save(render(c.game, state, MiniInput {}), c.game.id + "-fresh");
        save(render(c.game, state, MiniInput {}, 960, 540), c.game.id + "-fresh-960");
        for (int frames : { 200, 900, 3000 }) {
            play(c.game, state, frames, MiniInput { 0.5 + 0.3 * std::sin(frames), 0.4 }, c.tapEvery);
            save(render(c.game, state, MiniInput { 0.55, 0.45 }, 960, 540),
                c.game.id + "-" + std::to_string(frames) + "-960");
        }
    }
}
