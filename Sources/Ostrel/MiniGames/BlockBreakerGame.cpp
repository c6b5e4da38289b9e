// Block breaker: launch, sub-stepped flight, paddle and brick bounces, chains, sectors, sparks and the drawing.
#include "MiniGames/BlockBreakerGame.h"

#include "Common/RulesMath.h"
#include "MiniGames/MiniPixels.h"
#include "MiniGames/MiniRuleHelpers.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

using minirules::set;
using minirules::show;

namespace {

// Four rows of seven make 28 bricks a sector and 56 over both. The progress bar in draw divides by
// a literal 56, and brickColor knows four rows, so a change here has to be carried there too.
constexpr int brickRows = 4;
constexpr int brickColumns = 7;
// The grid in populateBricks steps 39 across and 14 down, which leaves gaps of 5 and 4 between
// bricks of this size.
constexpr double brickWidth = 34;
constexpr double brickHeight = 10;
// Ball centre lines that bound the flight: the ceiling less the radius, and the line past which a ball is lost.
constexpr double ceilingLine = 19;
// The field is 180 high, so a ball of radius 3 has left the picture entirely, its upper edge at
// 181, before it counts as lost.
constexpr double lostLine = 184;
// Sub-steps per second of flight, and the count at the frame step's 0.05 s cap.
constexpr double flightRate = 240;
// At 12 steps of 1/240 s even the top speed of 166 moves the ball about 0.7 a step, far less than
// a brick's height of 10, so it cannot jump through one.
constexpr int mostFlightSteps = 12;

bool isBrick(const MiniEntity& e)
{
    return e.kind == "brick";
}

// Sparks share the entity list with the bricks, so an empty list cannot serve as the test for a
// cleared wall.
bool anyBrick(const MiniState& state)
{
    return std::any_of(state.entities.begin(), state.entities.end(), isBrick);
}

} // namespace

// A seed of 0 is raised to 1, so seeds 0 and 1 play the same game.
MiniState BlockBreakerGame::makeState(std::uint64_t seed) const
{
    MiniState state;
    state.elapsed = 0;
    state.duration = 90;
    state.score = 0;
    state.lives = 3;
    state.finished = false;
    state.rng = std::max<std::uint64_t>(seed, 1);
    state.nextID = 1;
    set(state, "sector", 1);
    set(state, "paddleX", 160);
    set(state, "paddleWidth", 52);
    set(state, "speed", 108);
    // Both calls read values set above: populateBricks the sector, dockBall the paddle's position.
    populateBricks(state);
    dockBall(state);
    show(state, "TAP TO LAUNCH", 2);
    return state;
}

// Appends a full wall without clearing the list, so the callers make sure no brick is left; sparks
// may still be flying. In sector 2 the top row takes two hits, which makes 35 hits for its 28
// bricks.
void BlockBreakerGame::populateBricks(MiniState& state) const
{
    const bool armoured = state["sector"] == 2;
    for (int row = 0; row < brickRows; ++row) {
        for (int column = 0; column < brickColumns; ++column) {
            // Positions are centres: columns run from 43 to 277 and rows from 37 to 79. The outer
            // bricks end at 26 and 294, leaving 12 to each wall, enough for the ball to slip up
            // the side.
            MiniEntity brick = minirules::entity("brick", 43 + 39 * column, 37 + 14 * row, brickWidth, brickHeight);
            // The row is kept as the value because the colour is looked up from it, for the brick
            // and later for its sparks.
            brick.value = row;
            brick.hp = (armoured && row == 0) ? 2 : 1;
            state.spawn(std::move(brick));
        }
    }
}

// Rests the ball one unit above the paddle's contact line: with the default sizes its centre is at
// 151, its lower edge at 154 and the line at 155. The wait before the next launch is left to the
// callers, which set launchAt themselves.
void BlockBreakerGame::dockBall(MiniState& state) const
{
    set(state, "flying", 0);
    set(state, "ballX", state["paddleX"]);
    set(state, "ballY", paddleY - 7);
    set(state, "ballVX", 0);
    set(state, "ballVY", 0);
}

