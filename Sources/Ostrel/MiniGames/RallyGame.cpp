// Rally: steering, road and off-road, speed and distance points, waves, turbo, crashes; and how a frame is painted.
#include "MiniGames/RallyGame.h"

#include "Common/RulesMath.h"
#include "MiniGames/MiniLayers.h"
#include "MiniGames/MiniPixels.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QTransform>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Writes a named value without building a key string when the entry already exists.
void set(MiniState& state, std::string_view key, double value)
{
    const auto found = state.values.find(key);
    if (found != state.values.end())
        found->second = value;
    else
        state.values.emplace(std::string(key), value);
}

// A count-down falls by the time step and stops at 0.
void countDown(MiniState& state, std::string_view key, double dt)
{
    set(state, key, std::max(state[key] - dt, 0.0));
}

// Lane -1, 0 or +1 from a draw: the integer part of 3u, at most 2, shifted down by one.
int third(double u)
{
    return std::min(int(std::floor(3 * u)), 2);
}

MiniEntity roadEntity(std::string_view kind, double lane, double y, double w, double h, double variant)
{
    MiniEntity e;
    e.kind = std::string(kind);
    e.x = 0;
    e.y = y;
    e.vx = lane;
    e.vy = 0;
    e.w = w;
    e.h = h;
    e.age = 0;
    e.value = variant;
    e.hp = 1;
    return e;
}

} // namespace

MiniState RallyGame::makeState(std::uint64_t seed) const
{
    MiniState state;
    state.elapsed = 0;
    state.duration = 90;
    state.score = 0;
    state.lives = 3;
    state.finished = false;
    state.values = { { "carX", 160 }, { "speed", 66 }, { "spawnIn", 2.2 }, { "nextDistancePoint", 24 } };
    state.message = "FIND THE GAP \u00b7 TAP FOR TURBO";
    state.messageUntil = 2.5;
    state.rng = seed == 0 ? 1 : seed;
    state.nextID = 1;
    return state;
}

double RallyGame::roadCenter(double y, const MiniState& state) const
{
    const double d = state["distance"];
    const double r = playerY - y;
    return 160 + 21 * std::sin(d / 290 + r / 75) + 9 * std::sin(d / 670 + r / 135);
}

void RallyGame::crash(MiniState& state, const std::string& message) const
{
    state.lives = state.lives > 0 ? state.lives - 1 : 0;
    state.message = message;
    state.messageUntil = state.elapsed + 1;
    if (state.lives == 0)
        state.finished = true;
    set(state, "invulnerable", 1.5);
    set(state, "boost", 0);
}

void RallyGame::spawnWave(MiniState& state) const
{
    const int lane = third(state.nextRandom()) - 1;
    const int variant = third(state.nextRandom());
    state.spawn(roadEntity("traffic", lane, -16, 12, 22, variant));

    int tokenLane = 0;
    if (lane == 0)
        tokenLane = state.nextRandom() < 0.5 ? -1 : 1;

    if (state.elapsed > 35) {
        // Drawn whether or not a second car follows, so the sequence does not depend on the outcome.
        if (state.nextRandom() < 0.4) {
            // The three lanes sum to 0, so the one left free by the first car and the token is minus their sum.
            const int secondLane = -(lane + tokenLane);
            state.spawn(roadEntity("traffic", secondLane, -16, 12, 22, (variant + 1) % 3));
        }
    }

    state.spawn(roadEntity("token", tokenLane, -42, 8, 8, 0));
}

void RallyGame::payDistance(MiniState& state) const
{
    const double distance = state["distance"];
    if (!std::isfinite(distance))
        return;
    double next = state["nextDistancePoint"];
    if (!(next <= distance))
        return;
    for (int i = 0; i < distanceStepsPerFrame && next <= distance; ++i) {
        state.score = rules::addSaturating(state.score, std::int64_t(3));
        next += 24;
    }
    if (next <= distance) {
        // Only a restored distance far ahead of its next point gets here: pay the rest at once, and when adding
        // 24 no longer moves a number that large, put the next point just past the distance so the frame ends.
        const double steps = std::floor((distance - next) / 24) + 1;
        state.score = rules::addSaturating(state.score, rules::toInt64(3 * steps));
        next += 24 * steps;
        if (!(next > distance))
            next = std::nextafter(distance, std::numeric_limits<double>::infinity());
    }
    set(state, "nextDistancePoint", next);
}

