// The console's progression rules over its saved document, handed to user defaults on every change.
#include "Console/PimloxStore.h"

#include "Platform/UserDefaults.h"

#include <QUuid>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace {

PimloxUuid randomUuid()
{
    const QByteArray raw = QUuid::createUuid().toRfc4122();
    PimloxUuid uuid;
    // An RFC 4122 value has 16 bytes; the smaller of the two sizes is copied, so neither buffer is
    // overrun.
    std::copy_n(raw.begin(), std::min<qsizetype>(raw.size(), qsizetype(uuid.bytes.size())), uuid.bytes.begin());
    return uuid;
}

std::vector<PimloxGame> cleaned(std::vector<PimloxGame> catalog)
{
    std::vector<PimloxGame> kept;
    std::set<std::string> seen;
    for (PimloxGame& entry : catalog) {
        // Ids have to be unique because progress is kept by id. The first entry of an id wins and
        // the order stays: a, b, a becomes a, b. Entries without an id are dropped.
        if (entry.id.empty() || !seen.insert(entry.id).second)
            continue;
        kept.push_back(std::move(entry));
    }
    return kept;
}

} // namespace

PimloxStore::PimloxStore(UserDefaults& defaults, std::vector<PimloxGame> catalog, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_catalog(cleaned(std::move(catalog)))
    , m_uuidSource(randomUuid)
    , m_savesFailing(defaults.lastWriteFailed())
{
    // Has to run before keepRejected, which stores under the same key. Afterwards, a new side file
    // would block the older copy's move, or a new fallback copy would already have replaced it.
    moveOldRejectedCopy();
    if (m_defaults.hasValue(documentKey)) {
        // A value that is not data (text typed into the file, a type this program does not know) is
        // no document either, and is kept as it stands in the file.
        const auto stored = m_defaults.data(documentKey);
        auto document = stored ? PimloxStoreDocument::decode(*stored) : std::nullopt;
        // A document that decodes but carries another version is not converted; it is set aside
        // like an unreadable one.
        if (document && document->version == PimloxStoreDocument::currentVersion) {
            m_state = std::move(*document);
        } else {
            // The fresh document below replaces these bytes; keep them so nothing is lost for good.
            keepRejected(stored ? *stored : m_defaults.storedText(documentKey).value_or(std::vector<std::uint8_t> {}));
        }
    }
    m_state.version = PimloxStoreDocument::currentVersion;
    // The flag is saved with the document, so old records are taken over once and not again at
    // every start. This uses persist and not commit, as nobody can be connected to changed()
    // during construction.
    if (!m_state.legacyMigrated) {
        migrateLegacyRecords();
        m_state.legacyMigrated = true;
        persist();
    }
    // The writes reach the disk on the defaults' own thread; quitting waits for the last one.
    connect(&m_defaults, &UserDefaults::written, this, &PimloxStore::defaultsWritten);
}

void PimloxStore::defaultsWritten(bool ok)
{
    // Only a switch between working and failing is announced: failed, failed, written gives one
    // saveFailed and one saveRecovered.
    if (ok == !m_savesFailing)
        return;
    m_savesFailing = !ok;
    if (m_savesFailing)
        emit saveFailed();
    else
        emit saveRecovered();
}

std::optional<PimloxGame> PimloxStore::game(const std::string& id) const
{
    const auto found
        = std::find_if(m_catalog.begin(), m_catalog.end(), [&](const PimloxGame& g) { return g.id == id; });
    if (found == m_catalog.end())
        return std::nullopt;
    return *found;
}

PimloxProgress PimloxStore::progress(const std::string& id) const
{
    // Looked up with find, so asking about an unknown game gives an empty record without adding
    // one to the document.
    const auto found = m_state.progress.find(id);
    return found == m_state.progress.end() ? PimloxProgress {} : found->second;
}

int PimloxStore::unlockedCount() const
{
    // Counts along the catalog, so progress kept for a game that is no longer in it does not add
    // to the number.
    return int(std::count_if(m_catalog.begin(), m_catalog.end(), [&](const PimloxGame& g) {
        const auto found = m_state.progress.find(g.id);
        return found != m_state.progress.end() && found->second.isUnlocked;
    }));
}

// The catalog must not be empty, or size() - 1 would wrap around; both callers check that. With
// ten games an answer of 12 picks index 9. The pending run gets a fresh id, and saving is left to
// the caller.
PimloxGame PimloxStore::drawPending(const IndexDraw& draw)
{
    // A source that answers out of range must not reach past the catalog.
    const std::size_t index = std::min(draw(m_catalog.size()), m_catalog.size() - 1);
    const PimloxGame& drawn = m_catalog[index];
    m_state.pending = PimloxPending { m_uuidSource(), drawn.id, PimloxPending::Stage::selected, std::nullopt };
    return drawn;
}

std::optional<PimloxGame> PimloxStore::beginRandomIndex(const IndexDraw& draw)
{
    // One run at a time: a new draw waits until the pending run is finished and its result
    // dismissed.
    if (m_state.pending || m_state.result || m_catalog.empty())
        return std::nullopt;
    PimloxGame drawn = drawPending(draw);
    commit();
    return drawn;
}

bool PimloxStore::beginDirect(const std::string& gameID)
{
    if (m_state.pending || m_state.result)
        return false;
    const auto entry = game(gameID);
    // A game can be chosen directly only once it is unlocked; an unknown id is refused as well.
    if (!entry || !progress(entry->id).isUnlocked)
        return false;
    m_state.pending = PimloxPending { m_uuidSource(), entry->id, PimloxPending::Stage::selected, std::nullopt };
    commit();
    return true;
}

std::optional<PimloxGame> PimloxStore::skipPendingIndex(const IndexDraw& draw)
{
    // A draw can be skipped only before it starts and only if its game is already unlocked, so a
    // locked game has to be played. The new draw may hit the same game again, but under a new run
    // id.
    if (!m_state.pending || m_state.pending->stage != PimloxPending::Stage::selected || m_state.result
        || !progress(m_state.pending->gameID).isUnlocked || m_catalog.empty())
        return std::nullopt;
    PimloxGame drawn = drawPending(draw);
    commit();
    return drawn;
}

// Moves the run from selected to playing, the only stage in which checkpoints and a final score
// are accepted. A second call changes nothing.
void PimloxStore::markStarted()
{
    if (!m_state.pending || m_state.pending->stage != PimloxPending::Stage::selected || !game(m_state.pending->gameID))
        return;
    m_state.pending->stage = PimloxPending::Stage::playing;
    m_state.progress[m_state.pending->gameID].hasPlayed = true;
    commit();
}

void PimloxStore::saveCheckpoint(const std::vector<std::uint8_t>& checkpoint)
{
    if (!m_state.pending || m_state.pending->stage != PimloxPending::Stage::playing)
        return;
    m_state.pending->checkpoint = checkpoint;
    commit();
}

void PimloxStore::finish(std::int64_t score)
{
    if (!m_state.pending || m_state.pending->stage != PimloxPending::Stage::playing || m_state.result)
        return;
    const auto entry = game(m_state.pending->gameID);
    if (!entry)
        return;
    const PimloxProgress p = progress(entry->id);
    const std::int64_t s = std::max<std::int64_t>(score, 0);
    // With an unlock score of 1000 and a best of 800, a run of 1200 makes the best 1200 and
    // unlocks the game now. A later run of 300 leaves the best at 1200 and is not newly unlocked.
    // An unlocked game stays so even if its unlock score rises.
    const std::int64_t best = std::max(p.bestScore, s);
    const bool reached = best >= entry->unlockScore;
    const bool unlocked = reached || p.isUnlocked;
    const bool newlyUnlocked = !p.isUnlocked && reached;
    m_state.progress[entry->id] = PimloxProgress { true, best, s, unlocked };
    // The result takes over the run's id, so it has to be built before the pending run is cleared.
    m_state.result
        = PimloxResult { m_state.pending->id, entry->id, s, best, entry->unlockScore, newlyUnlocked, unlocked };
    m_state.pending.reset();
    commit();
}

void PimloxStore::saveCheckpoint(const PimloxUuid& runID, const std::vector<std::uint8_t>& checkpoint)
{
    // A call from a run that has been finished or replaced carries an id that no longer matches
    // and is dropped.
    if (m_state.pending && m_state.pending->id == runID)
        saveCheckpoint(checkpoint);
}

void PimloxStore::finish(const PimloxUuid& runID, std::int64_t score)
{
    if (m_state.pending && m_state.pending->id == runID)
        finish(score);
}

void PimloxStore::dismissResult()
{
    if (!m_state.result)
        return;
    m_state.result.reset();
    commit();
}

void PimloxStore::saveMosaicOffset(QPointF offset)
{
    const double x = offset.x();
    const double y = offset.y();
    // Values that are not finite are refused, and an unchanged offset causes no write and no
    // signal.
    if (!std::isfinite(x) || !std::isfinite(y) || (x == m_state.mosaicX && y == m_state.mosaicY))
        return;
    m_state.mosaicX = x;
    m_state.mosaicY = y;
    commit();
}

void PimloxStore::setUuidSource(UuidSource source)
{
    // An empty source brings back the random one, so m_uuidSource can be called without a check.
    m_uuidSource = source ? std::move(source) : UuidSource(randomUuid);
}

void PimloxStore::migrateLegacyRecords()
{
    static const std::pair<const char*, const char*> legacy[]
        = { { "ducks", duckHuntLegacyKey }, { "western", westernLegacyKey } };
    for (const PimloxGame& builtIn : PimloxGame::catalog()) {
        for (const auto& [id, key] : legacy) {
            if (builtIn.id != id || !m_defaults.hasValue(key))
                continue;
            // A stored key counts as having played, even with a score of 0. An old score of 5000
            // against an unlock score of 4000 gives a best of 5000 and an unlocked game; a higher
            // best already in the document is kept.
            const std::int64_t score = m_defaults.integer(key);
            const auto entry = game(builtIn.id);
            const std::int64_t unlock = entry ? entry->unlockScore : builtIn.unlockScore;
            const PimloxProgress p = progress(builtIn.id);
            const std::int64_t best = std::max({ score, p.bestScore, std::int64_t(0) });
            m_state.progress[builtIn.id] = PimloxProgress { true, best, p.lastScore, best >= unlock || p.isUnlocked };
        }
    }
}

void PimloxStore::keepRejected(const std::vector<std::uint8_t>& bytes)
{
    const auto firstBytes = [&](std::size_t limit) {
        return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min(bytes.size(), limit)));
    };
    // A file of its own is tried first. Only if that fails does a copy, cut to the fallback limit,
    // go into the settings.
    if (!m_defaults.writeSideFile(rejectedKey, firstBytes(rejectedCopyLimit)))
        m_defaults.setData(rejectedKey, firstBytes(rejectedFallbackLimit));
}

