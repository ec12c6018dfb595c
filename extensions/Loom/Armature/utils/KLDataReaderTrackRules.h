#pragma once
// Rules that the three armature file forms share once a file's values are read: the frame
// index of accumulated durations, the unwinding of neighbouring skews, the closing key frame of
// a track and the sprite sheets a file names.

#include <string>

namespace kiln
{
namespace extension
{

class KLArmatureDataManager;
class KLMovementBoneData;
struct _DataInfo;

namespace track_rules
{

// Thresholds of the data versions of JSON and binary files, compared as floats, strictly below.
constexpr float VERSION_COMBINED = 0.3f;
constexpr float VERSION_CHANGE_ROTATION_RANGE = 1.0f;
constexpr float VERSION_COLOR_READING = 1.1f;

// A value computed from a file's numbers, truncated toward zero. Sums of frame counts and
// colour arithmetic can leave int range; the result then saturates instead of being an
// undefined conversion.
int saturatedInt(double value);

// Moves each earlier skew by a whole turn when neighbouring key frames differ by more than a
// half turn, walking from the last key frame to the first, so that the tween takes the short
// way round.
void unwrapSkews(KLMovementBoneData* track);

// Appends a copy of the last key frame at the track's end, so that the last pose holds until
// then. A track without key frames stays empty.
void appendClosingFrame(KLMovementBoneData* track);

// Loads the sheet a file lists: the listed path without its extension, under the file's
// folder, as ".plist" and ".png".
void loadSpriteSheet(const std::string& listed, const _DataInfo* dataInfo, KLArmatureDataManager* manager);

} // namespace track_rules
} // namespace extension
} // namespace kiln