void RallyGame::update(MiniState& state, double delta, const MiniInput& input) const
{
    const double dt = delta;
    if (state.finished || !std::isfinite(dt) || dt <= 0)
        return;

    countDown(state, "boost", dt);
    countDown(state, "cooldown", dt);
    countDown(state, "invulnerable", dt);

    // Steering toward the aim, at most 230 units per second.
    const double a = rules::clamp(input.x, 0, 1);
    const double target = 160 + 250 * (a - 0.5);
    const double carX = state["carX"];
    const double reach = std::min(std::fabs(target - carX), 230 * dt);
    const double newCarX = carX + (carX > target ? -reach : reach);
    set(state, "carX", newCarX);

    // The road as it was before this frame's travel.
    const double off = std::fabs(newCarX - roadCenter(playerY, state));
    const bool offRoad = off > roadHalfWidth - 7;

    double base = 66 + std::min(0.5 * state.elapsed, 42.0);
    if (state["boost"] > 0)
        base += 65;
    const double speed = offRoad ? base * 0.42 : base;
    set(state, "speed", speed);
    set(state, "distance", state["distance"] + dt * speed);
    set(state, "offRoad", offRoad ? state["offRoad"] + dt : 0.0);

    if (state["offRoad"] >= 0.9 && !(state["invulnerable"] > 0)) {
        crash(state, "BACK ON THE ROAD!");
        set(state, "offRoad", 0);
    }
    if (state.finished)
        return;

    payDistance(state);

    const double spawnIn = state["spawnIn"] - dt;
    set(state, "spawnIn", spawnIn);
    if (!(spawnIn > 0)) {
        spawnWave(state);
        set(state, "spawnIn", std::max(1.5 - 0.007 * state.elapsed, 0.8));
    }

    // A new list is built from the old one; crashes and awards never touch the entities, so nothing here refers
    // into a list that changes.
    std::vector<MiniEntity> previous = std::move(state.entities);
    std::vector<MiniEntity> kept;
    kept.reserve(previous.size());
    const double limitY = playerY + 17;
    for (MiniEntity& e : previous) {
        const bool traffic = e.kind == "traffic";
        e.age += dt;
        e.y += dt * speed * (traffic ? 0.73 : 1.0);
        e.x = roadCenter(e.y, state) + laneSpacing * e.vx;
        const double car = state["carX"];
        const double dx = std::fabs(e.x - car);
        const double dy = std::fabs(e.y - playerY);

        if (e.kind == "token" && dx < 12 && dy < 11) {
            if (state["boost"] > 0)
                state.award(60, "TURBO TOKEN +60");
            else
                state.award(40, "TOKEN +40");
            set(state, "tokens", state["tokens"] + 1);
            continue;
        }
        if (traffic && dx < 12.5 && dy < 15 && !(state["invulnerable"] > 0)) {
            crash(state, "TRAFFIC! -1 LIFE");
            if (state.finished)
                break;
            continue;
        }
        if (traffic && e.hp >= 1 && e.y > limitY) {
            e.hp = 0;
            set(state, "overtakes", state["overtakes"] + 1);
            if (dx < 25)
                state.award(20, "CLOSE PASS +20");
            else
                state.award(12, "PASS +12");
        }
        if (e.y < 195)
            kept.push_back(std::move(e));
    }
    state.entities = std::move(kept);

    if (!state.finished && state.elapsed >= state.duration) {
        state.award(180, "FINISH! +180");
        state.finished = true;
    }
}

void RallyGame::action(MiniState& state, const MiniInput&) const
{
    if (state.finished || state["cooldown"] > 0)
        return;
    set(state, "boost", 1.4);
    set(state, "cooldown", 4.8);
    state.message = "TURBO!";
    state.messageUntil = state.elapsed + 0.65;
}

namespace {

QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

const QColor groundColor = rgb(0.17, 0.48, 0.25);
const QColor tuftColor = rgb(0.29, 0.59, 0.25);
const QColor waterColor = rgb(0.04, 0.49, 0.72);
const QColor sandColor = rgb(0.94, 0.8, 0.47);
const QColor vergeColor = rgb(0.39, 0.39, 0.33);
const QColor asphaltColor = rgb(0.22, 0.25, 0.31);
const QColor trunkColor = rgb(0.39, 0.25, 0.14);
const QColor darkLeaves = rgb(0.05, 0.28, 0.22);
const QColor lightLeaves = rgb(0.17, 0.65, 0.33);
const QColor glassColor = rgb(0.08, 0.2, 0.35);

constexpr std::array<std::string_view, 12> carSprite { "..rrrrrr..", ".rrwwwwrr.", "krccccccrk", "krccccccrk",
    "krrccccrrk", ".rrrrrrrr.", ".rrbbbbrr.", "krrbbbbrrk", "krrrrrrrrk", "krrrrrrrrk", ".yyrrrryy.", "..kkkkkk.." };
constexpr std::array<std::string_view, 9> pineSprite { ".....d.....", "....dld....", "...dllld...", "..dlllldd..",
    ".dlllllddd.", "...dlldd...", "..dlllddd..", ".dlllllddd.", "ddllddddddd" };
constexpr std::array<std::string_view, 6> roundTreeSprite { "...dddd....", ".ddlllldd..", "ddlllllddd.", "ddlllldddd.",
    ".dddddddd..", "..ddddd...." };

// Whether the whole number `n` (a double, so that huge or negative values need no conversion) is a multiple of m.
bool multipleOf(double n, double m)
{
    return std::fmod(n, m) == 0;
}

// The bars of the HUD are opaque over the whole width: nothing drawn before them above the top one's lower edge or
// below the bottom one's upper edge can show, so the landscape's row by row work stops at them.
constexpr int topBarHeight = 19;
constexpr int bottomBarTop = 168;

// A size rounded up to whole units, as a fill takes it; negative or not a number becomes 0.
double wholeSize(double size)
{
    const double up = std::ceil(size);
    return up > 0 ? up : 0;
}

// Where the raster engine puts the edges of an aliased fill of whole units under a scaling painter: each edge on
// the nearest device pixel, the far one reckoned from the near one plus the size. Pieces of neighbouring fills
// worked out this way can be filled together as device rectangles holding exactly the pixels the fills give.
class DeviceGrid
{
public:
    // Whether the grid can reckon with `toDevice`: a plain scale, growing both ways, of modest numbers.
    static bool reckons(const QTransform& toDevice)
    {
        const auto modest = [](double v) { return std::isfinite(v) && std::fabs(v) < 1e6; };
        return toDevice.type() <= QTransform::TxScale && toDevice.m11() > 0 && toDevice.m22() > 0
            && modest(toDevice.m11()) && modest(toDevice.m22()) && modest(toDevice.dx()) && modest(toDevice.dy());
    }

