/*
 * Post-processing of movement tracks and sheet names: int saturation of computed values, unwinding
 * of neighbouring key-frame skews, a held closing key frame, and sheet file paths. unwrapSkews and
 * appendClosingFrame edit a track's frame list in place. The closing frame takes its frame ID from
 * saturatedInt of the track's duration. No state is kept between calls.
 */
#include "extensions/Loom/Armature/utils/KLDataReaderTrackRules.h"

#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "extensions/Loom/Armature/utils/KLArmatureDataManager.h"
#include "extensions/Loom/Armature/utils/KLDataReaderHelper.h"

#include <climits>

namespace kiln
{
namespace extension
{
namespace track_rules
{

namespace
{

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// Returns earlier moved one turn toward later when the two differ by more than π. Example: earlier
// 3.0 and later -3.0 differ by -6.0, so earlier becomes 3.0 − 2π ≈ -3.283, which is 0.283 from
// later.
float unwrapped(float earlier, float later)
{
    const float difference = later - earlier;
    if (difference < -kPi || difference > kPi)
    {
        const double turned = difference < 0 ? earlier - kTwoPi : earlier + kTwoPi;
        return static_cast<float>(turned);
    }
    return earlier;
}

} // namespace

int saturatedInt(double value)
{
    // NaN fails this comparison too, so it yields INT_MIN.
    if (!(value > static_cast<double>(INT_MIN)))
    {
        return INT_MIN;
    }
    if (value >= static_cast<double>(INT_MAX))
    {
        return INT_MAX;
    }
    return static_cast<int>(value);
}

void unwrapSkews(KLMovementBoneData* track)
{
    // Walks backward so that each earlier frame is compared with a later frame that is already
    // unwound.
    for (int i = static_cast<int>(track->frameList.count()) - 1; i > 0; --i)
    {
        KLFrameData* later = track->getFrameData(i);
        KLFrameData* earlier = track->getFrameData(i - 1);
        earlier->skewX = unwrapped(earlier->skewX, later->skewX);
        earlier->skewY = unwrapped(earlier->skewY, later->skewY);
    }
}

void appendClosingFrame(KLMovementBoneData* track)
{
    if (track->frameList.count() == 0)
    {
        return;
    }
    auto* closing = new KLFrameData();
    closing->copy(static_cast<KLFrameData*>(track->frameList.lastObject()));
    closing->frameID = saturatedInt(track->duration);
    track->addFrameData(closing);
    closing->release();
}

void loadSpriteSheet(const std::string& listed, const _DataInfo* dataInfo, KLArmatureDataManager* manager)
{
    std::string path(listed);
    // Only the text after the last dot is dropped, so "hero.json" becomes "hero". baseFilePath is
    // joined with no separator added.
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos)
    {
        path.erase(dot);
    }
    const std::string plist = dataInfo->baseFilePath + path + ".plist";
    const std::string image = dataInfo->baseFilePath + path + ".png";
    manager->addSpriteFrameFromFile(plist.c_str(), image.c_str(), dataInfo->configFilePath.c_str());
}

} // namespace track_rules
} // namespace extension
} // namespace kiln
