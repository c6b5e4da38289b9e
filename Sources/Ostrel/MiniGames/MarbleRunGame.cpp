// Marble run: board set-up, tilt, rolling with wall rebounds, holes, gems, the cup, sparks and the drawing.
#include "MiniGames/MarbleRunGame.h"

#include "Common/RulesMath.h"
#include "MiniGames/MiniPixels.h"
#include "MiniGames/MiniRuleHelpers.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

using minirules::set;
using minirules::show;

namespace {

// Left and top name a corner here, while the x and y of a wall entity are its centre. setUpBoard
// converts between the two, so the table can be written in plain screen coordinates.
struct Box
{
    double left, top, width, height;
};
struct Point
{
    double x, y;
};

// Four outer rails, then three dividers that make a winding route of four columns. The first and
// third dividers stop at y 127 and leave a gap of 36 above the bottom rail; the middle one starts
// at y 65 and leaves a gap of 32 below the top rail. The arrows in drawRouteHints and the position
// limits in moveMarble follow from these numbers and must change with them.
constexpr Box walls[] = {
    { 10, 27, 300, 6 },
    { 10, 163, 300, 6 },
    { 10, 27, 6, 142 },
    { 304, 27, 6, 142 },
    { 84, 27, 8, 100 },
    { 158, 65, 8, 104 },
    { 232, 27, 8, 100 },
};
// The three hole lists add up: board 1 uses the first, board 2 the first two and board 3 all of
// them, giving 4, 6 and 8 holes.
constexpr Point boardOneHoles[] = { { 64, 86 }, { 141, 115 }, { 181, 122 }, { 291, 111 } };
constexpr Point boardTwoHoles[] = { { 106, 60 }, { 215, 76 } };
constexpr Point boardThreeHoles[] = { { 63, 61 }, { 255, 132 } };
// One gem stands in each column, in route order. The count of 4 is repeated as a literal in
// setUpBoard, collectOrFall, draw and drawDashboard, so another gem means changing those as well.
constexpr Point gems[] = { { 44, 122 }, { 121, 85 }, { 198, 103 }, { 275, 88 } };
constexpr Point cup = { 275, 45 };
constexpr Point start = { 42, 47 };

// Share of the tilt range around level that is ignored. The 0.945 in tilt() is 1 minus this value,
// so the two must be changed together.
constexpr double deadZone = 0.055;
// Sub-steps per second of rolling; the frame's time is capped at 0.1 s, so at most 12 sub-steps.
constexpr double rollRate = 120;
// Fraction of the speed kept, in the opposite direction, after hitting a wall: 78 units per second
// comes back as about 14.
constexpr double wallRebound = 0.18;

// A NaN coordinate gives a NaN distance. Callers test !(distance < limit), which then counts as
// out of reach.
double distance(double ax, double ay, double bx, double by)
{
    const double dx = ax - bx;
    const double dy = ay - by;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

// The board number has to be stored before setUpBoard runs, because that method reads it to choose
// the holes.
MiniState MarbleRunGame::makeState(std::uint64_t seed) const
{
    MiniState state;
    state.elapsed = 0;
    // One clock covers all three boards: setUpBoard never restarts elapsed, and the seconds left
    // at the end of board 3 become the bonus.
    state.duration = 90;
    state.score = 0;
    state.lives = 3;
    state.finished = false;
    // A seed of 0 is raised to 1, so seeds 0 and 1 start the same game.
    state.rng = std::max<std::uint64_t>(seed, 1);
    state.nextID = 1;
    set(state, "board", 1);
    setUpBoard(state);
    show(state, "TILT TO ROLL · TAP TO BRAKE", 2.5);
    return state;
}

// Rebuilds the pieces and the marble for the board number already in the state. Score, lives,
// elapsed time and the random generator are left alone, so they carry over from board to board.
// Clearing the entity list also invalidates any iterator or reference a caller still holds into
// it.
void MarbleRunGame::setUpBoard(MiniState& state) const
{
    state.entities.clear();
    set(state, "x", start.x);
    set(state, "y", start.y);
    set(state, "vx", 0);
    set(state, "vy", 0);
    set(state, "checkpointX", start.x);
    set(state, "checkpointY", start.y);
    set(state, "gems", 0);
    set(state, "roll", 0);
    set(state, "brakeUntil", 0);
    set(state, "brakeReadyAt", state.elapsed);
    set(state, "respawnUntil", state.elapsed + 0.55);

    // Corner and size become centre and size: the divider { 84, 27, 8, 100 } is spawned at (88,
    // 77).
    for (const Box& b : walls)
        state.spawn(minirules::entity("wall", b.left + b.width / 2, b.top + b.height / 2, b.width, b.height));
    // The array is taken by reference to a generic type because the lists differ in length; as a
    // plain pointer it would lose its size and the range loop would not compile.
    const auto addHoles = [&state](const auto& holes, double diameter) {
        for (const Point& p : holes)
            state.spawn(minirules::entity("hole", p.x, p.y, diameter, diameter));
    };
    const double board = state["board"];
    // The diameter also sets how near the marble may come: collectOrFall uses half of it less 1,
    // so 18 catches within 8 units and 16 within 7.
    addHoles(boardOneHoles, 18);
    if (board >= 2)
        addHoles(boardTwoHoles, 16);
    if (board >= 3)
        addHoles(boardThreeHoles, 16);
    for (int i = 0; i < 4; ++i) {
        MiniEntity gem = minirules::entity("gem", gems[i].x, gems[i].y, 10, 12);
        // The numbers 1 to 4 shift each gem's animation clock in draw, so the gems do not bob in
        // step.
        gem.value = i + 1;
        state.spawn(std::move(gem));
    }
    state.spawn(minirules::entity("finish", cup.x, cup.y, 23, 18));
}

// Turns an input where 0.5 is level into a push from -1 to 1. Subtracting the dead zone before
// rescaling lets the push grow from 0 at its edge instead of jumping. An input of 0.75 gives c =
// 0.5 and then (0.5 - 0.055) / 0.945, about 0.47; a full 1 gives exactly the whole push. Infinite
// and NaN inputs count as level.
double MarbleRunGame::tilt(double v)
{
    if (!std::isfinite(v))
        return 0;
    const double c = rules::clamp(2 * (v - 0.5), -1, 1);
    if (std::abs(c) <= deadZone)
        return 0;
    return minirules::sign(c) * (std::abs(c) - deadZone) / 0.945;
}

// Each sub-step changes the speed, moves the marble and then checks what it touches, so a hole or
// gem is tested along the path and not just where the frame ends. elapsed is read here but not
// advanced.
void MarbleRunGame::update(MiniState& state, double delta, const MiniInput& input) const
{
    if (state.finished || !std::isfinite(delta) || delta <= 0)
        return;
    // Runs before the freeze check and with the uncapped delta, so sparks keep flying and fading
    // while the marble waits to respawn.
    ageSparks(state, delta);
    if (state.elapsed < state["respawnUntil"])
        return;

    const double tx = tilt(input.x);
    const double ty = tilt(input.y);
    const bool braking = state.elapsed < state["brakeUntil"];
    const double board = state["board"];
    // Later boards are livelier: the push is 135, 147 and 159, and the top speed below is 78, 83
    // and 88. While braking, just 22% of the push remains.
    const double a = (135 + 12 * (board - 1)) * (braking ? 0.22 : 1.0);
    const double vmax = 78 + 5 * (board - 1);
    // A long stall is cut to 0.1 s of rolling. With 12 sub-steps that is 1/120 s each, in which
    // even 88 units per second covers about 0.73 units, far less than the 8-unit dividers, so the
    // marble cannot jump through one.
    const double h = std::min(delta, 0.1);
    const int n = minirules::subSteps(rollRate, h, 12);
    const double s = h / n;
    // Exponential drag makes the total loss over a frame independent of the number of sub-steps.
    // Without tilt about 23% of the speed is left after one second.
    const double f = std::exp((braking ? -12.0 : -1.45) * s);

    for (int i = 0; i < n; ++i) {
        double vx = (state["vx"] + tx * a * s) * f;
        double vy = (state["vy"] + ty * a * s) * f;
        const double speed = std::sqrt(vx * vx + vy * vy);
        // Both parts are scaled by the same factor, which limits the speed without turning the
        // marble. The limit does matter: on board 1 a full tilt along one axis would otherwise
        // settle near 135 / 1.45, about 93.
        if (speed > vmax) {
            const double scale = vmax / speed;
            vx *= scale;
            vy *= scale;
        }
        set(state, "vx", vx);
        set(state, "vy", vy);
        moveMarble(state, s);
        // Read again because moveMarble may have reversed and reduced the velocity at a wall.
        const double mx = state["vx"];
        const double my = state["vy"];
        set(state, "roll", state["roll"] + s * std::sqrt(mx * mx + my * my) * 0.15);
        // After a fall or a board change the marble is frozen at a new place. The remaining
        // sub-steps must not run, or the current tilt would push it off at once.
        if (collectOrFall(state))
            break;
    }
}

// Moves along x first, at the old y, and then along y at the new x. Treating the axes separately
// lets the marble slide along a wall: only the part of the velocity that points into the wall is
// reversed.
void MarbleRunGame::moveMarble(MiniState& state, double delta) const
{
    const double r = marbleRadius;
    const double y = state["y"];
    double vx = state["vx"];
    double vy = state["vy"];
    double nx = state["x"] + vx * delta;
    for (const MiniEntity& wall : state.entities) {
        if (wall.kind != "wall")
            continue;
        // The wall is grown by the marble's radius on all sides, so the marble can be tested as a
        // single point. Corners therefore act as square, not rounded.
        const double minX = wall.x - wall.w / 2 - r;
        const double maxX = wall.x + wall.w / 2 + r;
        const double minY = wall.y - wall.h / 2 - r;
        const double maxY = wall.y + wall.h / 2 + r;
        // The comparisons are strict, so a marble resting exactly on a face is outside. Without
        // that, one placed at minX here would count as inside the same wall in the y pass and be
        // thrown to its end.
        if (minX < nx && nx < maxX && minY < y && y < maxY) {
            // The direction of travel tells which face was hit. Moving right at 78 into the
            // divider at x 84 with a radius of 4, a marble reaching 80.3 is put back to 80 and
            // leaves at about -14.
            nx = vx < 0 ? maxX : minX;
            vx = -wallRebound * vx;
        }
    }
    double ny = y + vy * delta;
    for (const MiniEntity& wall : state.entities) {
        if (wall.kind != "wall")
            continue;
        const double minX = wall.x - wall.w / 2 - r;
        const double maxX = wall.x + wall.w / 2 + r;
        const double minY = wall.y - wall.h / 2 - r;
        const double maxY = wall.y + wall.h / 2 + r;
        if (minX < nx && nx < maxX && minY < ny && ny < maxY) {
            ny = vy < 0 ? maxY : minY;
            vy = -wallRebound * vy;
        }
    }
    set(state, "vx", vx);
    set(state, "vy", vy);
    // The inner faces of the rails less the radius; a NaN position lands on the low edge.
    set(state, "x", rules::clamp(nx, 20, 300));
    set(state, "y", rules::clamp(ny, 37, 159));
}

// Returns true when rolling must stop for this frame: after a fall, after the last board, or after
// a new board is set up. Taking a gem alone returns false. Holes are tested first, so a fall wins
// over a gem or the cup within the same sub-step.
bool MarbleRunGame::collectOrFall(MiniState& state) const
{
    const double px = state["x"];
    const double py = state["y"];

    for (const MiniEntity& hole : state.entities) {
        if (hole.kind != "hole" || !(distance(px, py, hole.x, hole.y) < hole.w * 0.5 - 1))
            continue;
        set(state, "fallX", hole.x);
        set(state, "fallY", hole.y);
        set(state, "fallUntil", state.elapsed + 0.55);
        // Losing the last life also ends the game, yet the marble is still put back at the
        // checkpoint, so the final picture does not show it in the hole.
        state.lives = std::max<std::int64_t>(rules::addSaturating(state.lives, std::int64_t(-1)), 0);
        show(state, "IN THE HOLE! · CHECKPOINT", 1.0);
        if (state.lives == 0)
            state.finished = true;
        set(state, "x", state["checkpointX"]);
        set(state, "y", state["checkpointY"]);
        set(state, "vx", 0);
        set(state, "vy", 0);
        set(state, "respawnUntil", state.elapsed + 0.8);
        return true;
    }

    for (MiniEntity& gem : state.entities) {
        // A taken gem stays in the list with hp 0, which keeps it from being counted twice and
        // lets draw show its empty socket.
        if (gem.kind != "gem" || gem.hp <= 0 || !(distance(px, py, gem.x, gem.y) < 10))
            continue;
        gem.hp = 0;
        // Copied before the sparks are spawned, which may move the list.
        const double gx = gem.x;
        const double gy = gem.y;
        // Counting in whole steps from 0 keeps the stored double exact, so comparing it with 4 is
        // reliable.
        const double taken = state["gems"] + 1;
        set(state, "gems", taken);
        set(state, "checkpointX", gx);
        set(state, "checkpointY", gy);
        state.award(100, taken == 4 ? "ALL GEMS! · FIND THE CUP" : "GEM +100 · CHECKPOINT");
        addSparks(state, gx, gy);
        // Needed for more than speed: the sparks just spawned may have moved the list, so the loop
        // must not go on using its iterator.
        break;
    }

    // The cup does nothing until all four gems are taken. The last gem and the cup can both count
    // in one sub-step, as this test follows the gem loop.
    if (state["gems"] != 4)
        return false;
    const auto finish = std::find_if(
        state.entities.begin(), state.entities.end(), [](const MiniEntity& e) { return e.kind == "finish"; });
    if (finish == state.entities.end() || !(distance(px, py, finish->x, finish->y) < 10))
        return false;
    state.award(250, "");
    const double board = state["board"];
    if (board >= 3) {
        // Part seconds are dropped: 20.7 s left count as 20, for a bonus of 300 + 5 * 20 = 400.
        // The product is capped before multiplying, because signed overflow would be undefined
        // behaviour.
        const std::int64_t secondsLeft = rules::toInt64(std::floor(std::max(state.duration - state.elapsed, 0.0)));
        const std::int64_t bonus = rules::addSaturating(std::int64_t(300),
            secondsLeft > std::numeric_limits<std::int64_t>::max() / 5 ? std::numeric_limits<std::int64_t>::max()
                                                                       : 5 * secondsLeft);
        state.award(bonus, "THREE BOARDS! · PERFECT ROLL");
        state.finished = true;
        return true;
    }
    set(state, "board", board + 1);
    // Comes after the new board number is stored, since the holes depend on it. It empties the
    // entity list, so finish must not be used from here on.
    setUpBoard(state);
    show(state, "BOARD " + std::to_string(rules::toInt64(state["board"])) + " · MORE HOLES!", 1.5);
    return true;
}

// A tap cuts the speed to 18% at once and then gives 0.32 s of strong drag and weak push in
// update. The 0.85 s wait is counted from the tap, not from the end of braking. Taps during the
// wait, the freeze or after the end are ignored.
void MarbleRunGame::action(MiniState& state, const MiniInput&) const
{
    if (state.finished || state.elapsed < state["brakeReadyAt"] || state.elapsed < state["respawnUntil"])
        return;
    set(state, "vx", state["vx"] * 0.18);
    set(state, "vy", state["vy"] * 0.18);
    set(state, "brakeUntil", state.elapsed + 0.32);
    set(state, "brakeReadyAt", state.elapsed + 0.85);
    show(state, "BRAKE!", 0.35);
}

void MarbleRunGame::addSparks(MiniState& state, double x, double y) const
{
    for (int i = 0; i < 8; ++i) {
        // The two random numbers are drawn in separate statements so that their order is fixed and
        // a seed replays the same way. Each gem uses 16 of them.
        const double u1 = state.nextRandom();
        const double u2 = state.nextRandom();
        const double theta = 2 * std::numbers::pi * u1;
        // The second number sets the speed: 0.5 gives 20 units per second.
        const double v = 10 + 20 * u2;
        MiniEntity spark = minirules::entity("spark", x, y, 2, 2);
        spark.vx = v * std::cos(theta);
        spark.vy = v * std::sin(theta);
        state.spawn(std::move(spark));
    }
}

void MarbleRunGame::ageSparks(MiniState& state, double delta) const
{
    for (MiniEntity& e : state.entities) {
        if (e.kind != "spark")
            continue;
        e.age += delta;
        e.x += e.vx * delta;
        e.y += e.vy * delta;
    }
    // Half a second is also when the fade in draw, 1 - 2 * age, reaches zero, so sparks vanish
    // without a visible jump.
    minirules::removeIf(state, [](const MiniEntity& e) { return e.kind == "spark" && e.age > 0.5; });
}

namespace {

using Ink = MiniPixels::Ink;
using Rows = std::span<const std::string_view>;

// In these pixel maps each letter picks a colour from the Ink table passed along with the rows.
// Rows of one map share a width, and the callers' offsets centre the map by that width.
constexpr std::string_view checkRows[] = { "   C", "  CC", "C C ", " CC " };
constexpr std::string_view padlockRows[] = { " YYY ", "Y   Y", "YYYYY", "YY YY", "YYYYY" };
constexpr std::string_view gemRows[]
    = { "   BB   ", "  BWWB  ", " BWCWWB ", "BWCCHHCB", " BCCHCB ", "  BCCB  ", "   BB   " };
constexpr std::string_view marbleRows[]
    = { "  DDDD  ", " DWWWSD ", "DWWHHSSD", "DWHSSSBD", "DHSSSBBD", " DSSBB D", " DBBBDD ", "  DDDD  " };
constexpr std::string_view downArrowRows[] = { "C C", "CCC", " C " };
constexpr std::string_view upArrowRows[] = { " C ", "CCC", "C C" };

} // namespace

// Paints from back to front: board, hints, holes, cup, walls, gems, sparks and marble, then the
// dashboard. A MiniPixels::Moving object lives as long as its block and surrounds the parts that
// animate, so a drawing call moved out of its block loses that marking.
void MarbleRunGame::draw(QPainter& context, const MiniState& state, const MiniInput& input) const
{
    const auto at = MiniDraw::withOpacity;
    const double t = state.elapsed;
    const std::span<const MiniEntity> entities = MiniPixels::drawable(state.entities);
    MiniPixels px(context);

    // Backdrop and the board with its shadow.
    px.fill(0, 0, 320, 180, MiniPalette::ink());
    for (int k = 0; k < 12; ++k)
        px.fill(0, 16 * k, 320, 1, MiniPalette::navy());
    px.fill(7, 25, 306, 147, Qt::black);
    px.fill(10, 27, 300, 142, wood);

    // Four planks with grain and a knot each.
    const QColor grain = at(woodDark, 0.2);
    const QColor grainLight = at(railTop, 0.24);
    for (int i = 0; i < 4; ++i) {
        const double x = 17 + 74 * i;
        px.fill(x, 33, 71, 130, at(woodLight, i % 2 == 0 ? 0.65 : 0.45));
        for (int j = 0; j < 17; ++j) {
            const double y = 36 + (i % 3) + 8 * j;
            // The offsets come from the loop counters, not from the random generator, so the grain
            // is the same in each frame and drawing leaves the state untouched. At most 23 + 45 =
            // 68 units are used of a plank 71 wide.
            const int k = 13 * i + 17 * j;
            px.fill(x + (k % 24), y, 24 + 7 * (j % 4), 1, grain);
            px.fill(x + 4, y + 3, 41, 1, grainLight);
        }
        px.disc(x + 48, 53 + 22 * i, 3, at(wood, 0.8));
        px.fill(x + 45, 53 + 22 * i, 6, 1, at(woodDark, 0.35));
    }

    drawRouteHints(px);

    for (const MiniEntity& e : entities) {
        if (e.kind != "hole")
            continue;
        const double r = e.w / 2;
        px.disc(e.x + 1, e.y + 1, std::max(1.0, r + 2), at(railTop, 0.8));
        px.disc(e.x, e.y, std::max(1.0, r + 1), woodDark);
        px.disc(e.x, e.y - 1, std::max(1.0, r - 1), MiniPalette::ink());
        px.fill(e.x - r + 3, e.y - r + 2, r + 1, 1, Qt::black);
    }

    const bool open = state["gems"] == 4;
    {
        // An open cup flashes.
        std::optional<MiniPixels::Moving> flashing;
        // The optional lets the marker be created on a condition and still last until the end of
        // the block, past this if.
        if (open)
            flashing.emplace(px);
        for (const MiniEntity& e : entities)
            if (e.kind == "finish")
                drawCup(px, e, open, t);
    }

    const QColor wallShadow = at(woodDark, 0.55);
    const QColor wallMark = at(woodDark, 0.5);
    for (const MiniEntity& e : entities) {
        if (e.kind != "wall")
            continue;
        const double w = e.w;
        const double h = e.h;
        const double left = e.x - w / 2;
        const double top = e.y - h / 2;
        px.fill(left + 2, top + 3, w, h, wallShadow);
        px.fill(left, top, w, h, woodDark);
        px.fill(left, top, std::max(w - 2, 2.0), std::max(h - 3, 2.0), wood);
        px.fill(left, top, w, 2, railTop);
        px.fill(left, top, 2, h - 2, woodLight);
        if (h > 25) {
            // Marks every 13 units down the wall; only those that can be seen are drawn.
            const double end = std::trunc(h - 3);
            const double first = std::max(0.0, std::ceil((MiniPixels::minY - 4 - top - 7) / 13));
            // Counted in whole steps: a double counter far from zero would stop counting.
            for (int k = 0; k < 20; ++k) {
                // A divider 100 high gets marks at 7, 20 and so on to 85, seven in all; the side
                // rails, 142 high, get eleven. The limit of 20 leaves room for both.
                const double d = 7 + 13 * (first + k);
                if (!(d < end) || top + d > MiniPixels::maxY)
                    break;
                px.fill(left + 3, top + d, 2, 4, wallMark);
            }
        }
    }

    for (const auto& [x, y] : { std::pair { 13.0, 30.0 }, { 307.0, 30.0 }, { 13.0, 166.0 }, { 307.0, 166.0 } }) {
        px.disc(x, y, 2, MiniPalette::yellow());
        px.fill(x - 1, y, 3, 1, woodDark);
    }

    const Ink check[] = { { 'C', at(MiniPalette::cyan(), 0.75) } };
    const QColor socket = at(wood, 0.7);
    for (const MiniEntity& e : entities) {
        if (e.kind != "gem")
            continue;
        if (e.hp < 1) {
            px.disc(e.x, e.y, 5, socket);
            px.pixelMap(e.x - 2, e.y - 2, Rows(checkRows), check);
        } else {
            const MiniPixels::Moving bobbing(px);
            // Neighbouring gems are 1 apart in time, which drawGem turns into 3 radians, close to
            // half a cycle, so one rises while the next sinks.
            drawGem(px, e.x, e.y, t + e.value);
        }
    }

    {
        const MiniPixels::Moving moving(px);
        for (const MiniEntity& e : entities)
            if (e.kind == "spark")
                px.fill(e.x, e.y, 2, 2, at(MiniPalette::cyan(), std::max(1 - 2 * e.age, 0.0)));

        const double fallUntil = state["fallUntil"];
        // The ring of the last fall shrinks from a radius of 3.85 to 1 over its 0.55 s, ending
        // before the 0.8 s freeze does.
        if (t < fallUntil)
            px.disc(state["fallX"], state["fallY"], std::max(7 * (fallUntil - t), 1.0), at(MiniPalette::white(), 0.55));

        // The marble blinks while it is frozen at a start or checkpoint.
        if (!(t < state["respawnUntil"]) || MiniPixels::evenWhole(12 * t))
            drawMarble(px, state);
    }

    drawDashboard(px, state, input);
}

void MarbleRunGame::drawRouteHints(MiniPixels& px) const
{
    // Down in the first and third columns, up in the second and fourth, matching the gaps between
    // the dividers.
    const Ink arrow[] = { { 'C', MiniDraw::withOpacity(woodDark, 0.25) } };
    for (const double x : { 45.0, 197.0 })
        px.pixelMap(x - 1, 72, Rows(downArrowRows), arrow);
    for (const double x : { 121.0, 275.0 })
        px.pixelMap(x - 1, 130, Rows(upArrowRows), arrow);
    px.text(QStringLiteral("START"), 42, 39, 5, MiniDraw::withOpacity(woodDark, 0.7), MiniPixels::Anchor::top);
}

void MarbleRunGame::drawCup(MiniPixels& px, const MiniEntity& entity, bool open, double time) const
{
    const double x = entity.x;
    const double y = entity.y;
    px.fill(x - 13, y - 11, 27, 23, woodDark);
    const QColor light = MiniDraw::withOpacity(MiniPalette::white(), open ? 1.0 : 0.45);
    for (int a = 0; a < 5; ++a)
        for (int b = 0; b < 6; ++b)
            px.fill(x - 12 + 4 * b, y - 10 + 4 * a, 4, 4, (a + b) % 2 == 0 ? light : MiniPalette::ink());
    px.disc(x, y, 7, open ? MiniPalette::green() : woodDark);
    px.disc(x, y, 4, MiniPalette::ink());
    // A closed cup shows a padlock over dimmed squares. An open one has a yellow frame that
    // switches on or off every 0.2 s.
    if (!open) {
        const Ink padlock[] = { { 'Y', MiniPalette::yellow() } };
        px.pixelMap(x - 2, y - 3, Rows(padlockRows), padlock);
    } else if (MiniPixels::evenWhole(5 * time)) {
        const QColor& frame = MiniPalette::yellow();
        px.fill(x - 14, y - 12, 29, 1, frame);
        px.fill(x - 14, y - 12 + 25 - 1, 29, 1, frame);
        px.fill(x - 14, y - 12, 1, 25, frame);
        px.fill(x - 14 + 29 - 1, y - 12, 1, 25, frame);
    }
}

void MarbleRunGame::drawGem(MiniPixels& px, double x, double y, double time) const
{
    static const Ink gem[] = { { 'B', QColor::fromRgbF(0.04f, 0.28f, 0.45f) }, { 'W', QColor(Qt::white) },
        { 'C', MiniPalette::cyan() }, { 'H', QColor::fromRgbF(0.1f, 0.5f, 0.8f) } };
    // The shadow stays put while the gem moves, which makes the gem seem to hover.
    px.disc(x + 1, y + 5, 4, MiniDraw::withOpacity(woodDark, 0.35));
    // A time that is not finite leaves the gem resting instead of hiding it.
    const double bob = std::floor(1.2 * std::sin(3 * time));
    px.pixelMap(x - 4, y - 5 + (std::isfinite(bob) ? bob : 0), Rows(gemRows), gem);
    // The sparkle shows for a third of a second out of every four thirds.
    if (MiniPixels::whole(3 * time) % 4 == 0) {
        px.blockLine(x + 5, y - 7, x + 5, y - 3, 1, MiniPalette::white());
        px.blockLine(x + 3, y - 5, x + 7, y - 5, 1, MiniPalette::white());
    }
}

void MarbleRunGame::drawMarble(MiniPixels& px, const MiniState& state) const
{
    static const Ink marble[]
        = { { 'D', MiniPalette::ink() }, { 'W', MiniPalette::white() }, { 'H', QColor::fromRgbF(0.7f, 0.89f, 1.0f) },
              { 'S', QColor::fromRgbF(0.43f, 0.58f, 0.7f) }, { 'B', QColor::fromRgbF(0.15f, 0.24f, 0.4f) } };
    const double mx = state["x"];
    const double my = state["y"];
    px.disc(mx + 2, my + 3, 5, MiniDraw::withOpacity(woodDark, 0.5));
    if (state.elapsed < state["brakeUntil"]) {
        // The smaller disc drawn next covers the middle of this one, leaving a cyan ring one unit
        // wide.
        px.disc(mx, my, 7, MiniDraw::withOpacity(MiniPalette::cyan(), 0.45));
        px.disc(mx, my, 6, woodLight);
    }
    px.pixelMap(mx - 4, my - 4, Rows(marbleRows), marble);
    const double roll = state["roll"];
    // The glint circles with the distance rolled, not with time, and stops when the marble does.
    // At 0.15 radians per unit, one turn takes about 42 units.
    px.fill(mx + std::floor(2 * std::sin(roll)), my + std::floor(2 * std::cos(roll)), 1, 1,
        MiniDraw::withOpacity(MiniPalette::white(), 0.5));
}

void MarbleRunGame::drawDashboard(MiniPixels& px, const MiniState& state, const MiniInput& input) const
{
    using Anchor = MiniPixels::Anchor;
    px.text(QStringLiteral("BOARD %1/3").arg(MiniPixels::whole(state["board"])), 12, 8, 8, MiniPalette::yellow(),
        Anchor::topLeading);
    px.text(QStringLiteral("GEMS %1/4").arg(MiniPixels::whole(state["gems"])), 115, 8, 8, MiniPalette::cyan(),
        Anchor::topLeading);

    const double readyAt = state["brakeReadyAt"];
    const bool recharging = state.elapsed < readyAt;
    if (recharging)
        px.text(QStringLiteral("RECHARGING"), 210, 6, 6, MiniPalette::cyan(), Anchor::topLeading);
    else
        px.text(QStringLiteral("TAP: BRAKE"), 210, 6, 6, MiniPalette::white(), Anchor::topLeading);
    px.fill(210, 16, 61, 3, MiniPalette::navy());
    // The 0.85 repeats the wait set in action() and must match it. With 0.51 s still to go, p is 1
    // - 0.6 = 0.4 and the bar is 24.4 units long.
    const double p = recharging ? rules::clamp(1 - (readyAt - state.elapsed) / 0.85, 0, 1) : 1.0;
    {
        const MiniPixels::Moving filling(px);
        px.fill(210, 16, 61 * p, 3, recharging ? MiniPalette::yellow() : MiniPalette::cyan());
    }

    // The tilt the marble feels, dead zone included.
    px.frame(287, 4, 21, 18, MiniDraw::withOpacity(MiniPalette::white(), 0.4), 1);
    px.blockLine(297, 7, 297, 19, 1, MiniPalette::navy());
    px.blockLine(290, 13, 305, 13, 1, MiniPalette::navy());
    {
        const MiniPixels::Moving following(px);
        // Uses the same tilt() as the rolling, so the dot stays centred for as long as the dead
        // zone holds. At full tilt it still fits inside the frame.
        px.fill(296 + 7 * tilt(input.x), 12 + 6 * tilt(input.y), 3, 3, MiniPalette::cyan());
    }

    px.text(QString::fromUtf8("TILT GENTLY  \u00B7  GEMS SAVE YOUR SPOT"), 160, 173, 5,
        MiniDraw::withOpacity(MiniPalette::white(), 0.65), Anchor::top);
}

MiniGameDefinition MarbleRunGame::definition() const
{
    MiniGameDefinition game = miniGameDefinition(*this, accent());
    // Set on the returned definition, so the game's own settings stay unchanged.
    game.layered = true;
    return game;
}