// Maps the aim of 0 to 1 onto the 320 wide field, then holds the centre so that both paddle ends
// stay between the walls. At width 52 the centre runs from 40 to 280, so aims below 0.125 or above
// 0.875 change nothing.
void BlockBreakerGame::movePaddle(MiniState& state, const MiniInput& input) const
{
    const double half = state["paddleWidth"] / 2;
    // A NaN aim counts as the left edge.
    const double aimed = 320 * rules::clamp(input.x, 0, 1);
    set(state, "paddleX", std::max(leftWall + half, std::min(rightWall - half, aimed)));
}

// Launches a docked ball. A tap during flight, after the end or before launchAt is dropped, not
// remembered.
void BlockBreakerGame::action(MiniState& state, const MiniInput& input) const
{
    if (state.finished || state["flying"] != 0 || state.elapsed < state["launchAt"])
        return;
    // The paddle takes the tap's own aim first, so the ball leaves from there and not from where
    // the last update put it.
    movePaddle(state, input);
    set(state, "ballX", state["paddleX"]);
    set(state, "ballY", paddleY - 7);
    // One draw per launch picks the side. Adding or removing a draw shifts the later ones, the
    // sparks' included, for the same seed.
    const double u = state.nextRandom();
    const double direction = u >= 0.5 ? 1.0 : -1.0;
    const double speed = state["speed"];
    // The sideways share is fixed and the upward part is what remains of the speed: at 108 the
    // ball leaves with 36.7 across and about 101.6 up, some 20 degrees off the vertical.
    const double vx = direction * speed * 0.34;
    set(state, "ballVX", vx);
    set(state, "ballVY", -std::sqrt(speed * speed - vx * vx));
    set(state, "flying", 1);
    show(state, "BREAK THE SPECTRUM!", 0.75);
}

// Moves the paddle once for the frame, then the sparks, then the ball in sub-steps against that
// resting paddle. Losing the ball or clearing a sector returns at once and drops the sub-steps
// left.
void BlockBreakerGame::update(MiniState& state, double delta, const MiniInput& input) const
{
    if (state.finished)
        return;
    const double dt = delta;
    movePaddle(state, input);

    for (MiniEntity& e : state.entities) {
        if (e.kind != "spark")
            continue;
        // Sparks are handled before the docked check, so they go on falling and fading while the
        // ball waits.
        e.age += dt;
        e.x += e.vx * dt;
        e.y += e.vy * dt;
        e.vy += 65 * dt;
    }
    // The limit matches the fade in draw, where the opacity 1 - 2 * age reaches zero at 0.5.
    minirules::removeIf(state, [](const MiniEntity& e) { return e.kind == "spark" && e.age > 0.5; });

    // A waiting ball is carried along by the paddle.
    if (state["flying"] != 1) {
        set(state, "ballX", state["paddleX"]);
        set(state, "ballY", paddleY - 7);
        return;
    }

    const int n = minirules::subSteps(flightRate, dt, mostFlightSteps);
    const double h = dt / n;
    const double r = ballRadius;
    for (int i = 0; i < n; ++i) {
        const double prevX = state["ballX"];
        const double prevY = state["ballY"];
        double x = prevX + state["ballVX"] * h;
        double y = prevY + state["ballVY"] * h;
        // Walls and paddle work on these local copies. They are stored before the brick scan,
        // because hitBrick reads the ball from the state.
        double vx = state["ballVX"];
        double vy = state["ballVY"];

        // Setting the sign with abs, instead of flipping it, sends the ball inward whichever way
        // it was going, so it cannot rattle at the wall.
        if (x < leftWall + r) {
            x = leftWall + r;
            vx = std::abs(vx);
        } else if (x > rightWall - r) {
            x = rightWall - r;
            vx = -std::abs(vx);
        }
        if (y < ceilingLine + r) {
            y = ceilingLine + r;
            vy = std::abs(vy);
        }

        const double top = paddleY - 3;
        const double paddleX = state["paddleX"];
        const double paddleWidth = state["paddleWidth"];
        // Counts only a falling ball whose lower edge crosses the paddle's top line within this
        // sub-step. At the default sizes that is the centre passing 152, up to 29 either side of a
        // 52 wide paddle. Once below the line, the ball cannot be saved by sliding the paddle
        // under it.
        if (vy > 0 && prevY + r <= top && top <= y + r && std::abs(x - paddleX) <= r + paddleWidth / 2) {
            const double speed = state["speed"];
            // A zero-width paddle divides 0 by 0; the NaN-safe clamp sends that to the left end.
            const double offset = rules::clamp((x - paddleX) / (paddleWidth / 2), -1, 1);
            // The point of contact sets the new angle and the old one is forgotten. At speed 108,
            // halfway to the right end gives 46.4 across and 97.5 up; the very end gives 92.9 and
            // 55.1. The factor below 1 keeps the root positive and the ball climbing.
            double bounceVX = offset * speed * 0.86;
            // A near-central hit still gets 12 percent of the speed sideways, on the side it was
            // travelling to, so the ball cannot bounce straight up and down for good.
            if (std::abs(bounceVX) < speed * 0.12)
                bounceVX = (vx >= 0 ? 1.0 : -1.0) * speed * 0.12;
            vx = bounceVX;
            vy = -std::sqrt(speed * speed - bounceVX * bounceVX);
            y = top - r;
            set(state, "paddleFlash", state.elapsed + 0.12);
            set(state, "combo", 0);
        }

        set(state, "ballX", x);
        set(state, "ballY", y);
        set(state, "ballVX", vx);
        set(state, "ballVY", vy);

        for (std::size_t index = 0; index < state.entities.size(); ++index) {
            const MiniEntity& b = state.entities[index];
            if (!isBrick(b))
                continue;
            // Clamping the centre to the brick gives the brick's nearest point, so corners count
            // as round. For a brick spanning 26 to 60 and 32 to 42, a ball at (62, 44) is nearest
            // to (60, 42), 2.8 away, and hits.
            const double nearX = std::max(b.x - b.w / 2, std::min(x, b.x + b.w / 2));
            const double nearY = std::max(b.y - b.h / 2, std::min(y, b.y + b.h / 2));
            const double dx = x - nearX;
            const double dy = y - nearY;
            if (std::sqrt(dx * dx + dy * dy) < r) {
                // This call may erase the brick and append sparks, so neither b nor the index may
                // be used afterwards; the scan ends here, with at most one brick hit per sub-step.
                hitBrick(state, index, prevX, prevY);
                if (!anyBrick(state)) {
                    completeSector(state);
                    return;
                }
                break;
            }
        }

        // Read from the state again, since hitBrick may have moved the ball after y was stored.
        if (state["ballY"] > lostLine) {
            state.lives = std::max<std::int64_t>(rules::addSaturating(state.lives, std::int64_t(-1)), 0);
            show(state, "BALL LOST — TAP TO RETRY", 1);
            if (state.lives == 0)
                state.finished = true;
            set(state, "combo", 0);
            // The ball is docked even when the last life is gone; finished then keeps action from
            // launching it.
            dockBall(state);
            set(state, "launchAt", state.elapsed + 0.45);
            return;
        }
    }
}

