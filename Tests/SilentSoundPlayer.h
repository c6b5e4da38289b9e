// A sound player that plays nothing, for session tests that only follow which cues play: real
// players would crowd the test sound server from many programs at once.
#pragma once

#include "Platform/SoundPlayer.h"

class SilentPlayer final : public SoundPlayer
{
public:
    void setVolume(double) override { }
    bool play() override
    {
        m_playing = true;
        return true;
    }
    bool isPlaying() const override { return m_playing; }
    void stop() override { m_playing = false; }

private:
    bool m_playing = false;
};
