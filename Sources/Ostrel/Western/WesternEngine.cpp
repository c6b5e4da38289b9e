// Round flow, spawning, shots, reloads, visible targets and the JSON form of the saloon shootout.
#include "Western/WesternEngine.h"

#include "Common/GameRandom.h"
#include "Common/RulesMath.h"
#include "Common/StrictJson.h"

#include <algorithm>
#include <cmath>

namespace {

// Seconds from spawning to activeAt. A character cannot be hit while it rises, and its standing
// time is counted from the end of the rise.
constexpr double riseTime = 0.2;
constexpr double exitShownTime = 0.35;
// Has to stay above longestRewind: a bandit that has just fired must still be in the list when a
// shot timed before its deadline arrives up to half a second late.
constexpr double pruneAfter = 0.85;
// As long as longestRewind, so a late shot at the round's last character still arrives in the
// playing phase; fire() ignores shots in the other phases.
constexpr double quietBeforeRoundEnd = 0.5;
// Equal to longestRewind, because no accepted shot can reach further back than that to undo the
// fatal damage.
constexpr double fatalGrace = 0.5;
constexpr double introLength = 1.1;
constexpr double roundCompleteLength = 1.8;
constexpr double subStep = 1.0 / 120.0;
constexpr double longestUpdate = 10.0;
// Absorbs the rounding that builds up when sub-steps are added and subtracted, so equal times do
// not compare as different.
constexpr double timeSlack = 1e-9;
constexpr double longestRewind = 0.5;
constexpr std::int64_t capacity = 6;
constexpr std::int64_t maxLives = 3;
// The longest gap a spawn leaves (round 1: 1.12 s plus at most 0.2 s) and the longest a character is listed
// unresolved (its 0.2 s rise and round 1's 2.6 s), with room for rounding.
constexpr double longestSpawnGap = 1.12 + 0.2 + 1e-6;
constexpr double longestStanding = riseTime + 2.6 + 1e-6;
// Far longer than anyone plays, and small enough that a sub-step still moves the clock by about its length.
constexpr double longestClock = 1e9;

// Takes the full 64-bit index, since a restored game can hold any number; the check comes before
// each cast to an array index.
bool validWindow(std::int64_t index)
{
    return index >= 0 && index < std::int64_t(WesternEngine::windows().size());
}

// A character is listed (drawn, and holding its window) while unresolved and for a short
// while after its resolution, so its exit can be shown.
bool isListed(const WesternEngine::Encounter& e, double now)
{
    // An encounter with a resolution time but no outcome is not listed, which lets targets() read
    // the outcome of a listed, resolved one without testing it. Resolved at 5.0 s, a character is
    // listed until just before 5.35 s.
    if (!e.resolvedAt)
        return true;
    return e.outcome.has_value() && now - *e.resolvedAt < exitShownTime;
}

// Restored counters may already be close to the 64-bit limit, so counting goes through the
// saturating addition instead of a plain ++.
std::int64_t increment(std::int64_t value)
{
    return rules::addSaturating(value, std::int64_t(1));
}

// The position in `names` is cast straight to the enum, so each array must keep the order of its
// enum's values. The match is exact, including case.
template <typename Enum, std::size_t N>
std::optional<Enum> parseName(const std::string& text, const std::array<const char*, N>& names)
{
    for (std::size_t i = 0; i < N; ++i)
        if (text == names[i])
            return Enum(i);
    return std::nullopt;
}

// The strings are also the saved form: renaming one makes games saved under the former name
// unreadable. name() indexes these arrays by enum value and parseName() goes the other way.
constexpr std::array<const char*, 5> phaseNames = { "ready", "roundIntro", "playing", "roundComplete", "gameOver" };
constexpr std::array<const char*, 3> kindNames = { "bandit", "barkeep", "woman" };
constexpr std::array<const char*, 4> outcomeNames = { "banditHit", "civilianHit", "banditFired", "civilianSafe" };
constexpr std::array<const char*, 5> targetStateNames = { "emerging", "active", "hit", "fired", "leaving" };

// Turns an unknown name into the same ReadError as a malformed field, so the fromJson() functions
// need one catch for both.
template <typename Enum>
Enum readEnum(const nlohmann::json& object, const char* key, std::optional<Enum> (*parse)(const std::string&))
{
    const auto value = parse(strictjson::readString(object, key));
    if (!value)
        throw strictjson::ReadError { std::string("unknown case in ") + key };
    return *value;
}

} // namespace

