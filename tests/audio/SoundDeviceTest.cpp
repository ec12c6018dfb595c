// The effects engine on a device that records what it is asked: the order of the tear-down,
// which OpenAL does not report (a buffer deleted while a source holds it, or a context
// destroyed after its device closed, fails silently and leaks), and a device that opens but
// gives no context, which no real device does on demand.

#include "audio/SEAudioDevice.h"
#include "audio/SESoundEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

using namespace KilnAudio::platform;

namespace
{

class RecordingDevice final : public SEAudioDevice
{
public:
    explicit RecordingDevice(bool givesContext) : m_givesContext(givesContext) {}

    // Every operation asked, in order, as "name argument...".
    std::vector<std::string> calls;

    void applyMixerOutputRate(float) override {}
    SEAudioOutput* openOutput() override
    {
        record("openOutput");
        return reinterpret_cast<SEAudioOutput*>(&m_output);
    }
    void closeOutput(SEAudioOutput*) override { record("closeOutput"); }
    SEAudioContext* createContext(SEAudioOutput*) override
    {
        record("createContext");
        return m_givesContext ? context() : nullptr;
    }
    void destroyContext(SEAudioContext* context) override { record("destroyContext", name(context)); }
    SEAudioContext* currentContext() override { return m_current; }
    void makeContextCurrent(SEAudioContext* context) override
    {
        record("makeContextCurrent", name(context));
        m_current = context;
    }
    int getError() override { return kSENoDeviceError; }

    void generateBuffer(std::uint32_t* buffer) override
    {
        *buffer = ++m_lastBuffer;
        record("generateBuffer", *buffer);
    }
    void deleteBuffer(std::uint32_t buffer) override { record("deleteBuffer", buffer); }
    void bufferData(std::uint32_t buffer, int, const void*, int, int) override { record("bufferData", buffer); }

    void generateSource(std::uint32_t* source) override
    {
        *source = ++m_lastSource + kFirstSource;
        record("generateSource", *source);
    }
    void deleteSource(std::uint32_t source) override { record("deleteSource", source); }
    void setSourceBuffer(std::uint32_t source, std::uint32_t buffer) override
    {
        record("setSourceBuffer", source, buffer);
    }
    void setSourceGain(std::uint32_t source, float) override { record("setSourceGain", source); }
    void getSourceGain(std::uint32_t source, float* gain) override
    {
        record("getSourceGain", source);
        *gain = 0.7f;
    }
    void setSourcePitch(std::uint32_t source, float) override { record("setSourcePitch", source); }
    void getSourcePitch(std::uint32_t source, float*) override { record("getSourcePitch", source); }
    void setSourceLooping(std::uint32_t source, bool) override { record("setSourceLooping", source); }
    void getSourceLooping(std::uint32_t source, bool*) override { record("getSourceLooping", source); }
    void setSourcePan(std::uint32_t source, float) override { record("setSourcePan", source); }
    void getSourcePan(std::uint32_t source, float*) override { record("getSourcePan", source); }
    void getSourceState(std::uint32_t source, SESourceState* state) override
    {
        record("getSourceState", source);
        const auto known = m_states.find(source);
        if (known != m_states.end())
        {
            *state = known->second;
        }
    }
    void playSource(std::uint32_t source) override
    {
        record("playSource", source);
        m_states[source] = SESourceState::Playing;
    }
    void stopSource(std::uint32_t source) override
    {
        record("stopSource", source);
        m_states[source] = SESourceState::Stopped;
    }
    void pauseSource(std::uint32_t source) override { record("pauseSource", source); }
    void rewindSource(std::uint32_t source) override { record("rewindSource", source); }
    void setListenerGain(float) override { record("setListenerGain"); }
    void getListenerGain(float* gain) override
    {
        record("getListenerGain");
        *gain = 1.0f;
    }

    SEAudioContext* context() { return reinterpret_cast<SEAudioContext*>(&m_context); }