// Bounces the ball off the brick first, then takes the hit point, and only for a destroyed brick
// goes on to chain, points, speed and sparks. The previous position tells which face was struck.
void BlockBreakerGame::hitBrick(MiniState& state, std::size_t index, double previousX, double previousY) const
{
    if (index >= state.entities.size())
        return;
    // Copied: the brick may be removed and sparks spawned below.
    const MiniEntity brick = state.entities[index];
    const double r = ballRadius;
    // The brick is grown by the ball's radius, so the ball can be treated as a point against four
    // lines.
    const double top = brick.y - brick.h / 2 - r;
    const double bottom = brick.y + brick.h / 2 + r;
    const double left = brick.x - brick.w / 2 - r;
    const double right = brick.x + brick.w / 2 + r;
    double x = state["ballX"];
    double y = state["ballY"];
    double vx = state["ballVX"];
    double vy = state["ballVY"];

    // The ball is put on the face it came from and sent away from it. With the lower line at 45, a
    // ball going from 45.3 to 44.9 is set back to 45 and heads down. Top and bottom are tested
    // first, so a diagonal approach past a corner counts as vertical.
    if (previousY <= top) {
        y = top;
        vy = -std::abs(vy);
    } else if (previousY >= bottom) {
        y = bottom;
        vy = std::abs(vy);
    } else if (previousX <= left) {
        x = left;
        vx = -std::abs(vx);
    } else if (previousX >= right) {
        x = right;
        vx = std::abs(vx);
    } else {
        // The previous point can already lie inside the grown box without touching, as its corners
        // are 4.2 from the brick while contact needs less than 3. The shallower depth then picks
        // the face, a tie going to top or bottom.
        const double penX = std::min(x - left, right - x);
        const double penY = std::min(y - top, bottom - y);
        if (penY <= penX) {
            if (y < brick.y) {
                y = top;
                vy = -std::abs(vy);
            } else {
                y = bottom;
                vy = std::abs(vy);
            }
        } else if (x < brick.x) {
            x = left;
            vx = -std::abs(vx);
        } else {
            x = right;
            vx = std::abs(vx);
        }
    }
    set(state, "ballX", x);
    set(state, "ballY", y);
    set(state, "ballVX", vx);
    set(state, "ballVY", vy);

    MiniEntity& hit = state.entities[index];
    hit.hp = rules::addSaturating(hit.hp, std::int64_t(-1));
    // A cracked brick has bounced the ball but leaves the chain, the score and the speed as they
    // were.
    if (hit.hp != 0) {
        show(state, "ARMOR CRACKED", 0.5);
        return;
    }
    // Erasing shifts the later entities, so from here on only the copy describes the brick.
    state.entities.erase(state.entities.begin() + std::ptrdiff_t(index));

    const double combo = state["combo"] + 1;
    set(state, "combo", combo);
    // The chain counts bricks since the last paddle touch or lost ball: 20 points for the first,
    // 25 for the second, then up to 40 from the fifth on.
    const std::int64_t points = rules::toInt64(20 + 5 * std::min(combo - 1, 4.0));
    const std::string label = (combo >= 3 ? "CHAIN +" : "+") + std::to_string(points);
    state.award(points, label);
    set(state, "broken", state["broken"] + 1);

    // A full wall of 28 takes the speed from 108 to 127.6. The cap bounds how far the ball moves
    // in one sub-step.
    const double speed = std::min(state["speed"] + 0.7, 166.0);
    set(state, "speed", speed);
    // The velocity is stretched to the new speed with its direction kept. A ball at rest is left
    // alone, as there is no direction to scale and the division would fail.
    const double magnitude = std::sqrt(vx * vx + vy * vy);
    if (magnitude > 0) {
        const double scale = speed / magnitude;
        set(state, "ballVX", vx * scale);
        set(state, "ballVY", vy * scale);
    }

    // The limit is checked before each spark, so a crowded list gets fewer than six, and sparks
    // that are not made use no random draws.
    for (int i = 0; i < 6; ++i) {
        if (state.entities.size() >= sparkEntityLimit)
            break;
        const double u1 = state.nextRandom();
        const double u2 = state.nextRandom();
        MiniEntity spark = minirules::entity("spark", brick.x, brick.y, 2, 2);
        // A draw of 0.5 gives no sideways speed and 7.5 upward; update's pull of 65 then bends the
        // path down.
        spark.vx = 68 * u1 - 34;
        spark.vy = 55 * u2 - 35;
        spark.value = brick.value;
        spark.hp = 1;
        state.spawn(std::move(spark));
    }
}

