// Alien attack: steering, the marching formation, lasers, enemy bolts, breaches, waves, bursts and the drawing.
#include "MiniGames/AlienAttackGame.h"

#include "Common/RulesMath.h"
#include "MiniGames/MiniPixels.h"
#include "MiniGames/MiniRuleHelpers.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

using minirules::set;
using minirules::show;

namespace {

// Runs an alien attack match entirely on a MiniState, whose entity list and named numbers hold the
// formation, the projectiles, the timers and the wave. makeState() sets up the first wave; after
// that update() counts timers, steers the ship and either waits out the pause between waves or
// moves the formation and then the projectiles. Only then does it check for a cleared wave, a
// breach and enemy fire, so each check sees the new positions. action() adds lasers between
// updates, and damageShip() is where lives are lost. The elapsed time is read but not advanced by
// update(), and draw() only reads the state.
constexpr double burstLife = 0.38;
// An alien whose lower edge reaches this y has breached the city. The dashed line in draw() uses
// the same number as a literal, so the two must change together.
constexpr double defenceLine = 141;

bool isAlien(const MiniEntity& e)
{
    return e.kind == "alien";
}

// Overlap of two rectangles centred on the entities. Rectangles that only share an edge do not overlap.
bool overlaps(double ax, double ay, double aw, double ah, double bx, double by, double bw, double bh)
{
    // A laser 3 wide at x 100 ends at 101.5. An alien 14 wide at 108 starts at 101 and overlaps
    // it; at 108.5 it starts at 101.5 and does not.
    return ax - aw / 2 < bx + bw / 2 && bx - bw / 2 < ax + aw / 2 && ay - ah / 2 < by + bh / 2
        && by - bh / 2 < ay + ah / 2;
}

bool overlaps(const MiniEntity& a, const MiniEntity& b)
{
    return overlaps(a.x, a.y, a.w, a.h, b.x, b.y, b.w, b.h);
}

bool inBounds(const MiniEntity& e)
{
    // The limits lie outside the 320 × 180 picture, so a projectile is out of view before it is
    // dropped. A NaN coordinate fails the comparisons and counts as out of bounds.
    return -12 < e.y && e.y < 187 && -8 < e.x && e.x < 328;
}

MiniEntity burst(double x, double y, double row)
{
    MiniEntity b = minirules::entity("burst", x, y, 8, 8);
    b.value = row;
    return b;
}

bool anyAlien(const MiniState& state)
{
    return std::any_of(state.entities.begin(), state.entities.end(), isAlien);
}

// The timer stops at zero, so a test for more than zero means that it is still running.
void countDown(MiniState& state, std::string_view key, double delta)
{
    set(state, key, std::max(state[key] - delta, 0.0));
}

} // namespace

MiniState AlienAttackGame::makeState(std::uint64_t seed) const
{
    MiniState state;
    state.elapsed = 0;
    state.duration = 75;
    state.score = 0;
    state.lives = 3;
    state.finished = false;
    // A seed of 0 is raised to 1, so the random state does not start at zero; both seeds therefore
    // give the same match.
    state.rng = std::max<std::uint64_t>(seed, 1);
    state.nextID = 1;
    set(state, "shipX", 160);
    set(state, "wave", 1);
    // The wave must be set before this call, which reads it to choose the marching direction.
    spawnFormation(state);
    show(state, "DEFEND THE CITY · TAP TO FIRE", 2.5);
    return state;
}

void AlienAttackGame::spawnFormation(MiniState& state) const
{
    // Bursts stay so that explosions can finish playing; everything else from the previous wave
    // goes.
    minirules::removeIf(state, [](const MiniEntity& e) { return e.kind != "burst"; });
    // Odd waves start marching right and even waves left.
    const bool odd = rules::toInt64(state["wave"]) % 2 != 0;
    set(state, "formationDirection", odd ? 1 : -1);
    set(state, "enemyFire", 1.7);
    set(state, "gunner", 0);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 6; ++column) {
            // The grid spans x 70 to 250 and y 31 to 69, with gaps of 22 units between aliens in a
            // row.
            MiniEntity alien = minirules::entity("alien", 70 + 36 * column, 31 + 19 * row, 14, 11);
            // For aliens vx holds the column number, not a speed. enemyFire() groups by it, and
            // the movement code must not apply it.
            alien.vx = column;
            // The row, counted from the top, decides the points in moveProjectiles() and the
            // sprite and colour in drawAlien().
            alien.value = row;
            state.spawn(std::move(alien));
        }
    }
}