    explicit DeviceGrid(const QTransform& toDevice)
        : m_sx(toDevice.m11())
        , m_sy(toDevice.m22())
        , m_dx(toDevice.dx())
        , m_dy(toDevice.dy())
    { }
    [[nodiscard]] int left(double x) const { return qRound(m_sx * x + m_dx); }
    [[nodiscard]] int right(double x, double w) const { return qRound((m_sx * x + m_dx) + m_sx * w); }
    [[nodiscard]] int top(double y) const { return qRound(m_sy * y + m_dy); }
    [[nodiscard]] int bottom(double y, double h) const { return qRound((m_sy * y + m_dy) + m_sy * h); }

private:
    double m_sx;
    double m_sy;
    double m_dx;
    double m_dy;
};

// The world transform under which the painter's coordinates are device pixels: the inverse of what lies beneath
// the world transform (the pixel ratio and the widget's place), exact where that is whole, so that a picture is
// copied pixel for pixel rather than resampled.
QTransform inDevicePixels(QPainter& painter)
{
    const QTransform world = painter.worldTransform();
    painter.setWorldTransform(QTransform());
    const QTransform beneath = painter.deviceTransform();
    painter.setWorldTransform(world);
    return beneath.inverted();
}

// A run of device columns [from, to).
struct Span
{
    int from;
    int to;
};

// Hands `out` what is left of `span` less `hole`: nothing, one span or two.
template <typename Out> void less(Span span, Span hole, const Out& out)
{
    if (hole.to <= span.from || hole.from >= span.to || hole.from >= hole.to) {
        if (span.from < span.to)
            out(span);
        return;
    }
    if (hole.from > span.from)
        out(Span { span.from, hole.from });
    if (hole.to < span.to)
        out(Span { hole.to, span.to });
}

// Fills device pixels; a blended fill in bands short enough that the raster engine does not hand it to its threads.
void fillPixels(QPainter& painter, Span columns, int top, int bottom, const QColor& color)
{
    if (columns.to <= columns.from || bottom <= top)
        return;
    if (color.alpha() == 255) {
        painter.fillRect(QRect(columns.from, top, columns.to - columns.from, bottom - top), color);
        return;
    }
    constexpr int bandRows = 80;
    for (int band = top; band < bottom; band += bandRows)
        painter.fillRect(
            QRect(columns.from, band, columns.to - columns.from, std::min(bandRows, bottom - band)), color);
}

// The whole-unit left edges of one row of road: where the row's verge, kerb, asphalt, edge lines and lane dashes
// start, its kerb colour and whether it has dashes. Rows that agree in all of these look the same and are filled
// together.
struct RoadRow
{
    double verge = 0;
    double kerb = 0;
    double asphalt = 0;
    double leftEdge = 0;
    double rightEdge = 0;
    double leftDash = 0;
    double rightDash = 0;
    bool shown = false;
    bool whiteKerb = false;
    bool dashes = false;

    bool operator==(const RoadRow&) const = default;
};

} // namespace

namespace {

// The lake shore scrolls with the road; its rows start one step above the top edge. Then the grass tufts.
void shoreAndTufts(MiniPixels& canvas, double d)
{
    for (int i = -12; i <= 180; i += 12) {
        const double y = std::fmod(d, 12) + i;
        const double s = 34 + 6 * std::sin((y - d) / 24);
        const double k = std::abs(7 * i) % 17 + 4;
        canvas.fill(s, y, 8, 13, sandColor);
        canvas.fill(s - 3, y, 3, 5, MiniPalette::cyan());
        canvas.fill(k, y + 4, 9, 1, MiniDraw::withOpacity(MiniPalette::cyan(), 0.65));
    }

    for (int j = 0; j <= 34; ++j) {
        const double x = (53 + 89 * j) % 320;
        if (x < 46)
            continue;
        const double y = std::fmod(0.9 * d + 41 * j, 184) - 4;
        canvas.fill(x, y, 5, 1, tuftColor);
        canvas.fill(x + 2, y - 2, 1, 3, tuftColor);
    }
}

} // namespace

void RallyGame::plainLandscape(MiniPixels& canvas, const MiniState& state) const
{
    const double d = state["distance"];
    canvas.fill(0, 0, 320, 180, groundColor);
    canvas.fill(0, 0, 37, 180, waterColor);
    shoreAndTufts(canvas, d);

    const QColor edgeLine = MiniDraw::withOpacity(MiniPalette::white(), 0.8);
    const QColor laneDash = MiniDraw::withOpacity(MiniPalette::white(), 0.75);
    const QColor wear = MiniDraw::withOpacity(MiniPalette::ink(), 0.25);
    const double wholeDistance = std::floor(d);
    for (int y = 0; y < 180; ++y) {
        const double c = roadCenter(y, state);
        const double band = std::floor((y - d) / 10);
        canvas.fill(c - 61, y, 122, 1, vergeColor);
        canvas.fill(c - 58, y, 116, 1, multipleOf(band, 2) ? MiniPalette::white() : MiniPalette::red());
        canvas.fill(c - roadHalfWidth, y, 2 * roadHalfWidth, 1, asphaltColor);
        canvas.fill(c - 51, y, 1, 1, edgeLine);
        canvas.fill(c + 50, y, 1, 1, edgeLine);
        if (multipleOf(band, 3)) {
            canvas.fill(c - 17, y, 1, 1, laneDash);
            canvas.fill(c + 17, y, 1, 1, laneDash);
        }
        if (multipleOf(y + wholeDistance, 17))
            canvas.fill(c - 43 + (7 * y) % 82, y, 3, 1, wear);
    }
}

