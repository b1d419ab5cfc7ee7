// SoundSource, AudioListener and the AudioService through the frame loop: volume, pitch, loop, one-shots,
// enabling, pausing, unknown clips, spatial gain and what reaches the device.
#include <cmath>
#include <ostream>
#include <string>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioService.h"
#include "engine/audio/AudioTypes.h"
#include "engine/audio/SoundSource.h"
#include "tests/engine/core/CoreTestSupport.h"

namespace engine::test {
namespace {

// Plays short test sounds through SoundSource components in a stepped engine, then checks both the
// state the source reports and the voices that reach a silent device. A test builds a source in a
// batch, calls it, steps frames of 1/60 s with run and reads the device's voices. Source state is
// read straight after a call, but voices are read after at least one more frame. The fixture gives
// a test its own engine and service, and the log history starts empty, so counted log lines belong
// to that test.
constexpr float k_frame = 1.0f / 60;

class SoundSourceTest : public CoreTest {
  protected:
    SoundSourceTest() {
        // The types are registered here, before make_source adds a SoundSource or a test looks one
        // up by name.
        register_audio_types();
        engine.add_service(&service);
    }
    // The service is a member of this class and the engine of the base, so the service is
    // destroyed first. Taking it out here keeps the engine from holding a pointer to a dead
    // service.
    ~SoundSourceTest() override { engine.remove_service(&service); }

    // A source made the way the scene loader makes one: fields set before it wakes.
    SoundSource* make_source(const std::string& clip, const std::function<void(SoundSource&)>& configure = {},
                             Vec3 position = {}) {
        // The batch holds back waking until end_batch, so settings such as play_on_enable are in
        // place when the source first becomes enabled.
        engine.begin_batch();
        SceneObject* o = engine.create_object("Speaker");
        o->transform().set_position(position);
        auto* s = o->add_component<SoundSource>();
        s->clip = clip;
        // Calling an empty std::function throws, so the default argument has to be skipped.
        if (configure) configure(*s);
        engine.end_batch();
        return s;
    }
    void run(float seconds) {
        // Rounds instead of truncating: 0.5 s plus one frame may come out just under 31 in float,
        // and a plain cast would then lose a frame.
        const int n = static_cast<int>(std::lround(seconds * 60));
        for (int i = 0; i < n; ++i)
            engine.step_frame(k_frame);
    }
    // The cast is unchecked and holds only while the service, built from just a folder, uses a
    // SilentDevice.
    const SilentDevice& device() { return static_cast<const SilentDevice&>(service.device()); }
    // Counts matching lines, not matches, in the recent log. Lines are still recorded while the
    // log is quiet, which the CoreTest constructor sets.
    static size_t lines_with(const std::string& text) {
        size_t n = 0;
        for (const std::string& line : log::recent())
            n += line.find(text) != std::string::npos;
        return n;
    }

