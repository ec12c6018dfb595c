#pragma once
// Frame animations: a KLAnimation is a list of sprite frames with timing. Each
// KLAnimationFrame holds a sprite frame, its length in delay units and optional user data;
// the animation holds the seconds per delay unit, how many times the frames play and whether
// the animate action restores the sprite's original frame at the end. Animations are built
// once and then only read by the actions that play them; copies share their frames.
// Main thread only.

#include "kiln/base/KLObject.h"

namespace kiln
{

class KLArray;
class KLDictionary;
class KLSpriteFrame;

class KLAnimationFrame : public KLObject
{
public:
    KLAnimationFrame();
    // Releases the sprite frame and the user info.
    ~KLAnimationFrame() override;

    bool initWithSpriteFrame(KLSpriteFrame* spriteFrame, float delayUnits, KLDictionary* userInfo);

    // A new frame (reference count 1) holding copies of the sprite frame and the user info.
    KLObject* copyWithZone(KLZone* pZone) override;

    virtual KLSpriteFrame* getSpriteFrame() const;
    // Retains the new frame, releases the old.
    virtual void setSpriteFrame(KLSpriteFrame* spriteFrame);
    virtual float getDelayUnits() const;
    virtual void setDelayUnits(float delayUnits);
    virtual KLDictionary* getUserInfo() const;
    // Retains the new dictionary, releases the old.
    virtual void setUserInfo(KLDictionary* userInfo);

private:
    KLAnimationFrame(const KLAnimationFrame&) = delete;
    KLAnimationFrame& operator=(const KLAnimationFrame&) = delete;

    KLSpriteFrame* m_pSpriteFrame;
    float m_fDelayUnits;
    KLDictionary* m_pUserInfo;
};

class KLAnimation : public KLObject
{
public:
    KLAnimation();
    // Releases the frames array.
    ~KLAnimation() override;

    // No frames, 0 seconds per unit, one loop; autoreleased.
    static KLAnimation* create();
    // The same animation frames (shared, not copied); autoreleased.
    static KLAnimation* createWithAnimationFrames(KLArray* arrayOfAnimationFrames, float delayPerUnit,
                                                  unsigned int loops);

    bool init();
    bool initWithAnimationFrames(KLArray* arrayOfAnimationFrames, float delayPerUnit, unsigned int loops);

    // Appends a frame of one delay unit; a null frame is ignored.
    void addSpriteFrame(KLSpriteFrame* pFrame);
    // Appends a frame showing the whole image; an image that does not load adds nothing.
    void addSpriteFrameWithFileName(const char* pszFileName);

    // A new animation (reference count 1) sharing this one's frames.
    KLObject* copyWithZone(KLZone* pZone) override;

    virtual float getTotalDelayUnits() const;
    virtual float getDelayPerUnit() const;
    virtual void setDelayPerUnit(float delayPerUnit);
    // Seconds of one loop: total delay units × seconds per unit.
    virtual float getDuration() const;
    virtual KLArray* getFrames() const;
    // Retains the new array, releases the old; the total delay units stay as they are.
    virtual void setFrames(KLArray* frames);
    virtual bool getRestoreOriginalFrame() const;
    virtual void setRestoreOriginalFrame(bool restoreOriginalFrame);
    virtual unsigned int getLoops() const;
    virtual void setLoops(unsigned int loops);

protected:
    float m_fTotalDelayUnits;
    float m_fDelayPerUnit;
    // Not used: the duration is computed.
    float m_fDuration;
    KLArray* m_pFrames;
    bool m_bRestoreOriginalFrame;
    unsigned int m_uLoops;

private:
    KLAnimation(const KLAnimation&) = delete;
    KLAnimation& operator=(const KLAnimation&) = delete;
};

} // namespace kiln