bool RallyGame::landscapeInPixels(MiniPixels& canvas, const MiniState& state) const
{
    QPainter& painter = canvas.painter();
    const QTransform unit = painter.worldTransform();
    const QTransform toDevice = painter.deviceTransform();
    if (!DeviceGrid::reckons(toDevice) || painter.testRenderHint(QPainter::Antialiasing))
        return false;
    const DeviceGrid grid(toDevice);

    // Each visible row of road, worked out once: its edges decide the grass beside it as well as its own fills.
    constexpr int rows = bottomBarTop - topBarHeight;
    const double d = state["distance"];
    std::array<RoadRow, rows> road;
    std::array<int, rows + 1> tops;
    std::array<int, rows> bottoms;
    for (int i = 0; i < rows; ++i) {
        const int y = topBarHeight + i;
        tops[std::size_t(i)] = grid.top(y);
        bottoms[std::size_t(i)] = grid.bottom(y, 1);
        const double c = roadCenter(y, state);
        RoadRow& row = road[std::size_t(i)];
        // A centre that is not finite draws no road, as every fill of it would be left out.
        if (!std::isfinite(c))
            continue;
        const double band = std::floor((y - d) / 10);
        row.shown = true;
        row.verge = std::floor(c - 61);
        row.kerb = std::floor(c - 58);
        row.asphalt = std::floor(c - roadHalfWidth);
        row.leftEdge = std::floor(c - 51);
        row.rightEdge = std::floor(c + 50);
        row.whiteKerb = multipleOf(band, 2);
        row.dashes = multipleOf(band, 3);
        if (row.dashes) {
            row.leftDash = std::floor(c - 17);
            row.rightDash = std::floor(c + 17);
        }
    }
    // The bottom bar's first device row.
    tops[rows] = grid.top(bottomBarTop);
    // Where a row's last device row falls short of the next one's first, no road covers the device rows between
    // them: the grass and the lake show there, whole, with whatever is drawn on them.
    const auto gapAfter = [&](std::size_t i) { return bottoms[i] < tops[i + 1]; };
    // Nor may the bottom bar end above the grass's last device row, which would show there.
    if (grid.bottom(bottomBarTop, 180 - bottomBarTop) < grid.bottom(0, 180))
        return false;

    // Calls `paint(first, last, row)` for each stretch of rows, first to last, over which `same` holds between
    // neighbours; overlapping device rows of a stretch show the same.
    const auto stretches = [&road, &gapAfter](const auto& same, const auto& paint) {
        std::size_t first = 0;
        for (std::size_t i = 1; i <= road.size(); ++i) {
            if (i < road.size() && !gapAfter(i - 1) && same(road[first], road[i]))
                continue;
            paint(first, i - 1, road[first]);
            first = i;
        }
    };
    const double asphaltWidth = wholeSize(2 * roadHalfWidth);
    const auto vergeOf = [&grid](const RoadRow& row) {
        return Span { grid.left(row.verge), grid.right(row.verge, 122) };
    };
    const auto kerbOf = [&grid](const RoadRow& row) { return Span { grid.left(row.kerb), grid.right(row.kerb, 116) }; };
    const auto asphaltOf = [&grid, asphaltWidth](const RoadRow& row) {
        return Span { grid.left(row.asphalt), grid.right(row.asphalt, asphaltWidth) };
    };

    // In device pixels from here to the shore, and again for the road.
    const QTransform pixels = inDevicePixels(painter);
    painter.setWorldTransform(pixels);
    // Grass right of the lake, left out where the verge will cover it; the lake, where the bars leave it showing.
    const Span grass { grid.right(0, 37), grid.right(0, 320) };
    stretches([](const RoadRow& a, const RoadRow& b) { return a.shown == b.shown && a.verge == b.verge; },
        [&](std::size_t first, std::size_t last, const RoadRow& row) {
            const int top = tops[first];
            const int bottom = bottoms[last];
            const auto paint = [&](Span span) { fillPixels(painter, span, top, bottom, groundColor); };
            if (row.shown)
                less(grass, vergeOf(row), paint);
            else
                paint(grass);
        });
    for (std::size_t i = 0; i < road.size(); ++i)
        if (gapAfter(i))
            fillPixels(painter, grass, bottoms[i], tops[i + 1], groundColor);
    fillPixels(painter, Span { grid.left(0), grid.right(0, 37) }, tops[0], std::max(bottoms[rows - 1], tops[rows]),
        waterColor);
    painter.setWorldTransform(unit);

    shoreAndTufts(canvas, d);

    // The road: verge, kerb and asphalt side by side rather than on top of one another, then the marks on it. The
    // wear patches lie on single rows: each goes over its stretch's marks where its own row shows.
    painter.setWorldTransform(pixels);
    const QColor edgeLine = MiniDraw::withOpacity(MiniPalette::white(), 0.8);
    const QColor laneDash = MiniDraw::withOpacity(MiniPalette::white(), 0.75);
    const QColor wear = MiniDraw::withOpacity(MiniPalette::ink(), 0.25);
    const double wholeDistance = std::floor(d);
    stretches([](const RoadRow& a, const RoadRow& b) { return a == b; },
        [&](std::size_t first, std::size_t last, const RoadRow& row) {
            if (!row.shown)
                return;
            const int top = tops[first];
            const int bottom = bottoms[last];
            const Span kerb = kerbOf(row);
            const Span asphalt = asphaltOf(row);
            less(vergeOf(row), kerb, [&](Span piece) {
                less(piece, asphalt, [&](Span shown) { fillPixels(painter, shown, top, bottom, vergeColor); });
            });
            const QColor& kerbColor = row.whiteKerb ? MiniPalette::white() : MiniPalette::red();
            less(kerb, asphalt, [&](Span shown) { fillPixels(painter, shown, top, bottom, kerbColor); });
            fillPixels(painter, asphalt, top, bottom, asphaltColor);
            const auto mark = [&](double x, const QColor& color) {
                fillPixels(painter, Span { grid.left(x), grid.right(x, 1) }, top, bottom, color);
            };
            mark(row.leftEdge, edgeLine);
            mark(row.rightEdge, edgeLine);
            if (row.dashes) {
                mark(row.leftDash, laneDash);
                mark(row.rightDash, laneDash);
            }
            for (std::size_t i = first; i <= last; ++i) {
                const int y = topBarHeight + int(i);
                if (!multipleOf(y + wholeDistance, 17))
                    continue;
                const double x = std::floor(roadCenter(y, state) - 43 + (7 * y) % 82);
                // The next row covers any device row it shares with this one.
                const int end = i + 1 < road.size() ? std::min(bottoms[i], tops[i + 1]) : bottoms[i];
                fillPixels(painter, Span { grid.left(x), grid.right(x, 3) }, tops[i], end, wear);
            }
        });
    painter.setWorldTransform(unit);
    return true;
}