    // The position of the first and the last call that starts with the text; -1 for none.
    int first(const std::string& call) const
    {
        for (std::size_t i = 0; i < calls.size(); ++i)
        {
            if (calls[i].rfind(call, 0) == 0)
            {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    int last(const std::string& call) const
    {
        for (std::size_t i = calls.size(); i-- > 0;)
        {
            if (calls[i].rfind(call, 0) == 0)
            {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // Source names far from the buffer names, so that a mix-up shows.
    static constexpr std::uint32_t kFirstSource = 1000;

private:
    std::string name(SEAudioContext* context) { return context == nullptr ? "none" : "engine"; }
    template <typename... Args> void record(const std::string& operation, const Args&... args)
    {
        std::string call = operation;
        ((call += " " + text(args)), ...);
        calls.push_back(call);
    }
    static std::string text(const std::string& value) { return value; }
    static std::string text(std::uint32_t value) { return std::to_string(value); }

    bool m_givesContext;
    char m_output = 0;
    char m_context = 0;
    SEAudioContext* m_current = nullptr;
    std::uint32_t m_lastBuffer = 0;
    std::uint32_t m_lastSource = 0;
    std::map<std::uint32_t, SESourceState> m_states;
};

const std::int16_t kSamples[4] = {0, 1000, -1000, 0};

TEST(SoundEngineOnDevice, TearsDownSourcesBeforeBuffersAndTheContextBeforeTheOutput)
{
    RecordingDevice device(true);
    auto* engine = new SESoundEngine(&device);
    ASSERT_EQ(engine->sourceTotal(), 32);
    ASSERT_TRUE(engine->loadBufferFromData(0, kSamples, kSEFormatMono16, sizeof(kSamples), 22050));
    const std::uint32_t playing = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    ASSERT_EQ(playing, RecordingDevice::kFirstSource + 1);

    // Taken away from the engine meanwhile, as an interruption does.
    device.makeContextCurrent(nullptr);
    device.calls.clear();
    engine->release();

    const auto& calls = device.calls;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "makeContextCurrent engine") << "sources and buffers belong to the engine's context";
    // Every source is stopped and let go of its buffer before it is deleted, and every source
    // is gone before the first buffer is deleted.
    for (std::uint32_t source = RecordingDevice::kFirstSource + 1; source <= RecordingDevice::kFirstSource + 32;
         ++source)
    {
        const std::string name = std::to_string(source);
        const int stopped = device.first("stopSource " + name);
        const int detached = device.first("setSourceBuffer " + name + " 0");
        const int deleted = device.first("deleteSource " + name);
        ASSERT_GE(stopped, 0) << name;
        EXPECT_LT(stopped, detached) << name;
        EXPECT_LT(detached, deleted) << name;
    }
    EXPECT_LT(device.last("deleteSource"), device.first("deleteBuffer"));
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& call) { return call.rfind("deleteBuffer", 0) == 0; }),
              64);
    // Then the context is made not current, destroyed, and only then its output closed.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"makeContextCurrent none", "destroyContext engine", "closeOutput"}));
    EXPECT_LT(device.last("deleteBuffer"), device.last("makeContextCurrent none"));
}

// An output without a context: the engine starts with no sources and never touches one.
TEST(SoundEngineOnDevice, WithoutAContextTouchesNoSource)
{
    RecordingDevice device(false);
    auto* engine = new SESoundEngine(&device);
    EXPECT_TRUE(engine->functioning());
    EXPECT_EQ(engine->sourceTotal(), 0);
    EXPECT_FALSE(engine->getGainWorks());
    EXPECT_FALSE(engine->validateBufferId(0));
    engine->loadBufferFromData(0, kSamples, kSEFormatMono16, sizeof(kSamples), 22050);
    const std::uint32_t played = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
    EXPECT_TRUE(played == kSENoFreeSource || played == kSEPlayRefused) << played;
    EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);
    engine->stopAllSounds();
    engine->pauseAllSounds();
    engine->resumeAllSounds();
    engine->setMute(true);
    engine->setMute(false);
    engine->release();

    for (const std::string& call : device.calls)
    {
        EXPECT_EQ(call.find("Source"), std::string::npos) << call;
    }
    EXPECT_EQ(device.calls.back(), "closeOutput");
}

} // namespace
