#pragma once
// The platform view's judging of touches against something else that covers it (a full-screen
// ad). A touch is judged by when it was made, not when it is read: one that began while covered
// reaches nothing, and its later phases are dropped; one the engine heard begin before the cover
// came is cancelled, by its next phase or by the first pass once the cover has come. The cover
// lasts from its start until the first frame drawn without it has been presented: until then
// the screen still shows it, however late the frames come. The view asks
// before it hands touches on and tells it of each frame it presents. Main thread only.

#include "kiln/platform/KLTouchTable.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kiln
{

struct EAGLTouch;

class KLTouchCover
{
public:
    KLTouchCover();

    // Covered from `from` until the first frame presented after it that was drawn without the
    // cover (see `coverShownInFrame`) has been presented. A new start replaces the cover there
    // was; the same start again changes nothing, so that it may be told at every pass.
    void setCoveredFrom(std::int64_t from);
    // The frame being drawn shows the cover.
    void coverShownInFrame() { m_bFrameShowsCover = true; }
    // A frame has been presented at `at` on the run's clock: a cover that waits for a frame
    // without it ends then, when this frame did not show it.
    void framePresented(std::int64_t at);
    bool isCoveredAt(std::int64_t madeAt) const { return madeAt >= m_coveredFrom && madeAt < m_coveredUntil; }

    // Touches beginning, made at `madeAt`: false when they reach nothing, being made while
    // covered or with interaction off (`reachable` false); their later phases are then dropped.
    // A began id is a new touch: whatever an earlier touch of that id left is gone.
    bool admitBegan(const EAGLTouch* touches, int count, std::int64_t madeAt, bool reachable);
    // These touches began and reach nothing: their later phases are dropped.
    void heldBack(const EAGLTouch* touches, int count);
    // The engine heard these touches begin.
    void delivered(const EAGLTouch* touches, int count, std::int64_t madeAt);
    // A later phase (moved; an end or a cancel when `finishes`) of touches made at `madeAt`,
    // sorted: those that pass on to the engine as they came, and those it hears cancelled
    // instead (down when the cover came), after which nothing of them counts. The rest, held
    // back, are dropped. Each output holds up to `count` touches.
    void judgeLaterPhase(const EAGLTouch* touches, int count, std::int64_t madeAt, bool finishes, EAGLTouch* passing,
                         int* passingCount, EAGLTouch* cancelling, int* cancellingCount);
    // Once the cover has come by `now`, the touches the engine still has open (`open`) that it
    // heard begin before the cover came, at most `max`, in the pixels the engine last heard: to
    // be cancelled, and their later phases are dropped. Returns how many.
    int takeTouchesDownWhenCovered(std::int64_t now, const std::vector<KLOpenTouch>& open, int* ids, float* xs,
                                   float* ys, int max);
    // Forgets every touch (all of them are being cancelled).
    void clearTouches();

private:
    KLTouchCover(const KLTouchCover&) = delete;
    KLTouchCover& operator=(const KLTouchCover&) = delete;

    // What becomes of a later phase of one touch.
    enum class Verdict
    {
        Pass,
        Drop,
        Cancel,
    };
    Verdict judgeLaterPhase(int id, std::int64_t madeAt, bool finishes);
    void forget(int id);
    std::vector<std::pair<int, std::int64_t>>::iterator findDelivered(int id);

    // The covered period [from, until) on the run's clock; none at first. Until a frame without
    // the cover has been presented, its end is the end of time.
    std::int64_t m_coveredFrom;
    std::int64_t m_coveredUntil;
    // Since the last present.
    bool m_bFrameShowsCover;
    // The touches handed to the engine as began, with when they were made.
    std::vector<std::pair<int, std::int64_t>> m_deliveredTouches;
    // Touches that began while covered or with interaction off: their later phases are dropped.
    std::vector<int> m_heldBackTouches;
};

} // namespace kiln