void RallyGame::draw(QPainter& context, const MiniState& state, const MiniInput&) const
{
    MiniPixels canvas(context);
    const double d = state["distance"];

    if (!landscapeInPixels(canvas, state))
        plainLandscape(canvas, state);

    for (int j = 0; j <= 9; ++j) {
        const double ty = std::fmod(d + 37 * j, 220) - 20;
        const double c = roadCenter(ty, state);
        tree(canvas, c + 70 + 13 * (j % 3), ty, j % 2);
        if (j % 2 == 0)
            tree(canvas, c - 76, ty + 8, 1);
        const double postY = ty + 24;
        for (const double x : { c - 64, c + 62 }) {
            canvas.fill(x, postY, 2, 7, MiniPalette::white());
            canvas.fill(x, postY, 2, 2, MiniPalette::red());
        }
    }

    {
        const double sy = std::fmod(d + 70, 270) - 30;
        const double sx = roadCenter(sy, state) + 70;
        canvas.fill(sx + 7, sy + 6, 2, 12, MiniPalette::ink());
        canvas.fill(sx, sy, 18, 10, MiniPalette::yellow());
        canvas.fill(sx + 2, sy + 2, 14, 6, MiniPalette::ink());
        canvas.blockLine(sx + 6, sy + 3, sx + 10, sy + 5, 1, MiniPalette::yellow());
        canvas.blockLine(sx + 10, sy + 5, sx + 6, sy + 7, 1, MiniPalette::yellow());
    }

    // Farther objects first, so nearer ones cover them. Objects that cannot show (a coordinate that is not finite
    // or far off the playfield) are left out before sorting, which also keeps NaN out of the comparison.
    std::vector<const MiniEntity*> ordered;
    ordered.reserve(std::min<std::size_t>(state.entities.size(), 4096));
    for (const MiniEntity& e : state.entities) {
        if (std::isfinite(e.x) && std::isfinite(e.y) && e.x > MiniPixels::minX && e.x < MiniPixels::maxX
            && e.y > MiniPixels::minY && e.y < MiniPixels::maxY)
            ordered.push_back(&e);
    }
    std::stable_sort(
        ordered.begin(), ordered.end(), [](const MiniEntity* a, const MiniEntity* b) { return a->y < b->y; });
    for (const MiniEntity* e : ordered) {
        if (e->kind == "token") {
            canvas.disc(e->x + 1, e->y + 2, 5, MiniDraw::withOpacity(MiniPalette::ink(), 0.45));
            canvas.disc(e->x, e->y, 4, MiniPalette::orange());
            canvas.fill(e->x - 2, e->y - 3, 4, 6, MiniPalette::yellow());
            canvas.fill(e->x - 1, e->y - 2, 1, 4, MiniPalette::white());
        } else {
            const std::array<const QColor*, 3> bodies { &MiniPalette::cyan(), &MiniPalette::yellow(),
                &MiniPalette::purple() };
            const int variant = int(rules::clamp(std::trunc(e->value), 0, 2));
            car(canvas, e->x, e->y, *bodies[std::size_t(variant)], false);
        }
    }

    const double carX = state["carX"];
    const double p = playerY;
    if (state["boost"] > 0) {
        const double f = 3 * std::fmod(std::floor(20 * state.elapsed), 3);
        const double length = 7 + f;
        canvas.fill(carX - 4, p + 10, 3, length, MiniPalette::orange());
        canvas.fill(carX + 2, p + 10, 3, length, MiniPalette::orange());
        canvas.fill(carX - 3, p + 10, 1, length - 2, MiniPalette::yellow());
        canvas.fill(carX + 3, p + 10, 1, length - 2, MiniPalette::yellow());
        const QColor streak = MiniDraw::withOpacity(MiniPalette::white(), 0.75);
        canvas.fill(carX - 17, p - 24, 1, 6, streak);
        canvas.fill(carX + 15, p - 15, 1, 6, streak);
        canvas.fill(carX - 17, p - 6, 1, 6, streak);
        canvas.fill(carX + 15, p + 3, 1, 6, streak);
        canvas.fill(carX - 17, p + 12, 1, 6, streak);
    }
    if (state["offRoad"] > 0) {
        const QColor dust = MiniDraw::withOpacity(MiniPalette::yellow(), 0.7);
        for (int j = 0; j <= 3; ++j)
            canvas.fill(carX - 8 + 5 * j, p + 11 + 4 * (j % 2), 3, 3, dust);
    }
    const bool blinkedOut = state["invulnerable"] > 0 && std::fabs(std::fmod(std::floor(12 * state.elapsed), 2)) == 1;
    if (!blinkedOut)
        car(canvas, carX, p, MiniPalette::red(), true);

    drawHUDFromPictures(canvas, state);
}

