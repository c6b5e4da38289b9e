// A duck game session on the controller fixture's fake clock, with temporary user defaults and
// silent sound players.
#pragma once

#include "Controller/ControllerModelFixture.h"
#include "SilentSoundPlayer.h"
#include "DuckHunt/DuckGameSession.h"
#include "Platform/SoundPlayer.h"
#include "Platform/UserDefaults.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

// Plays nothing but reports success, so cues never reach a sound server.

class DuckSessionFixture : public ControllerFixture
{
protected:
    // Frames of 1/64 s keep every host time exact in binary.
    static constexpr double frameStep = 1.0 / 64.0;

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<DuckGameSession> session;
    std::vector<std::vector<std::uint8_t>> checkpoints;
    std::vector<std::int64_t> finishes;
    std::vector<ArcadeSound::Cue> cues;

    void SetUp() override
    {
        ControllerFixture::SetUp();
        SoundPlayer::setFactory([](const std::vector<std::uint8_t>&) { return std::make_unique<SilentPlayer>(); });
        defaults = std::make_unique<UserDefaults>(dir.filePath("defaults.ini"));
        make();
    }

    void TearDown() override
    {
        session.reset();
        ControllerFixture::TearDown();
        SoundPlayer::setFactory(nullptr);
    }

    DuckGameSession& makeSession()
    {
        session = std::make_unique<DuckGameSession>(*defaults);
        session->onCheckpoint = [this](const std::vector<std::uint8_t>& data) { checkpoints.push_back(data); };
        session->onFinish = [this](std::int64_t score) { finishes.push_back(score); };
        QObject::connect(
            session.get(), &DuckGameSession::cuePlayed, [this](ArcadeSound::Cue cue) { cues.push_back(cue); });
        return *session;
    }

    // A session attached to a controller in mouse mode, game started.
    DuckGameSession& startedInMouseMode()
    {
        model->setMouseMode(true);
        makeSession();
        session->attach(*model);
        session->start();
        return *session;
    }

    // Lets `seconds` pass on the host clock, then runs one frame.
    void frame(double seconds = frameStep)
    {
        until(now() + seconds);
        session->tick();
    }

    // Frames until the engine reaches `phase` (at most `limit` frames).
    bool framesUntil(DuckHuntEngine::Phase phase, int limit = 2000)
    {
        for (int i = 0; i < limit && session->engine().phase != phase; ++i)
            frame();
        return session->engine().phase == phase;
    }

    // A shot from the controller at playfield point (px, py), tapped at host time `tapTime`.
    void shootAt(double px, double py, double tapTime)
    {
        ASSERT_TRUE(model->onGameShot);
        auto handler = model->onGameShot;
        handler(AimPoint { px * 2 - 1, py * 2 - 1 }, tapTime);
    }

    // A checkpoint object around an engine, as the session writes it.
    static std::vector<std::uint8_t> checkpointOf(const DuckHuntEngine& engine, int version = 1, bool sound = false)
    {
        nlohmann::json json = { { "version", version }, { "engine", *engine.toJson() }, { "soundEnabled", sound } };
        const std::string text = json.dump();
        return { text.begin(), text.end() };
    }

    static std::vector<std::uint8_t> bytes(const std::string& text) { return { text.begin(), text.end() }; }
};