const std::array<WesternEngine::Rect, 6>& WesternEngine::windows()
{
    // Built on the first call, row by row: index = row × 3 + column. Index 4 is the middle of the
    // lower row, with left edge 0.2 + 0.24 = 0.44 and top 0.66 - 0.08 = 0.58. Coordinates are
    // fractions of the picture, as in the 0 to 1 aim point that fire() accepts.
    static const std::array<Rect, 6> table = [] {
        std::array<Rect, 6> rects {};
        const double rowCentres[2] = { 0.31, 0.66 };
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 3; ++column)
                rects[std::size_t(row * 3 + column)] = { 0.2 + 0.24 * column, rowCentres[row] - 0.08, 0.12, 0.16 };
        return rects;
    }();
    return table;
}

const char* WesternEngine::name(Phase value)
{
    return phaseNames[std::size_t(value)];
}
const char* WesternEngine::name(Kind value)
{
    return kindNames[std::size_t(value)];
}
const char* WesternEngine::name(Outcome value)
{
    return outcomeNames[std::size_t(value)];
}
const char* WesternEngine::name(TargetState value)
{
    return targetStateNames[std::size_t(value)];
}

std::optional<WesternEngine::Phase> WesternEngine::parsePhase(const std::string& text)
{
    return parseName<Phase>(text, phaseNames);
}

std::optional<WesternEngine::Kind> WesternEngine::parseKind(const std::string& text)
{
    return parseName<Kind>(text, kindNames);
}

std::optional<WesternEngine::Outcome> WesternEngine::parseOutcome(const std::string& text)
{
    return parseName<Outcome>(text, outcomeNames);
}

std::optional<WesternEngine::TargetState> WesternEngine::parseTargetState(const std::string& text)
{
    return parseName<TargetState>(text, targetStateNames);
}

void WesternEngine::start()
{
    // Going back to the seed makes a restarted engine draw the same random sequence again.
    randomState = initialSeed;
    phase = Phase::roundIntro;
    round = 1;
    score = 0;
    lives = maxLives;
    remainingAmmo = capacity;
    nextTargetID = 0;
    fatalDamageTime.reset();
    combo = 0;
    hits = 0;
    shots = 0;
    civiliansHit = 0;
    elapsedTime = 0;
    phaseTime = 0;
    shotHistoryBoundary = 0;
    encounters.clear();
    lastResolutionTime = 0;
    spawnedInRound = 0;
    resolvedInRound = 0;
    // Only a starting value: the end of the intro sets the first spawn time from the clock.
    nextSpawnTime = 0;
}

void WesternEngine::update(double deltaTime)
{
    // NaN, infinite, zero and negative steps are dropped here, so the clock cannot run backwards
    // or become unusable. Before start() and after the game is over, time stands still.
    if (!std::isfinite(deltaTime) || deltaTime <= 0 || phase == Phase::ready || phase == Phase::gameOver)
        return;
    double remaining = std::min(deltaTime, longestUpdate);
    // remaining never exceeds 10 s and each pass takes a full sub-step or the rest, so the loop
    // runs at most about 1,200 times whatever state was restored.
    while (remaining > timeSlack) {
        // The game can end in the middle of an update; the rest of the time is then discarded.
        if (phase == Phase::gameOver)
            return;
        // Small steps keep the result nearly independent of the frame rate. An update of 0.02 s
        // becomes two steps of 1/120 s and one of about 0.0033 s.
        const double sub = std::min(remaining, subStep);
        advance(sub);
        remaining -= sub;
    }
}