namespace {

// What the top bar shows; the bar is drawn from these alone.
struct TopBar
{
    std::int64_t score = 0;
    std::int64_t lives = 0;
    std::int64_t timeLeft = 0;
    std::int64_t speed = 0;
};

// What the bottom bar shows, the two gauges' widths in whole units as their fills take them.
struct BottomBar
{
    double turbo = 0;
    bool boosting = false;
    bool charging = false;
    std::int64_t stage = 0;
    double progress = 0;
};

TopBar topBarOf(const MiniState& state)
{
    TopBar bar;
    bar.score = state.score;
    bar.lives = state.lives;
    bar.timeLeft = std::max<std::int64_t>(rules::toInt64(std::ceil(state.duration - state.elapsed)), 0);
    bar.speed = MiniPixels::whole(state["speed"] * 1.8);
    return bar;
}

BottomBar bottomBarOf(const MiniState& state)
{
    BottomBar bar;
    const double cooldown = state["cooldown"];
    bar.turbo = wholeSize(47 * (1 - std::min(cooldown / 4.8, 1.0)));
    bar.boosting = state["boost"] > 0;
    bar.charging = cooldown > 0;
    bar.stage = std::min<std::int64_t>(
        rules::addSaturating(rules::toInt64(std::floor(state.elapsed / 30)), std::int64_t(1)), 3);
    bar.progress = wholeSize(99 * std::min(state.elapsed / state.duration, 1.0));
    return bar;
}

using Anchor = MiniPixels::Anchor;

void paintTopBar(MiniPixels& canvas, const TopBar& bar)
{
    const QColor plainWhite(Qt::white);
    canvas.fill(0, 0, 320, topBarHeight, MiniPalette::ink());
    canvas.fill(0, 18, 320, 1, MiniPalette::red());
    canvas.scaledText(QStringLiteral("RALLY"), 9, MiniPalette::yellow(), 5, 4, Anchor::topLeading);
    canvas.scaledText(MiniPixels::number(bar.score, "%05lld"), 8, plainWhite, 60, 5, Anchor::topLeading);
    canvas.scaledText(QStringLiteral("LIFE"), 6, MiniPalette::cyan(), 115, 6, Anchor::topLeading);
    for (int i = 0; i < 3; ++i) {
        const bool alive = i < bar.lives;
        canvas.fill(137 + 9 * i, 5, 6, 8, alive ? MiniPalette::red() : MiniPalette::navy());
        canvas.fill(139 + 9 * i, 6, 2, 2, alive ? MiniPalette::white() : MiniPalette::navy());
    }
    canvas.scaledText(QStringLiteral("TIME ") + MiniPixels::number(bar.timeLeft), 8, MiniPalette::yellow(), 205, 5,
        Anchor::topLeading);
    canvas.scaledText(MiniPixels::number(bar.speed), 8, MiniPalette::white(), 292, 4, Anchor::topTrailing);
    canvas.scaledText(QStringLiteral("KM/H"), 5, MiniPalette::cyan(), 295, 6, Anchor::topLeading);
}

void paintBottomBar(MiniPixels& canvas, const BottomBar& bar)
{
    const QColor plainWhite(Qt::white);
    canvas.fill(0, bottomBarTop, 320, 180 - bottomBarTop, MiniPalette::ink());
    canvas.scaledText(QStringLiteral("TURBO"), 6, MiniPalette::cyan(), 5, 171, Anchor::topLeading);
    canvas.fill(34, 172, 47, 4, MiniPalette::navy());
    canvas.fill(34, 172, bar.turbo, 4, bar.boosting ? MiniPalette::orange() : MiniPalette::cyan());
    if (bar.charging)
        canvas.scaledText(QStringLiteral("CHARGE"), 6, MiniPalette::red(), 86, 171, Anchor::topLeading);
    else
        canvas.scaledText(QStringLiteral("TAP!"), 6, MiniPalette::yellow(), 86, 171, Anchor::topLeading);
    canvas.scaledText(QStringLiteral("STAGE ") + MiniPixels::number(bar.stage) + QStringLiteral("/3"), 6, plainWhite,
        143, 171, Anchor::topLeading);
    canvas.fill(212, 172, 99, 4, MiniPalette::navy());
    canvas.fill(212, 172, bar.progress, 4, MiniPalette::yellow());
}

void paintBanner(MiniPixels& canvas, const MiniState& state)
{
    if (state.elapsed < state.messageUntil) {
        const double w = std::min(4.4 * MiniPixels::characterCount(state.message) + 12, 258.0);
        canvas.fill(160 - w / 2, 24, w, 14, MiniDraw::withOpacity(MiniPalette::ink(), 0.9));
        canvas.scaledText(QString::fromStdString(state.message), 7, MiniPalette::yellow(), 160, 28, Anchor::top);
    }
}

// One bar of the HUD as it was last painted: its content and device geometry, and its pixels.
struct BarPicture
{
    std::uint64_t key = 0;
    bool usable = false;
    QImage pixels;
};

// Copies the bar over playfield rows [top, top + rows) from `picture`, painting the picture first when `content` or
// the device geometry changed. The bar's opaque ink fill covers exactly those device rows and every column, and what
// is drawn on it stays inside it, so the copy holds the pixels painting the bar in place gives. False where that
// cannot be made so; nothing is drawn then.
bool copyBar(QPainter& painter, BarPicture& picture, double top, double rows, std::uint64_t content,
    const std::function<void(MiniPixels&)>& paint)
{
    const QTransform unit = painter.worldTransform();
    const QTransform toDevice = painter.deviceTransform();
    if (!DeviceGrid::reckons(toDevice) || painter.opacity() != 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const DeviceGrid grid(toDevice);
    const QRect area(QPoint(grid.left(0), grid.top(top)), QPoint(grid.right(0, 320) - 1, grid.bottom(top, rows) - 1));
    if (area.isEmpty() || std::int64_t(area.width()) * area.height() > (std::int64_t(1) << 26))
        return false;
    const QTransform placed(
        toDevice.m11(), 0, 0, toDevice.m22(), toDevice.dx() - area.left(), toDevice.dy() - area.top());
    std::uint64_t key = MiniLayers::mix(content, placed.m11());
    key = MiniLayers::mix(MiniLayers::mix(MiniLayers::mix(key, placed.m22()), placed.dx()), placed.dy());
    key = MiniLayers::mix(key, std::uint64_t(painter.renderHints().toInt()));
    key = MiniLayers::mix(MiniLayers::mix(key, std::uint64_t(area.width())), std::uint64_t(area.height()));
    if (picture.pixels.isNull() || picture.key != key) {
        QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter bar(&image);
            bar.setRenderHints(painter.renderHints());
            bar.setWorldTransform(placed);
            MiniPixels pixels(bar);
            paint(pixels);
        }
        // The ink covers the whole picture but for any edge row or column where it did not land as it does in place;
        // such a pixel is left see-through unless something opaque covers it there too, as it would in place.
        const auto shut = [&image](int x, int y) { return qAlpha(image.pixel(x, y)) == 255; };
        bool opaque = true;
        for (int x = 0; x < image.width() && opaque; ++x)
            opaque = shut(x, 0) && shut(x, image.height() - 1);
        for (int y = 0; y < image.height() && opaque; ++y)
            opaque = shut(0, y) && shut(image.width() - 1, y);
        if (opaque)
            image.convertTo(QImage::Format_RGB32);
        picture.pixels = std::move(image);
        picture.key = key;
        picture.usable = opaque;
    }
    if (!picture.usable)
        return false;
    painter.setWorldTransform(inDevicePixels(painter));
    painter.drawImage(area.topLeft(), picture.pixels);
    painter.setWorldTransform(unit);
    return true;
}

// The two bars as last painted on this thread; frames mostly show the same ones again.
thread_local std::array<BarPicture, 2> barPictures;

} // namespace