void PimloxStore::moveOldRejectedCopy()
{
    // A copy in the settings would be written again with every change; it gets a file of its own
    // unless one is there already.
    if (!m_defaults.hasValue(rejectedKey) || m_defaults.sideFileNameTaken(rejectedKey))
        return;
    const auto bytes = m_defaults.data(rejectedKey);
    const std::vector<std::uint8_t> copy
        = bytes ? *bytes : m_defaults.storedText(rejectedKey).value_or(std::vector<std::uint8_t> {});
    // The copy leaves the settings only after the file has been written; if that fails it stays
    // and is tried again at the next start.
    if (m_defaults.writeSideFile(rejectedKey,
            std::vector<std::uint8_t>(
                copy.begin(), copy.begin() + std::ptrdiff_t(std::min(copy.size(), rejectedCopyLimit)))))
        m_defaults.remove(rejectedKey);
}

void PimloxStore::persist()
{
    m_state.version = PimloxStoreDocument::currentVersion;
    const auto bytes = m_state.encode();
    // If encoding fails, the document stored earlier is left as it is.
    if (!bytes)
        return;
    m_defaults.setData(documentKey, *bytes);
}

void PimloxStore::commit()
{
    // Listeners are told last, when the state is complete and handed over, so they can read the
    // store or call it again from their slots.
    persist();
    emit changed();
}