// Both clocks move before the rules of the phase are applied, so deadlines are compared with the
// time at the end of the sub-step. A step makes at most one phase change, and time beyond the
// phase's length is not carried over.
void WesternEngine::advance(double dt)
{
    elapsedTime += dt;
    phaseTime += dt;
    switch (phase) {
    case Phase::ready:
    case Phase::gameOver:
        return;
    case Phase::roundIntro:
        if (phaseTime >= introLength) {
            phase = Phase::playing;
            phaseTime = 0;
            // Shots timed during the intro stay ignored even if they arrive after play has begun.
            shotHistoryBoundary = elapsedTime;
            // Due at once, so the call below brings up the first character in this same sub-step.
            nextSpawnTime = elapsedTime;
            spawnIfPossible();
        }
        return;
    case Phase::playing:
        // Comes before the checks on lives: if this step costs the last life, nothing new spawns
        // in it. It also runs during the grace, so the remaining characters still expire.
        resolveExpiredCharacters();
        if (fatalDamageTime && lives == 0) {
            // Half a second of grace in which a shot timed before the deadline can still undo it.
            if (elapsedTime - *fatalDamageTime > fatalGrace) {
                phase = Phase::gameOver;
                phaseTime = 0;
                return;
            }
        } else if (lives >= 1) {
            spawnIfPossible();
            // At least twelve, not exactly: a restored round that counted past twelve still ends.
            if (lives >= 1 && resolvedInRound >= charactersPerRound
                && elapsedTime - lastResolutionTime > quietBeforeRoundEnd) {
                phase = Phase::roundComplete;
                phaseTime = 0;
            }
        }
        // Unresolved characters stay whatever their age. Resolved ones outlast their visible exit,
        // so late shots can still find them.
        std::erase_if(encounters,
            [this](const Encounter& e) { return e.resolvedAt && elapsedTime - *e.resolvedAt > pruneAfter; });
        return;
    case Phase::roundComplete:
        if (phaseTime >= roundCompleteLength) {
            // Lives, ammunition, combo, score and target ids carry over into the next round; only
            // the round's own counts and its characters start afresh.
            round = increment(round);
            encounters.clear();
            spawnedInRound = 0;
            resolvedInRound = 0;
            nextSpawnTime = elapsedTime;
            phase = Phase::roundIntro;
            phaseTime = 0;
            shotHistoryBoundary = elapsedTime;
            lastResolutionTime = elapsedTime;
        }
        return;
    }
}