    AudioService service{std::string(MORVANE_TEST_DIR) + "/engine/audio/sounds"};
};

TEST_F(SoundSourceTest, VolumeIsClampedFromCodeAndFromSceneData) {
    SoundSource* s = make_source("tone");
    const FieldInfo* field = s->type().field("volume");
    ASSERT_NE(field, nullptr);
    // Pairs of value set and value expected: below the range, inside it, on its upper edge and
    // above it.
    const std::pair<float, float> cases[] = {{-0.5f, 0}, {0.3f, 0.3f}, {1, 1}, {2, 1}};
    for (auto [in, out] : cases) {
        s->set_volume(in);
        EXPECT_FLOAT_EQ(s->volume(), out) << in;
        // Moves the volume off the expected result, so the check after the field write can't pass
        // on what set_volume left behind.
        s->set_volume(0.5f);
        field->set(*s, FieldValue(std::in_place_type<float>, in));
        EXPECT_FLOAT_EQ(value_as<float>(field->get(*s)), out) << in;
    }
}

struct PlaybackCase {
    const char* label;
    float pitch;
    bool loop;
    float after;   // seconds of play
    bool playing;  // then
    // Expected position within the clip, not time elapsed; it is 0 once a clip that doesn't loop
    // has ended.
    float time;
};
// GoogleTest finds this by argument type and prints the label in failures in place of the struct's
// raw bytes.
void PrintTo(const PlaybackCase& c, std::ostream* os) {
    *os << c.label;
}

// Uses WithParamInterface because the fixture already derives from ::testing::Test; TestWithParam
// would bring in a second one.
class SoundPlaybackTest : public SoundSourceTest, public ::testing::WithParamInterface<PlaybackCase> {};

TEST_P(SoundPlaybackTest, MovesOnWithTimeAndPitchAndEndsOrLoops) {
    const PlaybackCase& c = GetParam();
    SoundSource* s = make_source("tone", [&](SoundSource& src) {
        src.pitch = c.pitch;
        src.loop = c.loop;
    });
    s->play();
    EXPECT_TRUE(s->is_playing());
    ASSERT_NE(s->current_clip(), nullptr);
    // The expected times in the table rest on this clip lasting one second.
    EXPECT_NEAR(s->current_clip()->length(), 1, 1e-4f);
    run(c.after);
    EXPECT_EQ(s->is_playing(), c.playing);
    EXPECT_NEAR(s->time(), c.time, 1e-3f);
}

// Position is seconds times pitch, wrapped at the 1 s length when looping: loop_fast gives 0.75 *
// 2 = 1.5, which wraps to 0.5. The cases that end run one frame past the end, so rounding can't
// leave the clip just short of it: double_pitch_ends steps 31 frames and reaches about 1.03.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoundPlaybackTest,
    ::testing::Values(PlaybackCase{"normal", 1, false, 0.5f, true, 0.5f},
                      PlaybackCase{"double_pitch", 2, false, 0.25f, true, 0.5f},
                      PlaybackCase{"double_pitch_ends", 2, false, 0.5f + k_frame, false, 0},
                      PlaybackCase{"half_pitch", 0.5f, false, 1.5f, true, 0.75f},
                      PlaybackCase{"once_ends", 1, false, 1 + k_frame, false, 0},
                      PlaybackCase{"loop_wraps", 1, true, 1.5f, true, 0.5f},
                      PlaybackCase{"loop_fast", 2, true, 0.75f, true, 0.5f}),
    [](const ::testing::TestParamInfo<PlaybackCase>& p) { return std::string(p.param.label); });

TEST_F(SoundSourceTest, OneShotsAreCountedMixOverTheClipAndEnd) {
    SoundSource* s = make_source("tone", [](SoundSource& src) { src.set_volume(0.8f); });
    s->play();
    s->play_one_shot("blip", 0.5f);
    EXPECT_EQ(s->one_shots_started(), 1);
    EXPECT_EQ(s->one_shots_playing(), 1);
    run(k_frame);
    ASSERT_EQ(device().voices().size(), 2u);
    // The clip's voice comes first and the one-shot's after it. The reference is read before the
    // next frame is stepped.
    const Voice& shot = device().voices()[1];
    EXPECT_TRUE(shot.one_shot);
    EXPECT_EQ(shot.clip->name, "blip");
    // A one-shot's volume is multiplied by the source's: 0.5 * 0.8 = 0.4.
    EXPECT_FLOAT_EQ(shot.volume, 0.4f);
    EXPECT_FLOAT_EQ(device().voices()[0].volume, 0.8f);

    run(0.25f);
    EXPECT_EQ(s->one_shots_playing(), 0);
    EXPECT_EQ(s->one_shots_started(), 1);
    EXPECT_TRUE(s->is_playing());  // the clip plays on
    // One more frame makes the device list come from a frame that began with no one-shot running.
    run(k_frame);
    EXPECT_EQ(device().voices().size(), 1u);

    // A clip made in code works too; past the slots, the oldest gives way.
    auto made = std::make_shared<const AudioClip>(AudioClip{"made", std::vector<float>(4410, 0.1f), false});
    for (int i = 0; i < SoundSource::k_max_one_shots + 2; ++i)
        s->play_one_shot(made);
    EXPECT_EQ(s->one_shots_playing(), SoundSource::k_max_one_shots);
    // The count of started shots includes the earlier blip and those pushed out of their slots: 1
    // + k_max_one_shots + 2.
    EXPECT_EQ(s->one_shots_started(), SoundSource::k_max_one_shots + 3);
    run(0.1f + k_frame);
    EXPECT_EQ(s->one_shots_playing(), 0);
}

TEST_F(SoundSourceTest, PlayOnEnableStartsWhenEnabledAndDisablingStopsEverything) {
    SoundSource* s = make_source("tone", [](SoundSource& src) {
        src.play_on_enable = true;
        src.loop = true;
    });
    // No frame has been stepped yet; waking at the end of the batch is enough to start the clip.
    EXPECT_TRUE(s->is_playing());
    s->play_one_shot("blip");
    run(0.5f);
    EXPECT_NEAR(s->time(), 0.5f, 1e-3f);

    s->set_enabled(false);
    EXPECT_FALSE(s->is_playing());
    EXPECT_EQ(s->one_shots_playing(), 0);
    // Disabling stops rather than pauses: the position goes back to 0, so enabling again starts
    // from the beginning.
    EXPECT_FLOAT_EQ(s->time(), 0);
    run(k_frame);
    EXPECT_TRUE(device().voices().empty());
    EXPECT_EQ(service.source_count(), 0u);
    s->play();  // a disabled source stays silent
    s->play_one_shot("blip");
    EXPECT_FALSE(s->is_playing());
    EXPECT_EQ(s->one_shots_playing(), 0);

    s->set_enabled(true);
    EXPECT_TRUE(s->is_playing());
    EXPECT_FLOAT_EQ(s->time(), 0);
    // Deactivating the object does the same as disabling the component.
    s->object().set_active(false);
    EXPECT_FALSE(s->is_playing());
    s->object().set_active(true);
    EXPECT_TRUE(s->is_playing());

    // The counterpart: without play_on_enable, an enabled source waits for play().
    SoundSource* quiet = make_source("tone");
    EXPECT_FALSE(quiet->is_playing());
}

TEST_F(SoundSourceTest, PauseHoldsTheClipAndPlayRestartsIt) {
    SoundSource* s = make_source("tone");
    s->play();
    run(0.25f);
    s->pause();
    EXPECT_FALSE(s->is_playing());
    EXPECT_TRUE(s->is_paused());
    // Half a second passes while paused, yet the position stays at 0.25; the next 0.25 s after
    // unpause bring it to 0.5, not 1.
    run(0.5f);
    EXPECT_NEAR(s->time(), 0.25f, 1e-3f);
    EXPECT_TRUE(device().voices().empty());
    s->unpause();
    run(0.25f);
    EXPECT_NEAR(s->time(), 0.5f, 1e-3f);
    s->play();
    EXPECT_FLOAT_EQ(s->time(), 0);
    s->stop();
    EXPECT_FALSE(s->is_playing());
    EXPECT_FALSE(s->is_paused());
}

TEST_F(SoundSourceTest, UnknownAndBrokenClipsAreLoggedOnceAndPlayNothing) {
    SoundSource* s = make_source("nope");
    for (int i = 0; i < 3; ++i)
        s->play();
    // Three failed plays leave one log line, so a source asked to play repeatedly doesn't flood
    // the log.
    EXPECT_FALSE(s->is_playing());
    EXPECT_EQ(lines_with("no sound \"nope\""), 1u);
    EXPECT_EQ(lines_with("nope.json: cannot be read"), 1u);

    // A clip name changed after the source woke is picked up by the next play.
    s->clip = "broken";
    s->play();
    EXPECT_FALSE(s->is_playing());
    EXPECT_EQ(lines_with("broken.json: layers[0].envelope.sustain: expected 0 to 1"), 1u);
    s->play_one_shot("also_missing");
    EXPECT_EQ(s->one_shots_playing(), 0);
    // A one-shot whose clip can't be made takes no slot and isn't counted as started.
    EXPECT_EQ(s->one_shots_started(), 0);

    s->clip = "";
    s->play();
    EXPECT_FALSE(s->is_playing());
    EXPECT_EQ(lines_with("no clip set"), 1u);
    run(k_frame);
    EXPECT_TRUE(device().voices().empty());
}

TEST_F(SoundSourceTest, TheClipIsMadeWhenTheSourceWakesAlsoWhenItStartsDisabled) {
    // Disabling inside the batch means the source is never enabled while waking, so the clip found
    // below can't come from on_enable or play.
    SoundSource* s = make_source("tone", [](SoundSource& src) { src.set_enabled(false); });
    ASSERT_NE(s->current_clip(), nullptr) << "made with the scene, not at the first play";
    EXPECT_EQ(s->current_clip()->name, "tone");
    EXPECT_FALSE(s->is_playing());
    s->set_enabled(true);
    s->play();
    EXPECT_TRUE(s->is_playing());
    EXPECT_EQ(s->current_clip()->name, "tone");
}

TEST_F(SoundSourceTest, SoundRunsOnUnscaledTime) {
    SoundSource* s = make_source("tone");
    s->play();
    set_time_scale(0);
    // Game time stands still at scale 0, but the position still moves by the 30 real frames.
    run(0.5f);
    EXPECT_NEAR(s->time(), 0.5f, 1e-3f);
}

TEST(SoundDistance, FullNearFallingToSilenceFar) {
    EXPECT_FLOAT_EQ(distance_gain(0, 1, 50), 1);
    EXPECT_FLOAT_EQ(distance_gain(1, 1, 50), 1);
    EXPECT_FLOAT_EQ(distance_gain(50, 1, 50), 0);
    EXPECT_FLOAT_EQ(distance_gain(80, 1, 50), 0);
    // Starts at the full gain, so 1.5, the first distance past the minimum, must already be
    // quieter.
    float last = 1;
    for (float d = 1.5f; d < 50; d += 0.5f) {
        const float g = distance_gain(d, 1, 50);
        EXPECT_LT(g, last) << d;
        EXPECT_GT(g, 0) << d;
        last = g;
    }
    // Two factors: 1/2 for minimum over distance, and (50 - 2) / (50 - 1) for the part of the
    // range still left, about 0.49 together.
    EXPECT_NEAR(distance_gain(2, 1, 50), 0.5f * 48 / 49, 1e-5f);
}

TEST_F(SoundSourceTest, SpatialVoicesAreAttenuatedAndPannedTowardsTheListener) {
    engine.begin_batch();
    engine.create_object("Ears")->add_component<AudioListener>();
    engine.end_batch();
    // The listener has joined the service by the end of the batch, without a frame.
    ASSERT_NE(service.listener(), nullptr);
    auto spatial = [](SoundSource& src) {
        src.spatial = true;
        src.min_distance = 1;
        src.max_distance = 50;
    };
    SoundSource* right = make_source("tone", spatial, {10, 0, 0});
    SoundSource* left = make_source("tone", spatial, {-2, 0, 0});
    // Not spatial, so being 30 units away must change neither its gain nor its pan.
    SoundSource* flat = make_source("tone", {}, {30, 0, 0});
    for (SoundSource* s : {right, left, flat})
        s->play();
    run(k_frame);
    ASSERT_EQ(device().voices().size(), 3u);
    const Voice& r = device().voices()[0];
    const Voice& l = device().voices()[1];
    const Voice& f = device().voices()[2];
    EXPECT_EQ(r.source, right->handle());
    EXPECT_FLOAT_EQ(r.gain, distance_gain(10, 1, 50));
    // Pan gives direction, not distance: a source straight to the right at 10 units is fully at 1,
    // and one to the left at only 2 units is fully at -1.
    EXPECT_NEAR(r.pan, 1, 1e-5f);
    EXPECT_FLOAT_EQ(l.gain, distance_gain(2, 1, 50));
    EXPECT_NEAR(l.pan, -1, 1e-5f);
    EXPECT_FLOAT_EQ(f.gain, 1);
    EXPECT_FLOAT_EQ(f.pan, 0);
}

TEST_F(SoundSourceTest, IsRegisteredWithItsSceneDataFieldsAndMethods) {
    const TypeInfo* t = registry().find("SoundSource");
    ASSERT_NE(t, nullptr);
    for (const char* f :
         {"clip", "volume", "pitch", "loop", "play_on_enable", "spatial", "min_distance", "max_distance"})
        EXPECT_NE(t->field(f), nullptr) << f;
    ASSERT_NE(registry().find("AudioListener"), nullptr);
    SoundSource* s = make_source("tone");
    // Calls go by name through the type registry, with an empty MethodArg for a method that takes
    // nothing.
    t->method("play")->call(*s, MethodArg());
    EXPECT_TRUE(s->is_playing());
    t->method("play_one_shot")->call(*s, MethodArg(std::string("blip")));
    EXPECT_EQ(s->one_shots_playing(), 1);
    t->method("stop")->call(*s, MethodArg());
    EXPECT_FALSE(s->is_playing());
}

}  // namespace
}  // namespace engine::test