void RallyGame::drawHUD(MiniPixels& canvas, const MiniState& state) const
{
    paintTopBar(canvas, topBarOf(state));
    paintBottomBar(canvas, bottomBarOf(state));
    paintBanner(canvas, state);
}

void RallyGame::drawHUDFromPictures(MiniPixels& canvas, const MiniState& state) const
{
    const TopBar top = topBarOf(state);
    // Numbers past these could reach beyond the bar; they are drawn in place.
    const bool modest
        = top.score >= 0 && top.score < 10'000'000 && top.timeLeft < 10'000 && top.speed >= 0 && top.speed < 100'000;
    std::uint64_t topKey = MiniLayers::mix(std::uint64_t(1), std::uint64_t(top.score));
    topKey = MiniLayers::mix(topKey, std::uint64_t(std::clamp<std::int64_t>(top.lives, -1, 3)));
    topKey = MiniLayers::mix(MiniLayers::mix(topKey, std::uint64_t(top.timeLeft)), std::uint64_t(top.speed));
    if (!modest || !copyBar(canvas.painter(), barPictures[0], 0, topBarHeight, topKey, [&top](MiniPixels& bar) {
            paintTopBar(bar, top);
        }))
        paintTopBar(canvas, top);

    const BottomBar bottom = bottomBarOf(state);
    std::uint64_t bottomKey = MiniLayers::mix(std::uint64_t(2), bottom.turbo);
    bottomKey = MiniLayers::mix(bottomKey, std::uint64_t(bottom.boosting) | std::uint64_t(bottom.charging) << 1);
    bottomKey = MiniLayers::mix(MiniLayers::mix(bottomKey, std::uint64_t(bottom.stage)), bottom.progress);
    if (!copyBar(canvas.painter(), barPictures[1], bottomBarTop, 180 - bottomBarTop, bottomKey,
            [&bottom](MiniPixels& bar) { paintBottomBar(bar, bottom); }))
        paintBottomBar(canvas, bottom);

    paintBanner(canvas, state);
}