// Adds at most one character per call and is tried in each playing sub-step while a life is left.
void WesternEngine::spawnIfPossible()
{
    const std::int64_t s = spawnedInRound;
    const std::int64_t r = round;
    const double t = double(r) - 1.0;
    const double now = elapsedTime;
    if (s >= charactersPerRound || now < nextSpawnTime)
        return;

    std::array<bool, 6> occupied {};
    int occupiedCount = 0;
    for (const Encounter& e : encounters) {
        // A window counts once even if a restored list has two characters in it, so the total is
        // one of windows, not of characters.
        if (!validWindow(e.windowIndex) || !isListed(e, now) || occupied[std::size_t(e.windowIndex)])
            continue;
        occupied[std::size_t(e.windowIndex)] = true;
        ++occupiedCount;
    }
    const int limit = r < 3 ? 2 : 3;
    // A full street leaves nextSpawnTime and the random state alone, so the overdue character
    // appears in the first sub-step with room. In round 1 an unshot character holds its window for
    // 0.2 + 2.6 + 0.35 = 3.15 s, longer than two spawn gaps, so the third has to wait.
    if (occupiedCount >= limit)
        return;
    std::array<int, 6> free {};
    int freeCount = 0;
    for (int i = 0; i < 6; ++i)
        if (!occupied[std::size_t(i)])
            free[std::size_t(freeCount++)] = i;
    if (freeCount == 0)
        return;

    // Each spawn draws twice, first for the window and then for the gap. Changing the order or
    // adding a draw gives a different game for the same seed.
    const double u1 = GameRandom::next(randomState);
    const int window = free[std::size_t(GameRandom::choice(u1, freeCount))];

    Kind kind = Kind::bandit;
    // Spawns 3, 7 and 11, counted from 0, are civilians and the others bandits. In round 1 the
    // sums 1 + 0, 1 + 1 and 1 + 2 give woman, barkeep, woman; round 2 swaps the two.
    if (rules::positiveModulo(s, 4) == 3) {
        // Parity in unsigned arithmetic, so an extreme restored round cannot overflow.
        const bool odd = ((std::uint64_t(r) + std::uint64_t(s / 4)) & 1U) != 0;
        kind = odd ? Kind::woman : Kind::barkeep;
    }

    Encounter e;
    e.id = nextTargetID;
    e.windowIndex = window;
    e.kind = kind;
    e.spawnedAt = now;
    e.activeAt = now + riseTime;
    // The standing time shrinks by 0.12 s a round: 2.6 s in round 1, 2.12 s in round 5, and the
    // floor of 1.05 s from round 14 on. Raising the longest value also means raising
    // longestStanding, or isValidCheckpoint() would refuse fresh games.
    e.deadline = (now + riseTime) + std::max(2.6 - 0.12 * t, 1.05);
    encounters.push_back(e);

    nextTargetID = increment(nextTargetID);
    spawnedInRound = increment(spawnedInRound);

    const double u2 = GameRandom::next(randomState);
    // The base gap falls from 1.12 s in round 1 to its floor of 0.48 s from round 16 on, plus a
    // random part of up to 0.2 s. longestSpawnGap must cover the largest sum.
    nextSpawnTime = (now + std::max(1.12 - 0.045 * t, 0.48)) + 0.2 * u2;
}

void WesternEngine::resolveExpiredCharacters()
{
    for (Encounter& e : encounters) {
        // A deadline equal to the clock has expired, matching fire(), where a shot has to be timed
        // strictly before it.
        if (e.outcome || e.deadline > elapsedTime)
            continue;
        // The deadline itself is stored, not the slightly later clock. fire() compares this value
        // exactly with fatalDamageTime to recognise the bandit that took the last life.
        e.resolvedAt = e.deadline;
        resolvedInRound = increment(resolvedInRound);
        lastResolutionTime = elapsedTime;
        if (e.kind == Kind::bandit) {
            e.outcome = Outcome::banditFired;
            // Remembers whether this bandit really cost a life, as only then may a late hit give
            // one back. If two bandits expire in one step with one life left, the first takes it
            // and the second is marked false.
            e.appliedDamage = lives >= 1;
            combo = 0;
            if (lives >= 1) {
                lives -= 1;
                if (lives == 0)
                    fatalDamageTime = e.deadline;
            }
        } else {
            // Letting a civilian go costs nothing and leaves the combo standing.
            e.outcome = Outcome::civilianSafe;
        }
    }
}