// Called once the last brick is gone. The second sector ends the game with the ball left where it
// is; the first sets up the next wall, with lives, score and the broken count carried over.
void BlockBreakerGame::completeSector(MiniState& state) const
{
    if (state["sector"] == 2) {
        state.award(150, "SPECTRUM CLEARED!");
        state.finished = true;
        set(state, "flying", 0);
        return;
    }
    state.award(150, "SECTOR CLEAR! TAP FOR SECTOR 2");
    set(state, "sector", 2);
    set(state, "paddleWidth", 46);
    set(state, "speed", 130);
    set(state, "combo", 0);
    // The sector has to be 2 by now, or the new wall would come without its armoured row.
    populateBricks(state);
    dockBall(state);
    set(state, "launchAt", state.elapsed + 0.6);
}

QColor BlockBreakerGame::brickColor(int row, int sector)
{
    // Keeps the table index in range whatever value an entity carries.
    const int r = std::clamp(row, 0, 3);
    if (sector == 1) {
        static const QColor* const first[]
            = { &MiniPalette::red(), &MiniPalette::orange(), &MiniPalette::yellow(), &MiniPalette::cyan() };
        return *first[r];
    }
    // Serves each sector other than 1. Sparks left from the first wall also change to these
    // colours once the sector moves on, since draw passes the current one.
    static const QColor* const second[]
        = { &MiniPalette::purple(), &MiniPalette::red(), &MiniPalette::green(), &MiniPalette::cyan() };
    return *second[r];
}

