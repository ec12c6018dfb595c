/*
 * Judges touches against a covered period on the run's clock, using two lists of at most 32
 * entries each: touches the engine heard begin, with when they were made, and touches whose later
 * phases are dropped. setCoveredFrom opens the period with no end yet. framePresented closes it at
 * the first present of a frame that coverShownInFrame did not mark. admitBegan, heldBack and
 * delivered record what became of a touch that began. judgeLaterPhase then passes, cancels or
 * drops each later phase, and takeTouchesDownWhenCovered cancels open touches that began before
 * the cover.
 */
#include "kiln/platform/linux/KLTouchCover.h"

#include "kiln/platform/linux/EAGLView.h"

#include <algorithm>

namespace kiln
{

namespace
{

// Touches remembered at most: beyond any number of fingers, so that a script beginning touches
// it never ends cannot grow the lists without bound.
constexpr std::size_t kMaxRememberedTouches = 32;

// A full list loses its oldest entry first: with 32 held, a 33rd push erases the first and keeps
// the count at 32.
template <typename T> void rememberBounded(std::vector<T>& list, const T& entry)
{
    if (list.size() >= kMaxRememberedTouches)
    {
        list.erase(list.begin());
    }
    list.push_back(entry);
}

} // namespace

// With from at INT64_MAX and until at INT64_MIN, isCoveredAt is false for every time, since no
// value is both at least the one and below the other.
KLTouchCover::KLTouchCover() : m_coveredFrom(INT64_MAX), m_coveredUntil(INT64_MIN), m_bFrameShowsCover(false)
{
    // Touches are judged without allocating on the way.
    m_deliveredTouches.reserve(kMaxRememberedTouches);
    m_heldBackTouches.reserve(kMaxRememberedTouches);
}

void KLTouchCover::setCoveredFrom(std::int64_t from)
{
    if (from == m_coveredFrom)
    {
        return;
    }
    m_coveredFrom = from;
    // The end stays open until framePresented closes it, and a new start also reopens a cover that
    // had already ended.
    m_coveredUntil = INT64_MAX;
}

void KLTouchCover::framePresented(std::int64_t at)
{
    // The flag is cleared at each present, so it speaks only of the frame presented next.
    const bool showedCover = m_bFrameShowsCover;
    m_bFrameShowsCover = false;
    // Example: cover from 100. A present at 90 is ignored because it comes before the start. One
    // at 150 that showed the cover leaves it open. One at 170 without it sets until to 170, so a
    // touch made at 169 is covered and one at 170 is not.
    if (m_coveredUntil == INT64_MAX && !showedCover && at >= m_coveredFrom)
    {
        // Until now the screen showed the cover: a touch made from now on is made on the view.
        m_coveredUntil = at;
    }
}

std::vector<std::pair<int, std::int64_t>>::iterator KLTouchCover::findDelivered(int id)
{
    return std::find_if(m_deliveredTouches.begin(), m_deliveredTouches.end(),
                        [id](const std::pair<int, std::int64_t>& touch) { return touch.first == id; });
}

void KLTouchCover::forget(int id)
{
    m_heldBackTouches.erase(std::remove(m_heldBackTouches.begin(), m_heldBackTouches.end(), id),
                            m_heldBackTouches.end());
    m_deliveredTouches.erase(std::remove_if(m_deliveredTouches.begin(), m_deliveredTouches.end(),
                                            [id](const std::pair<int, std::int64_t>& touch)
                                            { return touch.first == id; }),
                             m_deliveredTouches.end());
}

bool KLTouchCover::admitBegan(const EAGLTouch* touches, int count, std::int64_t madeAt, bool reachable)
{
    for (int i = 0; i < count; ++i)
    {
        // A reused id starts clean, so records left by an earlier touch with that id never decide
        // this one.
        forget(touches[i].id);
    }
    if (reachable && !isCoveredAt(madeAt))
    {
        return true;
    }
    heldBack(touches, count);
    return false;
}

void KLTouchCover::heldBack(const EAGLTouch* touches, int count)
{
    for (int i = 0; i < count; ++i)
    {
        rememberBounded(m_heldBackTouches, touches[i].id);
    }
}

void KLTouchCover::delivered(const EAGLTouch* touches, int count, std::int64_t madeAt)
{
    for (int i = 0; i < count; ++i)
    {
        rememberBounded(m_deliveredTouches, std::make_pair(touches[i].id, madeAt));
    }
}

void KLTouchCover::judgeLaterPhase(const EAGLTouch* touches, int count, std::int64_t madeAt, bool finishes,
                                   EAGLTouch* passing, int* passingCount, EAGLTouch* cancelling, int* cancellingCount)
{
    *passingCount = 0;
    *cancellingCount = 0;
    for (int i = 0; i < count; ++i)
    {
        // Each touch lands in at most one output, in input order, so neither output can exceed
        // count.
        switch (judgeLaterPhase(touches[i].id, madeAt, finishes))
        {
        case Verdict::Pass:
            passing[(*passingCount)++] = touches[i];
            break;
        case Verdict::Cancel:
            cancelling[(*cancellingCount)++] = touches[i];
            break;
        case Verdict::Drop:
            break;
        }
    }
}

KLTouchCover::Verdict KLTouchCover::judgeLaterPhase(int id, std::int64_t madeAt, bool finishes)
{
    const auto held = std::find(m_heldBackTouches.begin(), m_heldBackTouches.end(), id);
    if (held != m_heldBackTouches.end())
    {
        if (finishes)
        {
            m_heldBackTouches.erase(held);
        }
        return Verdict::Drop;
    }
    const auto delivered = findDelivered(id);
    if (delivered == m_deliveredTouches.end())
    {
        return Verdict::Pass;
    }
    // Example: cover from 100 and began at 80. A move made at 120 is cancelled, while a move made
    // at 95 still passes.
    if (delivered->second < m_coveredFrom && madeAt >= m_coveredFrom)
    {
        // Down when the cover came: cancelled, and nothing of it after counts.
        m_deliveredTouches.erase(delivered);
        // An end or cancel is the touch's last phase, so only an unfinished touch needs
        // remembering for dropping.
        if (!finishes)
        {
            rememberBounded(m_heldBackTouches, id);
        }
        return Verdict::Cancel;
    }
    if (finishes)
    {
        m_deliveredTouches.erase(delivered);
    }
    return Verdict::Pass;
}

int KLTouchCover::takeTouchesDownWhenCovered(std::int64_t now, const std::vector<KLOpenTouch>& open, int* ids,
                                             float* xs, float* ys, int max)
{
    // There is nothing to cancel before the cover starts or when the engine holds no began touch.
    if (m_deliveredTouches.empty() || now < m_coveredFrom)
    {
        return 0;
    }
    // Every touch made before now has been read: one that began before the cover came and is
    // still open was down when it came.
    int count = 0;
    for (const KLOpenTouch& touch : open)
    {
        const auto delivered = findDelivered(touch.id);
        if (delivered != m_deliveredTouches.end() && delivered->second < m_coveredFrom && count < max)
        {
            ids[count] = touch.id;
            xs[count] = touch.x;
            ys[count] = touch.y;
            ++count;
        }
    }
    // Every record made before the cover is erased, including touches not in `open` and any beyond
    // `max`, so a later call finds none of them.
    m_deliveredTouches.erase(std::remove_if(m_deliveredTouches.begin(), m_deliveredTouches.end(),
                                            [this](const std::pair<int, std::int64_t>& touch)
                                            { return touch.second < m_coveredFrom; }),
                             m_deliveredTouches.end());
    // Their later phases, however they come, are nothing the engine need hear.
    for (int i = 0; i < count; ++i)
    {
        rememberBounded(m_heldBackTouches, ids[i]);
    }
    return count;
}

void KLTouchCover::clearTouches()
{
    m_deliveredTouches.clear();
    m_heldBackTouches.clear();
}

} // namespace kiln