// Judges the shot at the moment it was taken, `rewind` seconds ago, against the deadlines of that
// moment, but books its effects at the present time. Ignored shots change nothing, not even the
// ammunition.
WesternEngine::ShotResult WesternEngine::fire(AimPoint at, double rewind)
{
    const double now = elapsedTime;
    const bool pointInside
        = std::isfinite(at.x) && std::isfinite(at.y) && at.x >= 0 && at.x <= 1 && at.y >= 0 && at.y <= 1;
    const bool rewindValid = std::isfinite(rewind) && rewind >= 0 && rewind <= longestRewind;
    if (phase != Phase::playing || !pointInside || !rewindValid)
        return ShotResult::ignored();

    // With the clock at 10.0 s and a rewind of 0.1 s the shot is judged at 9.9 s, so a bandit
    // whose deadline was 9.95 s can still be hit although it has already fired.
    const double shotTime = now - rewind;
    if (shotTime < shotHistoryBoundary - timeSlack)
        return ShotResult::ignored();

    Encounter* candidate = nullptr;
    for (Encounter& e : encounters) {
        // Tested by times alone, not by outcome, so characters that expired after the shot was
        // taken remain possible targets.
        if (!(e.activeAt - timeSlack <= shotTime && shotTime < e.deadline))
            continue;
        if (!validWindow(e.windowIndex) || !windows()[std::size_t(e.windowIndex)].contains(at.x, at.y))
            continue;
        // Characters already shot are passed over, so the window's next character can be found.
        if (e.outcome == Outcome::banditHit || e.outcome == Outcome::civilianHit)
            continue;
        candidate = &e;
        break;
    }

    if (lives == 0) {
        // Only a shot at the very bandit whose fire took the last life, timed before its deadline.
        if (!candidate || candidate->outcome != Outcome::banditFired || candidate->resolvedAt != fatalDamageTime)
            return ShotResult::ignored();
    }

    // Comes after the tests that ignore a shot and before any counting: an empty trigger pull is
    // reported but neither counts as a shot nor breaks the combo.
    if (remainingAmmo < 1)
        return ShotResult::empty();
    remainingAmmo -= 1;
    shots = increment(shots);

    if (!candidate) {
        combo = 0;
        return ShotResult::miss();
    }

    const std::int64_t livesBefore = lives;
    // A character that had already expired was counted then; counting it again would push
    // resolvedInRound past spawnedInRound and could end the round early.
    if (!candidate->outcome)
        resolvedInRound = increment(resolvedInRound);
    // Uses the present, not the shot's time, so the hit is shown for its full exit time. For a
    // bandit that had fired, this replaces the deadline stored earlier.
    candidate->resolvedAt = now;
    lastResolutionTime = now;

    if (candidate->kind == Kind::bandit) {
        // The late hit takes back the damage: with one life left the bandit's fire made it 0, and
        // this makes it 1 again. Clearing fatalDamageTime keeps a stale time out of the next fatal
        // check and the saved game. The combo lost to the fire does not come back, so this hit
        // starts at 1.
        if (candidate->outcome == Outcome::banditFired && candidate->appliedDamage) {
            lives = std::min(livesBefore + 1, maxLives);
            fatalDamageTime.reset();
            candidate->appliedDamage = false;
        }
        candidate->outcome = Outcome::banditHit;
        hits = increment(hits);
        combo = increment(combo);
        // Successive hits bring 100, 200, 300, 400 and 500 points; from the fifth on each brings
        // 500.
        const std::int64_t points = std::min(combo, std::int64_t(5)) * 100;
        score = rules::addSaturating(score, points);
        return ShotResult::hit(points);
    }

    // Also replaces civilianSafe if the shot was timed before the civilian's deadline but arrived
    // after it.
    candidate->outcome = Outcome::civilianHit;
    civiliansHit = increment(civiliansHit);
    combo = 0;
    if (livesBefore >= 1) {
        lives = livesBefore - 1;
        if (lives == 0) {
            fatalDamageTime = now;
            // Ends at once, without the grace that follows a bandit's fire, because no later shot
            // could undo hitting a civilian.
            phase = Phase::gameOver;
            phaseTime = 0;
        }
    }
    return ShotResult::civilian();
}

bool WesternEngine::reload()
{
    // Possible during the intro and between rounds too, but not with a full cylinder or during the
    // grace after the last life. A refused reload leaves the shot boundary where it was, so
    // pending shots still count.
    if (phase == Phase::ready || phase == Phase::gameOver || lives < 1 || remainingAmmo > capacity - 1)
        return false;
    remainingAmmo = capacity;
    // Shots taken before the reload no longer count.
    shotHistoryBoundary = elapsedTime;
    return true;
}