void AlienAttackGame::update(MiniState& state, double delta, const MiniInput& input) const
{
    // A finished match, or a step that is zero, negative or not finite, changes nothing, not even
    // a timer.
    if (state.finished || !std::isfinite(delta) || delta <= 0)
        return;
    countDown(state, "shotCooldown", delta);
    countDown(state, "invulnerable", delta);
    countDown(state, "muzzle", delta);

    // A NaN aim steers to the left edge.
    const double target = 16 + 288 * rules::clamp(input.x, 0, 1);
    // The ship moves at most 300 units a second and never past its target. With a step of 0.1 s it
    // goes from 160 to 190 when the target is 304, but lands exactly on a target of 170.
    const double shipX = state["shipX"];
    set(state, "shipX", shipX + minirules::sign(target - shipX) * std::min(std::abs(target - shipX), 300 * delta));

    // During the pause only the ship, its timers and the bursts go on. The step that ends the
    // pause spawns the new wave and returns, so the aliens first move in the next step.
    if (state["nextWave"] > 0) {
        // moveProjectiles(), which normally ages the bursts, is not reached during the pause.
        ageBursts(state, delta);
        const double left = std::max(state["nextWave"] - delta, 0.0);
        set(state, "nextWave", left);
        if (left > 0)
            return;
        const double wave = state["wave"] + 1;
        set(state, "wave", wave);
        spawnFormation(state);
        show(state, "WAVE " + std::to_string(rules::toInt64(wave)) + " · INCOMING!", 1.2);
        return;
    }

    moveFormation(state, delta);
    moveProjectiles(state, delta);
    // The last life may just have been lost. Returning here means that shooting the last alien in
    // the same step brings no wave bonus and no victory.
    if (state.finished)
        return;

    if (!anyAlien(state)) {
        // The pause skips moveProjectiles(), so shots left in the list would hang still in the
        // air.
        minirules::removeIf(state, [](const MiniEntity& e) { return e.kind == "laser" || e.kind == "enemyBolt"; });
        set(state, "gunner", 0);
        state.award(100, "WAVE CLEAR +100");
        // The third wave is the last and brings 100 + 300 points. It returns before nextWave is
        // set, so no further wave is announced.
        if (state["wave"] >= 3) {
            set(state, "victory", 1);
            state.award(300, "CITY SAVED! +300");
            state.finished = true;
            return;
        }
        set(state, "nextWave", 1.1);
        return;
    }

    const bool breached = std::any_of(state.entities.begin(), state.entities.end(),
        [](const MiniEntity& e) { return isAlien(e) && e.y + e.h / 2 >= defenceLine; });
    // The invulnerable time is not consulted, so a breach costs a life even while the ship is
    // protected.
    if (breached) {
        damageShip(state, "CITY BREACHED! -1 LIFE");
        // The whole formation rises by the same amount and keeps its shape. An alien breaching at
        // y 135.5 goes back to 69.5; without this the next step would count the same breach again.
        for (MiniEntity& e : state.entities)
            if (isAlien(e))
                e.y -= 66;
        set(state, "enemyFire", 1.6);
        set(state, "gunner", 0);
    }
    if (state.finished)
        return;

    enemyFire(state, delta);
    // Running out of time only shows a message here; state.finished is left as it is.
    if (state.duration <= state.elapsed)
        show(state, "TIME UP · THE CITY NEEDS YOU", 2.0);
}

