#pragma once
// The game's four sound effects, played by index. The application object holds the one
// instance, preloads the effects when the launch screen is left and unloads them at exit.

enum
{
    EFFECT_STONE_CRUSH = 1,
    EFFECT_FAIL = 2,
    EFFECT_JUMP = 3,
    EFFECT_UI_BUTTON = 4,
};

class SoundEffect
{
public:
    SoundEffect();
    virtual ~SoundEffect() = default;

    static SoundEffect* getInstance();

    // Says in one line on standard error when the sound file is missing or does not decode
    // ("orlune: missing sound <file>: the game plays on without it", or "unreadable"): the game
    // can do without a sound, so it plays on, silent where that sound would play.
    static void reportUnusableSound(const char* fileName);

    // Fills the table and preloads the four effects in index order, each checked first with
    // reportUnusableSound. Always true.
    bool preloadEffects();
    void unloadEffects();
    // The audio engine's sound id; 0 (nothing played) for an index without an effect.
    unsigned int playEffect(int index, bool loop);
    // Stops every playing effect, also those not started through the table.
    void stopAllEffects();

private:
    static constexpr int kEffectCount = 5;
    const char* m_effects[kEffectCount] = {};
};