std::vector<WesternEngine::Target> WesternEngine::targets() const
{
    const double now = elapsedTime;
    std::vector<Target> list;
    list.reserve(encounters.size());
    for (const Encounter& e : encounters) {
        if (!isListed(e, now))
            continue;
        Target target;
        target.id = e.id;
        target.windowIndex = e.windowIndex;
        target.kind = e.kind;
        // The divisor for progress below. spawnIfPossible() makes it at least 1.05 s, and
        // isValidCheckpoint() demands that activeAt come before the deadline.
        const double standing = e.deadline - e.activeAt;
        if (!e.resolvedAt) {
            // Stays 0 during the rise, where the difference is negative, and reaches 0.5 after 1.3
            // s of a 2.6 s stand.
            target.progress = rules::clamp((now - e.activeAt) / standing, 0, 1);
            if (now < e.activeAt) {
                target.state = TargetState::emerging;
                target.animationProgress = rules::clamp((now - e.spawnedAt) / riseTime, 0, 1);
            } else {
                target.state = TargetState::active;
                target.animationProgress = 1;
            }
        } else {
            const double resolvedAt = *e.resolvedAt;
            target.animationProgress = rules::clamp((now - resolvedAt) / exitShownTime, 0, 1);
            // Progress stops where the character was resolved: shot 0.65 s into a 2.6 s stand, it
            // stays at 0.25. A bandit hit after its deadline is held at 1 by the clamp.
            const double frozen = rules::clamp((resolvedAt - e.activeAt) / standing, 0, 1);
            switch (*e.outcome) {
            case Outcome::banditHit:
            case Outcome::civilianHit:
                target.state = TargetState::hit;
                target.progress = frozen;
                break;
            case Outcome::banditFired:
                target.state = TargetState::fired;
                target.progress = 1;
                break;
            case Outcome::civilianSafe:
                target.state = TargetState::leaving;
                target.progress = frozen;
                break;
            }
        }
        list.push_back(target);
    }
    return list;
}