void AlienAttackGame::moveFormation(MiniState& state, double delta) const
{
    const auto alive = std::count_if(state.entities.begin(), state.entities.end(), isAlien);
    if (alive == 0)
        return;
    // Each missing alien adds 1.05 to the speed. In wave 1 a full formation marches at 17 units a
    // second and the last alien at 34.85.
    const double speed = 11 + 6 * state["wave"] + 1.05 * (18 - double(alive));
    const double direction = state["formationDirection"];
    double left = 0;
    double right = 0;
    // The extent has to start from a living alien. Starting from 0 would put the left edge below
    // 14 in every step and turn the formation each time.
    bool first = true;
    for (MiniEntity& e : state.entities) {
        if (!isAlien(e))
            continue;
        e.x += delta * speed * direction;
        // A slow sinking of 0.3 units a second, on top of the 8 units at each turn.
        e.y += 0.3 * delta;
        e.age += delta;
        left = first ? e.x - e.w / 2 : std::min(left, e.x - e.w / 2);
        right = first ? e.x + e.w / 2 : std::max(right, e.x + e.w / 2);
        first = false;
    }
    double shift = 0;
    double turned = 0;
    // The direction is set outright, not flipped, and the overshoot is taken back. With the left
    // edge at 12.5 all aliens shift by 1.5, so the edge sits at 14 and the next step leads away
    // from the wall.
    if (left < 14) {
        shift = 14 - left;
        turned = 1;
    } else if (right > 306) {
        shift = 306 - right;
        turned = -1;
    } else {
        return;
    }
    set(state, "formationDirection", turned);
    for (MiniEntity& e : state.entities) {
        if (!isAlien(e))
            continue;
        // Every alien gets the same shift and drop, which keeps the grid intact.
        e.x += shift;
        e.y += 8;
    }
    set(state, "descents", state["descents"] + 1);
}

void AlienAttackGame::action(MiniState& state, const MiniInput&) const
{
    // The cooldown of 0.21 s set below allows fewer than five shots a second. A protected ship may
    // still fire.
    if (state.finished || state["shotCooldown"] > 0 || state["nextWave"] > 0)
        return;
    MiniEntity laser = minirules::entity("laser", state["shipX"], shipY - 11, 3, 7);
    // Negative is upwards, as y grows downwards.
    laser.vy = -235;
    state.spawn(std::move(laser));
    set(state, "shotCooldown", 0.21);
    set(state, "muzzle", 0.08);
    set(state, "shots", state["shots"] + 1);
}

void AlienAttackGame::moveProjectiles(MiniState& state, double delta) const
{
    for (MiniEntity& e : state.entities) {
        // Aliens are left out on purpose: moveFormation() has already moved them, and their vx is
        // a column number that would pull the grid apart here.
        if (e.kind == "laser" || e.kind == "enemyBolt") {
            e.x += e.vx * delta;
            e.y += e.vy * delta;
            e.age += delta;
        } else if (e.kind == "burst") {
            e.age += delta;
        }
    }

    // Marks by index: nothing is removed or spawned until every hit is resolved.
    std::vector<char> removed(state.entities.size(), 0);
    // New bursts wait in their own list, because spawning them now could move the entities while
    // they are being indexed.
    std::vector<MiniEntity> bursts;
    for (std::size_t li = 0; li < state.entities.size(); ++li) {
        if (state.entities[li].kind != "laser")
            continue;
        // The list size stands for no target found, since it is never a valid index.
        std::size_t target = state.entities.size();
        for (std::size_t ai = 0; ai < state.entities.size(); ++ai) {
            const MiniEntity& alien = state.entities[ai];
            // An alien already marked is skipped, so two lasers in the same step cannot both score
            // for it.
            if (!isAlien(alien) || removed[ai] || !overlaps(state.entities[li], alien))
                continue;
            // A laser touching several aliens takes the one with the largest y, nearest to the
            // ship. On equal y the earlier entry stays.
            if (target == state.entities.size() || alien.y > state.entities[target].y)
                target = ai;
        }
        if (target == state.entities.size())
            continue;
        removed[li] = 1;
        removed[target] = 1;
        const MiniEntity alien = state.entities[target];
        bursts.push_back(burst(alien.x, alien.y, alien.value));
        // Higher rows pay more: 40 for row 0, 30 for row 1 and 20 for row 2.
        state.award(rules::toInt64(40 - 10 * alien.value), "");
        set(state, "kills", state["kills"] + 1);
        // Freeing the role lets enemyFire() choose a new gunner before the timer runs out;
        // otherwise this turn would pass without a bolt.
        if (state["gunner"] == double(alien.id))
            set(state, "gunner", 0);
    }

    const double shipX = state["shipX"];
    bool shipHit = false;
    for (std::size_t i = 0; i < state.entities.size(); ++i) {
        const MiniEntity& bolt = state.entities[i];
        if (bolt.kind != "enemyBolt" || !overlaps(bolt.x, bolt.y, bolt.w, bolt.h, shipX, shipY, 14, 10))
            continue;
        // The bolt is used up even when the ship is protected. Since shipHit is only a flag, two
        // bolts arriving in one step cost one life.
        removed[i] = 1;
        if (!(state["invulnerable"] > 0))
            shipHit = true;
    }

    std::vector<MiniEntity> kept;
    kept.reserve(state.entities.size());
    for (std::size_t i = 0; i < state.entities.size(); ++i) {
        MiniEntity& e = state.entities[i];
        // Aliens are exempt from the bounds, so here they disappear only when hit. Bursts go when
        // their life is over.
        if (removed[i] || (e.kind == "burst" && e.age >= burstLife) || (!isAlien(e) && !inBounds(e)))
            continue;
        // The moved entries are not read again, as the old list is replaced right after the loop.
        kept.push_back(std::move(e));
    }
    state.entities = std::move(kept);
    for (MiniEntity& b : bursts)
        state.spawn(std::move(b));

    // This waits until the list is rebuilt, because damageShip() removes bolts and spawns a burst,
    // which would upset the indices above.
    if (shipHit)
        damageShip(state, "SHIP HIT! -1 LIFE");
}

