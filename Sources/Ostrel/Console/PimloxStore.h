// The console's one document object: progress, the drawn game, the last result and the wall offset.
#pragma once

#include "Console/PimloxStoreDocument.h"
#include "Console/PimloxStoreRecords.h"

#include <QObject>
#include <QPointF>
#include <QRandomGenerator>

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

class UserDefaults;

class PimloxStore : public QObject
{
    Q_OBJECT

public:
    // Key of the console document in user defaults.
    static constexpr const char* documentKey = "pimlox.console.v1";
    // A stored document that could not be used is kept before it is replaced, so it can be
    // recovered by hand: in a file of this name beside the settings file, written once, so that
    // no later write of the settings carries it. Earlier versions kept it in the settings under
    // this key; such a copy is moved out at start-up.
    static constexpr const char* rejectedKey = "pimlox.console.v1.rejected";
    // The kept copy is the first bytes of the rejected document, at most this many: far more than a
    // document of real play, and a bound on what a damaged file can cost.
    static constexpr std::size_t rejectedCopyLimit = 1024 * 1024;
    // Where the copy stays when its own file cannot be written: in the settings, shorter still.
    static constexpr std::size_t rejectedFallbackLimit = 64 * 1024;
    static constexpr const char* duckHuntLegacyKey = "duckHuntBestScore";
    static constexpr const char* westernLegacyKey = "westernBestScore";

    // Makes new draw identifiers; tests may replace it to get known identifiers.
    using UuidSource = std::function<PimloxUuid()>;

    PimloxStore(UserDefaults& defaults, std::vector<PimloxGame> catalog, QObject* parent = nullptr);

    // The cleaned catalog: no empty ids, the first of repeated ids wins.
    const std::vector<PimloxGame>& catalog() const { return m_catalog; }
    const std::map<std::string, PimloxProgress>& progressData() const { return m_state.progress; }
    const std::optional<PimloxPending>& pending() const { return m_state.pending; }
    const std::optional<PimloxResult>& result() const { return m_state.result; }
    QPointF mosaicOffset() const { return { m_state.mosaicX, m_state.mosaicY }; }

    [[nodiscard]] std::optional<PimloxGame> game(const std::string& id) const;
    [[nodiscard]] PimloxProgress progress(const std::string& id) const;
    [[nodiscard]] int unlockedCount() const;

    // Draws a catalog entry uniformly at random (every entry alike, the previous one included) and
    // makes it the pending game. Needs no pending game, no result and a non-empty catalog.
    template <std::uniform_random_bit_generator Generator> std::optional<PimloxGame> beginRandom(Generator& generator)
    {
        return beginRandomIndex([&](std::size_t count) { return drawIndex(generator, count); });
    }
    std::optional<PimloxGame> beginRandom() { return beginRandom(*QRandomGenerator::global()); }

    // Makes an unlocked catalog game the pending game. Needs no pending game and no result.
    bool beginDirect(const std::string& gameID);

    // Replaces a drawn, unstarted, unlocked pending game by a new draw (always a new identifier).
    template <std::uniform_random_bit_generator Generator> std::optional<PimloxGame> skipPending(Generator& generator)
    {
        return skipPendingIndex([&](std::size_t count) { return drawIndex(generator, count); });
    }
    std::optional<PimloxGame> skipPending() { return skipPending(*QRandomGenerator::global()); }

    void markStarted();
    void saveCheckpoint(const std::vector<std::uint8_t>& checkpoint);
    void finish(std::int64_t score);
    // The run hosts' forms: honoured only while the drawn game is still the run's own draw, so a
    // run left behind by a newer draw can neither overwrite its checkpoint nor finish it.
    void saveCheckpoint(const PimloxUuid& runID, const std::vector<std::uint8_t>& checkpoint);
    void finish(const PimloxUuid& runID, std::int64_t score);
    void dismissResult();
    void saveMosaicOffset(QPointF offset);

    void setUuidSource(UuidSource source);

    // The last write of the settings did not reach the disk (a read-only or full disk): play goes
    // on, but progress is not kept.
    [[nodiscard]] bool savesFailing() const { return m_savesFailing; }

signals:
    // After every change of the document, once it is handed to user defaults (which write it on
    // their own thread).
    void changed();
    // A write of the settings failed after the previous one succeeded (or was the first).
    void saveFailed();
    // A write succeeded again after failing: everything is kept once more.
    void saveRecovered();

private:
    using IndexDraw = std::function<std::size_t(std::size_t count)>;

    template <class Generator> static std::size_t drawIndex(Generator& generator, std::size_t count)
    {
        std::uniform_int_distribution<std::size_t> distribution(0, count - 1);
        return distribution(generator);
    }

    std::optional<PimloxGame> beginRandomIndex(const IndexDraw& draw);
    std::optional<PimloxGame> skipPendingIndex(const IndexDraw& draw);
    PimloxGame drawPending(const IndexDraw& draw);
    void migrateLegacyRecords();
    void keepRejected(const std::vector<std::uint8_t>& bytes);
    void moveOldRejectedCopy();
    void persist();
    void commit();
    void defaultsWritten(bool ok);

    UserDefaults& m_defaults;
    std::vector<PimloxGame> m_catalog;
    PimloxStoreDocument m_state;
    UuidSource m_uuidSource;
    bool m_savesFailing;
};