// fromJson() checks only that fields are present and readable; this checks that the game can be
// played on to an end. Many comparisons are written as !(a <= b), so that NaN fails them as well.
bool WesternEngine::isValidCheckpoint() const
{
    if (phase == Phase::ready || phase == Phase::gameOver)
        return false;
    if (score < 0 || round < 1)
        return false;
    if (remainingAmmo < 0 || remainingAmmo > capacity || lives < 0 || lives > maxLives)
        return false;
    if (combo < 0 || hits < 0 || shots < 0 || civiliansHit < 0)
        return false;
    // With no life left and no fatal shot to end the game, nothing could ever spawn or be shot
    // again: the game would never finish, and the console never lets the player draw again.
    if (lives == 0 && !(fatalDamageTime && std::isfinite(*fatalDamageTime)))
        return false;
    // The game ends by waiting on its own clock; a clock that a sub-step no longer moves would wait for good.
    if (!(elapsedTime <= longestClock))
        return false;
    // Every wait is measured from a time that has passed or a spawn that is due soon; one far in the future
    // would never come.
    if (lives == 0 && !(*fatalDamageTime <= elapsedTime))
        return false;
    if (!(lastResolutionTime <= elapsedTime) || !(nextSpawnTime <= elapsedTime + longestSpawnGap))
        return false;
    // The difference of these two counts is the number of characters still standing, which the end
    // of this function compares with the list.
    if (spawnedInRound < 0 || spawnedInRound > charactersPerRound || resolvedInRound < 0
        || resolvedInRound > spawnedInRound)
        return false;
    if (!std::isfinite(elapsedTime) || elapsedTime < 0 || !std::isfinite(phaseTime) || phaseTime < 0)
        return false;
    if (!rules::allFinite({ nextSpawnTime, shotHistoryBoundary, lastResolutionTime }))
        return false;
    // A round never lists more characters than it spawns; a longer list is damaged data and
    // would only slow every sub-step down.
    if (encounters.size() > std::size_t(charactersPerRound))
        return false;
    std::int64_t unresolved = 0;
    for (const Encounter& e : encounters) {
        if (!validWindow(e.windowIndex))
            return false;
        // An equal or reversed pair would make targets() divide by zero or by a negative standing
        // time.
        if (!rules::allFinite({ e.spawnedAt, e.activeAt, e.deadline }) || !(e.activeAt < e.deadline))
            return false;
        if (e.resolvedAt && !std::isfinite(*e.resolvedAt))
            return false;
        // Spawned in the past and due within one standing time: a later deadline would hold its window
        // and the round open for good.
        if (!(e.spawnedAt >= 0 && e.spawnedAt <= elapsedTime && e.spawnedAt <= e.activeAt
                && e.deadline <= e.spawnedAt + longestStanding))
            return false;
        // A character is resolved with its time and its outcome together; one without the other is never
        // resolved again nor dropped, and a resolution still to come would keep it listed.
        if (e.resolvedAt.has_value() != e.outcome.has_value() || (e.resolvedAt && !(*e.resolvedAt <= elapsedTime)))
            return false;
        // With 7 spawned and 5 resolved, exactly 2 entries must be without a resolution time.
        // Resolved entries may be absent, since advance() prunes them.
        if (!e.resolvedAt)
            ++unresolved;
    }
    // Every character spawned and not yet resolved is listed; a missing one would never be resolved, and the
    // round would never count its twelve.
    if (unresolved != spawnedInRound - resolvedInRound)
        return false;
    return true;
}

nlohmann::json WesternEngine::Target::toJson() const
{
    return nlohmann::json { { "id", id }, { "windowIndex", windowIndex }, { "kind", name(kind) },
        { "state", name(state) }, { "progress", progress }, { "animationProgress", animationProgress } };
}

// Checks types and names but not ranges, so windowIndex may lie outside the six windows.
std::optional<WesternEngine::Target> WesternEngine::Target::fromJson(const nlohmann::json& value)
{
    try {
        Target t;
        t.id = strictjson::readInt64(value, "id");
        t.windowIndex = strictjson::readInt64(value, "windowIndex");
        t.kind = readEnum<Kind>(value, "kind", &parseKind);
        t.state = readEnum<TargetState>(value, "state", &parseTargetState);
        t.progress = strictjson::readDouble(value, "progress");
        t.animationProgress = strictjson::readDouble(value, "animationProgress");
        return t;
    } catch (const strictjson::ReadError&) {
        return std::nullopt;
    }
}

nlohmann::json WesternEngine::toJson() const
{
    nlohmann::json list = nlohmann::json::array();
    for (const Encounter& e : encounters) {
        nlohmann::json item { { "id", e.id }, { "windowIndex", e.windowIndex }, { "kind", name(e.kind) },
            { "spawnedAt", e.spawnedAt }, { "activeAt", e.activeAt }, { "deadline", e.deadline },
            { "appliedDamage", e.appliedDamage } };
        // Empty optionals are left out instead of being written as null; fromJson() reads them
        // back through the optional readers.
        if (e.resolvedAt)
            item["resolvedAt"] = *e.resolvedAt;
        if (e.outcome)
            item["outcome"] = name(*e.outcome);
        list.push_back(std::move(item));
    }
    // Both the seed and the current random state are saved: the state continues the sequence where
    // it stopped, and the seed serves a later start().
    nlohmann::json object { { "phase", name(phase) }, { "round", round }, { "score", score }, { "lives", lives },
        { "remainingAmmo", remainingAmmo }, { "combo", combo }, { "hits", hits }, { "shots", shots },
        { "civiliansHit", civiliansHit }, { "elapsedTime", elapsedTime }, { "initialSeed", initialSeed },
        { "randomState", randomState }, { "encounters", std::move(list) }, { "nextTargetID", nextTargetID },
        { "spawnedInRound", spawnedInRound }, { "resolvedInRound", resolvedInRound },
        { "nextSpawnTime", nextSpawnTime }, { "phaseTime", phaseTime }, { "shotHistoryBoundary", shotHistoryBoundary },
        { "lastResolutionTime", lastResolutionTime } };
    if (fatalDamageTime)
        object["fatalDamageTime"] = *fatalDamageTime;
    return object;
}