void AlienAttackGame::damageShip(MiniState& state, const std::string& message) const
{
    // The saturating step and the floor keep the count from wrapping or going negative: 1 becomes
    // 0 and ends the match, 0 stays 0.
    state.lives = std::max<std::int64_t>(rules::addSaturating(state.lives, std::int64_t(-1)), 0);
    show(state, message, 1.0);
    if (state.lives == 0)
        state.finished = true;
    set(state, "invulnerable", 1.6);
    // Together with the 1.6 s of protection this clears the air, so bolts already on their way
    // cannot hit after the protection ends.
    minirules::removeIf(state, [](const MiniEntity& e) { return e.kind == "enemyBolt"; });
    // The 3 lies one past the alien rows 0 to 2.
    state.spawn(burst(state["shipX"], shipY, 3));
}

void AlienAttackGame::enemyFire(MiniState& state, double delta) const
{
    set(state, "enemyFire", state["enemyFire"] - delta);

    // The gunner is chosen up to 0.4 s before the bolt, and draw() marks it during that time as a
    // warning. Ids count from 1, so 0 can mean that nobody is chosen. A long step may choose and
    // fire in the same call.
    if (state["enemyFire"] <= 0.4 && state["gunner"] == 0) {
        // The lowest alien of each column may fire.
        std::map<double, double> lowest;
        for (const MiniEntity& e : state.entities) {
            if (!isAlien(e))
                continue;
            // The columns are small whole numbers, which a double holds exactly, so they work as
            // map keys.
            const auto found = lowest.find(e.vx);
            if (found == lowest.end())
                lowest.emplace(e.vx, e.y);
            else
                found->second = std::max(found->second, e.y);
        }
        std::vector<std::int64_t> candidates;
        for (const MiniEntity& e : state.entities)
            if (isAlien(e) && e.y >= lowest[e.vx])
                candidates.push_back(e.id);
        if (!candidates.empty()) {
            // Drawn only when someone can fire. Adding, dropping or reordering random draws would
            // change how a given seed plays out.
            const double u = state.nextRandom();
            const std::size_t n = candidates.size();
            // The cap keeps the index valid if u ever reaches 1. With 6 candidates, 0.99 gives
            // index 5, and 1 would give 6 without it.
            const std::size_t pick = std::min(std::size_t(std::floor(u * double(n))), n - 1);
            set(state, "gunner", double(candidates[pick]));
        }
    }
    if (state["enemyFire"] > 0)
        return;

    const double gunner = state["gunner"];
    // The gunner is looked up by id because its place in the list can change between steps. If it
    // is gone, no bolt is fired but the timer below starts again.
    const auto shooter = std::find_if(state.entities.begin(), state.entities.end(),
        [gunner](const MiniEntity& e) { return isAlien(e) && double(e.id) == gunner; });
    if (shooter != state.entities.end()) {
        // Copied before the spawn, which may move the list.
        const double x = shooter->x;
        const double y = shooter->y;
        MiniEntity bolt = minirules::entity("enemyBolt", x, y + 9, 4, 7);
        // The bolt drifts towards the ship, but only a little: 50 units to the side give a speed
        // of 9, while 100 would give 18 and are held to 14.
        bolt.vx = rules::clamp((state["shipX"] - x) * 0.18, -14, 14);
        // Bolts fall at 56 units a second in wave 1 and at 74 in wave 3.
        bolt.vy = 47 + 9 * state["wave"];
        state.spawn(std::move(bolt));
    }
    set(state, "gunner", 0);
    // The random part varies the rhythm: the next delay is 1.19 to 1.44 s in wave 1 and 0.87 to
    // 1.12 s in wave 3.
    const double u = state.nextRandom();
    set(state, "enemyFire", std::max(1.35 - 0.16 * state["wave"], 0.62) + 0.25 * u);
}

