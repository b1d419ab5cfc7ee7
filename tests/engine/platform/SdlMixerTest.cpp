// The software mixer behind the SDL sound device, driven directly: levels and pan, pitch by resampling,
// loops and ends, and how voices carry on, jump or stop between the frames' hand-overs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/SdlAudioDevice.h"
#include "engine/core/Log.h"

namespace engine::test {
namespace {

AudioClip constant_clip(float value, size_t length) {
    AudioClip c;
    c.name = "constant";
    c.samples.assign(length, value);
    return c;
}

// samples[i] = i * step: linear, so interpolated reads are exact and a read tells where the voice is.
AudioClip ramp_clip(size_t length, float step = 0.001f) {
    AudioClip c;
    c.name = "ramp";
    for (size_t i = 0; i < length; ++i)
        c.samples.push_back(static_cast<float>(i) * step);
    return c;
}

Voice voice_of(const AudioClip& clip, uint32_t source = 1) {
    Voice v;
    v.clip = &clip;
    v.source = HandleId{source, 1};
    return v;
}

struct Buffer {
    std::vector<float> samples;
    float left(size_t frame) const { return samples[2 * frame]; }
    float right(size_t frame) const { return samples[2 * frame + 1]; }
};

Buffer mix(Mixer& m, size_t frames) {
    Buffer b;
    b.samples.assign(2 * frames, 99.0f);  // the mixer must overwrite, not add to what was there
    m.mix(b.samples.data(), frames);
    return b;
}

TEST(SdlMixer, VolumeGainAndPanSetEachSide) {
    const AudioClip clip = constant_clip(0.5f, 1000);
    const struct {
        float volume, gain, pan;
        float left, right;
    } cases[] = {
        {1, 1, 0, 0.5f, 0.5f}, {0.5f, 1, 0, 0.25f, 0.25f}, {1, 0.5f, 0, 0.25f, 0.25f},
        {1, 1, 1, 0, 0.5f},    {1, 1, -0.5f, 0.5f, 0.25f}, {0, 1, 0, 0, 0},
        {1, 1, 3, 0, 0.5f},  // pan beyond the side is the side
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " gain " << c.gain << " pan " << c.pan);
        Mixer m(AudioClip::k_sample_rate);
        Voice v = voice_of(clip);
        v.volume = c.volume;
        v.gain = c.gain;
        v.pan = c.pan;
        m.submit({&v, 1});
        const Buffer b = mix(m, 64);
        for (size_t i = 0; i < 64; ++i) {
            ASSERT_FLOAT_EQ(b.left(i), c.left) << "frame " << i;
            ASSERT_FLOAT_EQ(b.right(i), c.right) << "frame " << i;
        }
    }
}

TEST(SdlMixer, PitchAndDeviceRateResampleTheClip) {
    const AudioClip clip = ramp_clip(2000);
    const struct {
        float pitch;
        int device_rate;
        double clip_samples_per_frame;
    } cases[] = {
        {1, AudioClip::k_sample_rate, 1},
        {2, AudioClip::k_sample_rate, 2},
        {0.5f, AudioClip::k_sample_rate, 0.5},
        {1, AudioClip::k_sample_rate / 2, 2},  // a slower card takes more of the clip per frame
        {1.5f, AudioClip::k_sample_rate * 2, 0.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " at " << c.device_rate << " Hz");
        Mixer m(c.device_rate);
        Voice v = voice_of(clip);
        v.pitch = c.pitch;
        m.submit({&v, 1});
        const Buffer b = mix(m, 400);
        for (size_t i : {0u, 1u, 7u, 150u, 399u})
            EXPECT_NEAR(b.left(i), 0.001 * c.clip_samples_per_frame * static_cast<double>(i), 1e-5)
                << "frame " << i;
    }
}

TEST(SdlMixer, LoopsWrapAndOthersEndAtTheirLastSample) {
    const AudioClip clip = ramp_clip(100, 0.01f);
    for (const bool loop : {true, false}) {
        SCOPED_TRACE(loop ? "looping" : "once");
        Mixer m(AudioClip::k_sample_rate);
        Voice v = voice_of(clip);
        v.loop = loop;
        m.submit({&v, 1});
        const Buffer b = mix(m, 250);
        EXPECT_FLOAT_EQ(b.left(99), 0.99f);
        EXPECT_FLOAT_EQ(b.left(150), loop ? 0.5f : 0.0f);
        EXPECT_FLOAT_EQ(b.left(249), loop ? 0.49f : 0.0f);
        EXPECT_EQ(m.sounding(), loop ? 1u : 0u);
    }
}

TEST(SdlMixer, AVoiceStartsWhereTheFrameSaysItIs) {
    const AudioClip clip = ramp_clip(AudioClip::k_sample_rate, 1.0f / AudioClip::k_sample_rate);
    Mixer m(AudioClip::k_sample_rate);
    Voice v = voice_of(clip);
    v.position = 0.5f;
    m.submit({&v, 1});
    EXPECT_NEAR(mix(m, 1).left(0), 0.5, 1e-4);
}

// Between hand-overs the mixer plays on by itself; the next frame's list says what goes on.
TEST(SdlMixer, HandOversContinueJumpOrStopVoices) {
    const AudioClip clip = ramp_clip(AudioClip::k_sample_rate, 1.0f / AudioClip::k_sample_rate);
    Mixer m(AudioClip::k_sample_rate);
    Voice v = voice_of(clip);
    m.submit({&v, 1});
    mix(m, 441);  // 0.01 s played

    // The game's clock runs a little behind the card's: a small difference is not a jump.
    v.position = 0.008f;
    m.submit({&v, 1});
    EXPECT_NEAR(mix(m, 1).left(0), 0.01, 1e-5) << "carries on from where it was";

    // A position far from the mixer's is a restart or a seek.
    v.position = 0.5f;
    m.submit({&v, 1});
    EXPECT_NEAR(mix(m, 1).left(0), 0.5, 1e-5);

    // Another source playing the same clip is a voice of its own.
    Voice other = voice_of(clip, 2);
    const Voice both[] = {v, other};
    m.submit(both);
    const Buffer b = mix(m, 1);
    EXPECT_NEAR(b.left(0), 0.5 + 1.0 / AudioClip::k_sample_rate, 2e-6)
        << "the first plays on, the second starts at 0";

    m.submit({});
    EXPECT_FLOAT_EQ(mix(m, 8).left(7), 0.0f) << "a voice the frame no longer lists stops";
    EXPECT_EQ(m.sounding(), 0u);
}

TEST(SdlMixer, LevelChangesGlideOverOneBuffer) {
    const AudioClip clip = constant_clip(1.0f, 10000);
    Mixer m(AudioClip::k_sample_rate);
    Voice v = voice_of(clip);
    m.submit({&v, 1});
    mix(m, 32);
    v.volume = 0;
    v.position = 32.0f / AudioClip::k_sample_rate;
    m.submit({&v, 1});
    const Buffer b = mix(m, 100);
    EXPECT_GT(b.left(0), 0.9f) << "no step down to silence";
    for (size_t i = 1; i < 100; ++i)
        ASSERT_LE(b.left(i), b.left(i - 1));
    EXPECT_FLOAT_EQ(b.left(99), 0.0f);
    EXPECT_FLOAT_EQ(mix(m, 4).left(0), 0.0f);
}

TEST(SdlMixer, LoudMixesClampAndTooManyVoicesAreCapped) {
    const AudioClip loud = constant_clip(0.8f, 1000);
    Mixer m(AudioClip::k_sample_rate);
    const Voice two[] = {voice_of(loud, 1), voice_of(loud, 2)};
    m.submit(two);
    EXPECT_FLOAT_EQ(mix(m, 4).left(3), 1.0f);

    const AudioClip quiet = constant_clip(0.001f, 1000);
    std::vector<Voice> many;
    for (uint32_t i = 0; i < Mixer::k_max_voices + 50; ++i)
        many.push_back(voice_of(quiet, i + 1));
    log::clear_history();
    const bool was_quiet = log::set_quiet(true);
    m.submit(many);
    log::set_quiet(was_quiet);
    EXPECT_NEAR(mix(m, 4).left(0), 0.001 * Mixer::k_max_voices, 1e-4);
    EXPECT_TRUE(log::contains("playing the first 128"));
}

TEST(SdlMixer, ClipsWithoutSamplesAndStoppedPitchMakeNoSound) {
    AudioClip empty;
    const AudioClip clip = constant_clip(0.5f, 100);
    Voice a = voice_of(empty, 1);
    Voice b = voice_of(clip, 2);
    b.pitch = 0;
    const Voice both[] = {a, b};
    Mixer m(AudioClip::k_sample_rate);
    m.submit(both);
    const Buffer out = mix(m, 16);
    for (float s : out.samples)
        ASSERT_EQ(s, 0.0f);
}

// The device itself: SDL's dummy driver stands in for a sound card; a driver that does not exist is a
// machine without sound, which plays on silently.
TEST(SdlAudioDevice, OpensOnACardAndFallsBackToSilentWithoutOne) {
    const char* had = std::getenv("SDL_AUDIODRIVER");
    const std::string before = had ? had : "";
    const bool was_quiet = log::set_quiet(true);
    log::clear_history();

    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        // Made before the device, so the clip outlives the card's thread, which mixes it until the device
        // closes.
        const AudioClip clip = constant_clip(0.1f, 4410);
        const Voice v = voice_of(clip);
        std::unique_ptr<AudioDevice> device = SdlAudioDevice::open_or_silent();
        ASSERT_STREQ(device->name(), "sdl");
        EXPECT_GT(static_cast<SdlAudioDevice&>(*device).mixer().sample_rate(), 0);
        device->submit({&v, 1});  // the card's thread mixes it from here on
    }
    setenv("SDL_AUDIODRIVER", "no-such-sound-driver", 1);
    std::unique_ptr<AudioDevice> silent = SdlAudioDevice::open_or_silent();
    EXPECT_STREQ(silent->name(), "silent");
    size_t lines = 0;
    for (const std::string& line : log::recent())
        lines += line.find("no sound device") != std::string::npos;
    EXPECT_EQ(lines, 1u);

    if (had)
        setenv("SDL_AUDIODRIVER", before.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    log::set_quiet(was_quiet);
}

}  // namespace
}  // namespace engine::test