std::optional<WesternEngine> WesternEngine::fromJson(const nlohmann::json& value)
{
    using namespace strictjson;
    try {
        // Filled as a local object, so a field that fails halfway discards all of it and the
        // caller gets no half-read game.
        WesternEngine engine;
        engine.phase = readEnum<Phase>(value, "phase", &parsePhase);
        engine.round = readInt64(value, "round");
        engine.score = readInt64(value, "score");
        engine.lives = readInt64(value, "lives");
        engine.remainingAmmo = readInt64(value, "remainingAmmo");
        engine.combo = readInt64(value, "combo");
        engine.hits = readInt64(value, "hits");
        engine.shots = readInt64(value, "shots");
        engine.civiliansHit = readInt64(value, "civiliansHit");
        engine.elapsedTime = readDouble(value, "elapsedTime");
        engine.initialSeed = readUInt64(value, "initialSeed");
        engine.randomState = readUInt64(value, "randomState");
        const nlohmann::json& list = member(value, "encounters");
        if (!list.is_array())
            throw ReadError { "encounters is not an array" };
        engine.encounters.reserve(list.size());
        for (const nlohmann::json& item : list) {
            Encounter e;
            e.id = readInt64(item, "id");
            e.windowIndex = readInt64(item, "windowIndex");
            e.kind = readEnum<Kind>(item, "kind", &parseKind);
            e.spawnedAt = readDouble(item, "spawnedAt");
            e.activeAt = readDouble(item, "activeAt");
            e.deadline = readDouble(item, "deadline");
            e.resolvedAt = readOptionalDouble(item, "resolvedAt");
            // A missing outcome means the character is unresolved, but an unknown name rejects the
            // whole game, because dropping it would make a resolved character look unfinished.
            if (const auto text = readOptionalString(item, "outcome")) {
                e.outcome = parseOutcome(*text);
                if (!e.outcome)
                    throw ReadError { "unknown outcome" };
            }
            e.appliedDamage = readBool(item, "appliedDamage");
            engine.encounters.push_back(e);
        }
        engine.nextTargetID = readInt64(value, "nextTargetID");
        engine.spawnedInRound = readInt64(value, "spawnedInRound");
        engine.resolvedInRound = readInt64(value, "resolvedInRound");
        engine.nextSpawnTime = readDouble(value, "nextSpawnTime");
        engine.phaseTime = readDouble(value, "phaseTime");
        engine.shotHistoryBoundary = readDouble(value, "shotHistoryBoundary");
        engine.lastResolutionTime = readDouble(value, "lastResolutionTime");
        engine.fatalDamageTime = readOptionalDouble(value, "fatalDamageTime");
        return engine;
    } catch (const ReadError&) {
        return std::nullopt;
    }
}

std::optional<std::vector<std::uint8_t>> WesternEngine::encoded() const
{
    return strictjson::encode(toJson());
}

// Empty if the bytes do not parse or a field does not read. A result is readable but not yet known
// to be playable; isValidCheckpoint() answers that separately.
std::optional<WesternEngine> WesternEngine::decoded(const std::vector<std::uint8_t>& bytes)
{
    const auto value = strictjson::parse(bytes);
    if (!value)
        return std::nullopt;
    return fromJson(*value);
}