void AlienAttackGame::ageBursts(MiniState& state, double delta) const
{
    // No test of the kind is needed, because update() clears the aliens and the shots before the
    // pause begins.
    for (MiniEntity& e : state.entities)
        e.age += delta;
    minirules::removeIf(state, [](const MiniEntity& e) { return e.age >= burstLife; });
}

namespace {

using Ink = MiniPixels::Ink;
using Rows = std::span<const std::string_view>;

const QColor& nightSky()
{
    static const QColor color = QColor::fromRgbF(0.025f, 0.025f, 0.11f);
    return color;
}

const QColor& boltPink()
{
    static const QColor color = QColor::fromRgbF(1.0f, 0.16f, 0.65f);
    return color;
}

// Each sprite in its two leg frames: the seven body rows, then the two rows of the frame.
constexpr std::string_view spriteA[2][9] = {
    { ".....bb.....", "....bccb....", "...bccccb...", "..bccccccb..", ".bcexccxecb.", ".bccccccccb.", "..bcb..bcb..",
        ".bc.b..b.cb.", "bc..b..b..cb" },
    { ".....bb.....", "....bccb....", "...bccccb...", "..bccccccb..", ".bcexccxecb.", ".bccccccccb.", "..bcb..bcb..",
        "..b.b..b.b..", "...b....b..." },
};
// Rows 1 and 2 share this sprite and differ only in colour.
constexpr std::string_view spriteB[2][9] = {
    { "..b......b..", "...b....b...", "..bccccccb..", ".bcexccxecb.", "bbccccccccbb", "b.bccccccb.b", "b..bbbbbb..b",
        "..bb....bb..", ".bb......bb." },
    { "..b......b..", "...b....b...", "..bccccccb..", ".bcexccxecb.", "bbccccccccbb", "b.bccccccb.b", "b..bbbbbb..b",
        "...bb..bb...", "....b..b...." },
};
// The letters are looked up in the ship's ink list in draw(). The map is 19 wide, so drawing it
// from x - 9 puts its middle column on the ship's x.
constexpr std::string_view shipRows[] = { ".........w.........", "........wcw........", "........wcw........",
    ".......wcbcw.......", "...c...wcbcw...c...", "...cw.wwbcbww.wc...", "..cwwwwbbbbbwwwwc..", ".cwwccwwbbbwwccwwc.",
    "ccc...wwbcbww...ccc", "......wwbcbww......", "......ro...or......", "......oy...yo......" };

const QColor& rowColour(std::int64_t row)
{
    static const QColor alienPink = QColor::fromRgbF(1.0f, 0.2f, 0.6f);
    if (row == 0)
        return MiniPalette::purple();
    return row == 1 ? alienPink : MiniPalette::green();
}

} // namespace