void BlockBreakerGame::draw(QPainter& context, const MiniState& state, const MiniInput&) const
{
    using Anchor = MiniPixels::Anchor;
    const QColor& ink = MiniPalette::ink();
    const QColor& navy = MiniPalette::navy();
    const QColor& purple = MiniPalette::purple();
    const QColor& cyan = MiniPalette::cyan();
    const QColor& white = MiniPalette::white();
    const QColor black = Qt::black;
    const auto at = MiniDraw::withOpacity;
    const int sector = rules::toInt(state["sector"]);
    const std::span<const MiniEntity> entities = MiniPixels::drawable(state.entities);

    MiniPixels px(context);
    // Background, slow stars and the ring behind the wall. The stars go through the frame's own shapes: each speed
    // of the field steps a whole unit only a few times a second, so they stay with the kept layer.
    px.fill(0, 0, 320, 180, ink);
    for (int i = 0; i < MiniDraw::starCount; ++i) {
        const MiniDraw::Star star = MiniDraw::star(i, state.elapsed * 0.2);
        px.fill(star.rect.x(), star.rect.y(), star.rect.width(), star.rect.height(), at(purple, star.opacity));
    }
    // Three discs on top of each other leave a ring from 16 to 24; the last, in the background's
    // ink, opens the middle.
    px.disc(160, 105, 24, navy);
    px.disc(160, 105, 20, at(purple, 0.16));
    px.disc(160, 105, 16, ink);

    // Floor grid: dotted lines converging on the centre, then the cross lines.
    const QColor grid = at(purple, 0.25);
    for (int i = 0; i < 8; ++i) {
        const double x0 = 20 + 40 * i;
        // The upper end keeps 22 percent of the distance from the centre: a line starting at 20 on
        // the bottom edge ends at 129.2.
        const double x1 = 160 + 0.22 * (x0 - 160);
        // One dot per unit along the longer axis, so neither steep nor flat lines show wide gaps:
        // 109 steps for the outermost left line, 67 for those near the middle.
        const int n = std::max(1, int(std::max(std::fabs(x0 - x1), 67.0)));
        for (int k = 0; k <= n; ++k)
            px.fill(x1 + (x0 - x1) * k / n, 113 + 67.0 * k / n, 1, 1, grid);
    }
    for (const double y : { 119, 126, 137, 152, 174 })
        px.fill(14, y, 292, 1, grid);

    // Side walls with their lamps.
    struct Wall
    {
        double x;
        double strip;
        double line;
    };
    // The offsets mirror the trim so that the white line faces the field on both sides. The walls
    // are drawn at fixed places that agree with the default leftWall and rightWall; changing those
    // moves the bounce but not the picture.
    static constexpr std::array<Wall, 2> walls { { { 0, 10, 12 }, { 306, 1, 1 } } };
    const QColor housing = at(purple, 0.65);
    for (const Wall& wall : walls) {
        const double x = wall.x;
        px.fill(x, 17, 14, 163, navy);
        px.fill(x + wall.strip, 17, 3, 151, cyan);
        px.fill(x + wall.line, 17, 1, 151, white);
        for (int k = 0; k < 6; ++k) {
            const double y = 26 + 25 * k;
            px.fill(x + 3, y, 5, 15, housing);
            px.fill(x + 4, y + 2, 3, 4, k % 2 == 0 ? MiniPalette::red() : cyan);
            px.fill(x + 3, y + 18, 5, 2, ink);
        }
    }

    // Header: sector, bricks left and the progress over both walls.
    px.fill(0, 0, 320, 17, navy);
    px.fill(14, 17, 292, 2, purple);
    int bricks = 0;
    for (const MiniEntity& e : entities)
        bricks += e.kind == "brick" ? 1 : 0;
    px.text(QStringLiteral("SECTOR 0") + QString::number(sector), 19, 5, 7, cyan, Anchor::topLeading);
    px.text(QString::number(bricks) + QStringLiteral(" BLOCKS"), 300, 5, 7, MiniPalette::yellow(), Anchor::topTrailing);
    px.fill(123, 6, 74, 5, ink);
    const double broken = state["broken"];
    // Fills 72 units over both sectors, so 14 broken bricks show as 18. An armoured brick counts
    // once, when it goes.
    px.fill(124, 7, broken >= 56 ? 72 : 72 * broken / 56, 3, MiniPalette::green());

    for (const MiniEntity& e : entities) {
        if (e.kind != "brick")
            continue;
        const QColor c = brickColor(rules::toInt(e.value), sector);
        const double w = e.w;
        const double h = e.h;
        const double x0 = e.x - w / 2;
        const double y0 = e.y - h / 2;
        px.fill(x0 + 2, y0 + 3, w, h, at(black, 0.5));
        px.fill(x0, y0 + 1, w, h - 2, at(c, 0.6));
        px.fill(x0 + 1, y0, w - 2, h - 2, c);
        px.fill(x0 + 2, y0 + 1, w - 5, 1, at(white, 0.75));
        px.fill(x0 + 2, y0 + 2, 1, 4, at(white, 0.45));
        px.fill(x0 + 3, y0 + h - 3, w - 4, 2, at(black, 0.22));
        px.fill(x0 + w - 4, y0 + 2, 2, 2, at(white, 0.35));
        // The plate marks a brick that needs more than one hit and disappears with the first.
        if (e.hp >= 2) {
            px.fill(x0 + 14, y0, 6, 9, at(white, 0.6));
            px.fill(x0 + 16, y0 + 2, 2, 5, navy);
        }
    }
    // Drawn in layers, the sparks, the paddle and the ball are drawn afresh each frame; the rest is kept.
    std::optional<MiniPixels::Moving> moving(std::in_place, px);
    for (const MiniEntity& e : entities) {
        if (e.kind != "spark")
            continue;
        px.fill(e.x, e.y, e.w, e.h, at(brickColor(rules::toInt(e.value), sector), std::max(1 - 2 * e.age, 0.0)));
    }

    // Paddle: glow, body, edge, core (yellow for a moment after each bounce), then the two end caps.
    const double pw = state["paddleWidth"];
    const double pl = state["paddleX"] - pw / 2;
    const double py = paddleY;
    px.fill(pl + 3, py + 4, pw - 6, 3, at(purple, 0.35));
    px.fill(pl + 3, py - 4, pw - 6, 10, navy);
    px.fill(pl + 4, py - 4, pw - 8, 2, white);
    px.fill(pl + 7, py - 1, pw - 14, 4, state.elapsed < state["paddleFlash"] ? MiniPalette::yellow() : cyan);
    px.fill(pl + 9, py, pw - 18, 1, white);
    for (const double e : { pl, pl + pw - 6 }) {
        px.fill(e + 1, py - 2, 5, 7, MiniPalette::red());
        px.fill(e + 2, py - 3, 3, 2, white);
        px.fill(e + 3, py + 1, 2, 3, MiniPalette::orange());
    }

    // Ball with its trail while it flies.
    const double bx = state["ballX"];
    const double by = state["ballY"];
    const double flying = state["flying"];
    if (flying == 1) {
        const double vx = state["ballVX"];
        const double vy = state["ballVY"];
        // The trail is worked back from the present velocity, not from stored positions, so it
        // swings round at once after a bounce. The farthest dot, 0.072 s behind, is drawn first
        // and faintest.
        for (int k = 4; k >= 1; --k) {
            const double side = k >= 3 ? 2 : 3;
            px.fill(bx - 0.018 * k * vx - 1, by - 0.018 * k * vy - 1, side, side, at(cyan, 0.65 - 0.1 * k));
        }
    }
    px.disc(bx, by, std::max(1.0, std::trunc(ballRadius)), cyan);
    px.fill(bx - 1, by - 2, 3, 4, white);
    px.fill(bx - 2, by - 1, 4, 2, white);
    // Closed before the foot is drawn, so the prompt and the danger line belong to the kept part
    // of the picture.
    moving.reset();

    // Foot: the launch prompt while the ball waits, the danger line otherwise.
    if (flying == 0 && !state.finished) {
        px.text(QStringLiteral("TAP TO LAUNCH"), 160, 132, 8, MiniPalette::yellow(), Anchor::top);
        px.text(QStringLiteral("TURN TO MOVE"), 160, 172, 6, cyan, Anchor::top);
    } else {
        const QColor danger = at(MiniPalette::red(), 0.65);
        for (int x = 18; x <= 290; x += 16)
            px.fill(x, 178, 8, 2, danger);
    }
}

MiniGameDefinition BlockBreakerGame::definition() const
{
    MiniGameDefinition game = miniGameDefinition(*this, accent);
    // Asks for drawing in layers, which the Moving scope in draw is there to divide.
    game.layered = true;
    return game;
}