namespace {

// Paints a sprite in device pixels: the cell in row r, column c is the whole-unit square of side `size` at
// (floor(left + step * c), floor(top + step * r)) in the colour `colour` gives its character (none when null), rows
// in order and each row left to right, as filling the cells one by one does. Cells of one opaque colour whose device
// pixels meet or overlap along a row are filled as one rectangle. False, drawing nothing, where the painter only
// allows the cells one by one or the sprite reaches past the playfield's margin.
template <std::size_t rows, typename Colour>
bool spriteInPixels(QPainter& painter, const std::array<std::string_view, rows>& sprite, double left, double top,
    double step, double size, const Colour& colour)
{
    const QTransform toDevice = painter.deviceTransform();
    if (!DeviceGrid::reckons(toDevice) || painter.testRenderHint(QPainter::Antialiasing))
        return false;
    const double width = double(sprite[0].size());
    if (!(left >= MiniPixels::minX && left + step * width + size <= MiniPixels::maxX && top >= MiniPixels::minY
            && top + step * double(rows) + size <= MiniPixels::maxY))
        return false;
    const DeviceGrid grid(toDevice);
    const QTransform unit = painter.worldTransform();
    painter.setWorldTransform(inDevicePixels(painter));
    for (std::size_t r = 0; r < rows; ++r) {
        const double y = std::floor(top + step * double(r));
        const int rowTop = grid.top(y);
        const int rowBottom = grid.bottom(y, size);
        Span run { 0, 0 };
        const QColor* runColour = nullptr;
        const auto flush = [&] {
            if (runColour)
                fillPixels(painter, run, rowTop, rowBottom, *runColour);
            runColour = nullptr;
        };
        for (std::size_t c = 0; c < sprite[r].size(); ++c) {
            const QColor* cell = colour(sprite[r][c]);
            if (!cell)
                continue;
            const double x = std::floor(left + step * double(c));
            const Span span { grid.left(x), grid.right(x, size) };
            if (cell->alpha() != 255) {
                // See-through cells show their overlaps twice: one by one.
                flush();
                fillPixels(painter, span, rowTop, rowBottom, *cell);
                continue;
            }
            if (runColour && *runColour == *cell && span.from <= run.to) {
                run.to = std::max(run.to, span.to);
                continue;
            }
            flush();
            run = span;
            runColour = cell;
        }
        flush();
    }
    painter.setWorldTransform(unit);
    return true;
}

} // namespace

void RallyGame::car(MiniPixels& canvas, double x, double y, const QColor& color, bool player) const
{
    canvas.fill(x - 6, y - 8, 14, 21, MiniDraw::withOpacity(MiniPalette::ink(), 0.4));
    const QColor tinted = MiniDraw::withOpacity(color, 0.65);
    const QColor& lamps = player ? MiniPalette::yellow() : MiniPalette::red();
    const auto colourOf = [&](char key) -> const QColor* {
        switch (key) {
        case 'r':
            return &color;
        case 'b':
            return &tinted;
        case 'k':
            return &MiniPalette::ink();
        case 'w':
            return &MiniPalette::white();
        case 'c':
            return &glassColor;
        case 'y':
            return &lamps;
        default:
            return nullptr;
        }
    };
    if (!spriteInPixels(canvas.painter(), carSprite, x - 7, y - 10, 1.4, 2, colourOf)) {
        for (std::size_t r = 0; r < carSprite.size(); ++r) {
            for (std::size_t c = 0; c < carSprite[r].size(); ++c) {
                if (const QColor* cell = colourOf(carSprite[r][c]))
                    canvas.fill(x - 7 + 1.4 * double(c), y - 10 + 1.4 * double(r), 2, 2, *cell);
            }
        }
    }
    if (player) {
        canvas.fill(x - 1, y - 2, 2, 5, MiniPalette::white());
        canvas.fill(x - 6, y + 6, 12, 2, MiniPalette::ink());
    }
}

void RallyGame::tree(MiniPixels& canvas, double x, double y, int variant) const
{
    canvas.fill(x + 1, y + 6, 12, 4, MiniDraw::withOpacity(MiniPalette::ink(), 0.3));
    canvas.fill(x + 5, y + 1, 3, 10, trunkColor);
    const auto colourOf = [](char key) -> const QColor* {
        if (key == 'd')
            return &darkLeaves;
        if (key == 'l')
            return &lightLeaves;
        return nullptr;
    };
    const auto paint = [&](const auto& sprite) {
        if (spriteInPixels(canvas.painter(), sprite, x, y - 9, 1, 1, colourOf))
            return;
        for (std::size_t r = 0; r < sprite.size(); ++r) {
            for (std::size_t c = 0; c < sprite[r].size(); ++c) {
                if (const QColor* cell = colourOf(sprite[r][c]))
                    canvas.fill(x + double(c), y - 9 + double(r), 1, 1, *cell);
            }
        }
    };
    if (variant == 0)
        paint(pineSprite);
    else
        paint(roundTreeSprite);
}

MiniGameDefinition RallyGame::definition() const
{
    MiniGameDefinition game = miniGameDefinition(*this, accent());
    // The grass and the lake, or the bars over them, paint every pixel.
    game.coversPlayfield = true;
    return game;
}