void AlienAttackGame::draw(QPainter& context, const MiniState& state, const MiniInput&) const
{
    using Anchor = MiniPixels::Anchor;
    const auto at = MiniDraw::withOpacity;
    const QColor& cyan = MiniPalette::cyan();
    const QColor& purple = MiniPalette::purple();
    const QColor& yellow = MiniPalette::yellow();
    const QColor& white = MiniPalette::white();
    const double elapsed = state.elapsed;
    MiniPixels px(context);

    // Night sky, slow stars and a crescent moon. The stars go through the frame's own shapes: each speed of the
    // field steps a whole unit only a few times a second, so they stay with the kept layer.
    px.fill(0, 0, 320, 180, nightSky());
    for (int i = 0; i < MiniDraw::starCount; ++i) {
        const MiniDraw::Star star = MiniDraw::star(i, elapsed * 0.2);
        px.fill(star.rect.x(), star.rect.y(), star.rect.width(), star.rect.height(), at(cyan, star.opacity));
    }
    px.disc(279, 36, 19, QColor::fromRgbF(0.21f, 0.14f, 0.39f));
    // The crescent is what this second disc leaves uncovered, so its colour must match the sky
    // fill.
    px.disc(273, 31, 17, nightSky());
    px.blockLine(289, 24, 293, 29, 1, at(purple, 0.7));

    // Lit towers in the back; one window of every row stays dark.
    const QColor towerBlue = QColor::fromRgbF(0.1f, 0.08f, 0.25f);
    const QColor roofBlue = QColor::fromRgbF(0.13f, 0.1f, 0.3f);
    const QColor antenna = at(purple, 0.4);
    const QColor window = at(cyan, 0.3);
    for (int i = 0; i < 18; ++i) {
        const double x = 19 * i - 5;
        // This scatters the heights over 0 to 32 without random numbers, so the skyline is the
        // same in every frame.
        const int k = (31 * i) % 33;
        const double top = 119 + k;
        px.fill(x, top, 14, 180 - top, towerBlue);
        px.fill(x + 3, k + 115, 7, 4, roofBlue);
        px.blockLine(x + 7, k + 106, x + 7, k + 115, 1, antenna);
        px.fill(x + 7, k + 106, 1, 2, boltPink());
        // The dark window moves from floor to floor: in tower 0 it is column 0, then 2, then 1.
        for (int w = 0; w < 4; ++w)
            for (int c = 0; c < 3; ++c)
                if ((i + w + c) % 3 != 0)
                    px.fill(x + 3 + 3 * c, k + 124 + 6 * w, 1, 2, window);
    }

    // Dark rooftops with neon trims in front.
    for (int j = 0; j < 10; ++j) {
        // Roofs 29 wide stand 35 apart, leaving gaps of 6 through which the towers show.
        const double x = -9 + 35 * j;
        const double y = 163 + (7 * j) % 9;
        px.fill(x, y, 29, 180 - y, MiniPalette::ink());
        px.fill(x + 2, y, 25, 1, j % 2 == 0 ? at(boltPink(), 0.65) : at(cyan, 0.5));
        px.fill(x + 5, y + 5, 3, 2, at(cyan, 0.6));
        px.fill(x + 11, y + 5, 8, 2, at(purple, 0.6));
    }

    // The ground, and the dashed line at which the aliens breach the city.
    px.fill(0, 179, 320, 1, at(boltPink(), 0.7));
    const QColor dash = at(boltPink(), 0.18);
    for (int x = 0; x <= 312; x += 8)
        px.fill(x, 141, 3, 1, dash);

    // Drawn in layers, the aliens, the shots, the bursts and the ship are drawn afresh each frame; the city, the
    // sky and the labels are kept.
    std::optional<MiniPixels::Moving> moving(std::in_place, px);
    const double gunner = state["gunner"];
    const QColor glow = at(yellow, 0.13);
    for (const MiniEntity& e : MiniPixels::drawable(state.entities)) {
        if (e.kind == "alien") {
            drawAlien(px, e, elapsed);
            // The light under the alien shows the player where the next bolt will come from.
            if (gunner != 0 && double(e.id) == gunner) {
                px.disc(e.x, e.y + 8, 2, boltPink());
                px.fill(e.x, e.y + 7, 1, 2, white);
            }
        } else if (e.kind == "laser") {
            px.fill(e.x - 2, e.y - 4, 5, 10, glow);
            px.fill(e.x - 1, e.y - 3, 3, 7, yellow);
            px.fill(e.x, e.y - 3, 1, 5, white);
        } else if (e.kind == "enemyBolt") {
            // The sign mirrors both strokes, so the bolt switches between two zigzags as it ages.
            const double s = MiniPixels::evenWhole(e.age * 12) ? 1 : -1;
            px.blockLine(e.x - s, e.y - 4, e.x + s, e.y, 2, boltPink());
            px.blockLine(e.x + s, e.y, e.x - s, e.y + 4, 2, boltPink());
            px.fill(e.x, e.y - 1, 1, 3, white);
        } else if (e.kind == "burst") {
            // The eight sparks start 2 units from the centre and reach 13.4 when the burst's life
            // of 0.38 s ends.
            const double radius = 30 * e.age + 2;
            const double w = e.age < 0.15 ? 3 : 2;
            for (int k = 0; k < 8; ++k) {
                const double a = k * std::numbers::pi / 4;
                px.fill(e.x + radius * std::cos(a), e.y + radius * std::sin(a), w, 2, k % 2 == 0 ? yellow : boltPink());
            }
        }
    }

    // The ship: shield while protected, blinking, flames and the muzzle flash.
    const double x = state["shipX"];
    const double y = shipY;
    const bool protectedShip = state["invulnerable"] > 0;
    // The opacity swings between 0.05 and 0.45, so the shield pulses without vanishing. It is
    // drawn even in the moments when the blinking ship is not.
    if (protectedShip)
        px.frame(x - 13, y - 11, 27, 23, at(cyan, 0.25 + 0.2 * std::sin(24 * elapsed)), 1);
    if (!protectedShip || MiniPixels::evenWhole(elapsed * 12)) {
        static const Ink ship[] = { { 'w', MiniPalette::white() }, { 'c', MiniPalette::cyan() },
            { 'b', QColor::fromRgbF(0.1f, 0.24f, 0.52f) }, { 'r', MiniPalette::red() }, { 'o', MiniPalette::orange() },
            { 'y', MiniPalette::yellow() } };
        px.pixelMap(x - 9, y - 7, Rows(shipRows), ship);
        const double flame = MiniPixels::evenWhole(elapsed * 15) ? 4 : 2;
        px.fill(x - 4, y + 5, 2, flame, MiniPalette::orange());
        px.fill(x + 3, y + 5, 2, flame, MiniPalette::orange());
    }
    if (state["muzzle"] > 0) {
        px.blockLine(x - 3, y - 11, x + 3, y - 11, 1, yellow);
        px.blockLine(x, y - 15, x, y - 8, 1, white);
    }
    // Ends the moving part before the labels. Anything drawn after this belongs to the kept
    // picture again.
    moving.reset();

    px.text(QStringLiteral("WAVE %1/3").arg(MiniPixels::whole(state["wave"])), 8, 7, 7, cyan, Anchor::topLeading);
    px.text(QStringLiteral("CITY DEFENCE"), 312, 7, 7, purple, Anchor::topTrailing);

    const bool victory = state["victory"] > 0;
    // Victory is tested as well, because after the last wave nextWave is not set.
    if (state["nextWave"] > 0 || victory) {
        px.fill(70, 80, 180, 27, at(MiniPalette::ink(), 0.94));
        px.frame(70, 80, 180, 27, cyan, 1);
        px.text(
            victory ? QStringLiteral("CITY SAVED!") : QStringLiteral("WAVE CLEAR!"), 160, 88, 10, yellow, Anchor::top);
    }
}

void AlienAttackGame::drawAlien(MiniPixels& px, const MiniEntity& entity, double time) const
{
    const std::int64_t row = MiniPixels::whole(entity.value);
    const QColor& colour = rowColour(row);
    const Ink legend[] = { { 'b', MiniDraw::withOpacity(colour, 0.65) }, { 'c', colour }, { 'e', MiniPalette::white() },
        { 'x', MiniPalette::ink() } };
    // All aliens use the same match time, so the formation steps its legs in unison.
    const int frame = MiniPixels::evenWhole(time * 3) ? 0 : 1;
    const std::string_view(&rows)[9] = row == 0 ? spriteA[frame] : spriteB[frame];
    // The sprite is 12 × 9, slightly smaller than the 14 × 11 box that lasers are tested against.
    px.pixelMap(entity.x - 6, entity.y - 5, Rows(rows), legend);
}

MiniGameDefinition AlienAttackGame::definition() const
{
    MiniGameDefinition game = miniGameDefinition(*this, accent());
    // Goes together with the Moving section in draw(), which separates what changes each frame
    // from what is kept.
    game.layered = true;
    return game;
}
