// The binary form of armature files (".csb"): the JSON form's tree in the editor's binary
// container. Members are found by name in their stored order, some nodes' children by position;
// every value arrives as text. The container checks the tree when it opens the file; here every
// child taken by position is checked to be there before it is read.
#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "extensions/Loom/Armature/utils/KLArmatureDataManager.h"
#include "extensions/Loom/Armature/utils/KLDataReaderHelper.h"
#include "extensions/Loom/Armature/utils/KLDataReaderTrackRules.h"
#include "extensions/Loom/reader/LoomLoader.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kiln
{
namespace extension
{

using namespace armature_keys;
using namespace track_rules;

namespace
{

// Compared with the value GetType reports: the root, and a colour node, are read only when their
// type equals this.
constexpr int kTypeObject = 3;

// The children of a node, in stored order.
class Children
{
public:
    // A null node, or one whose child array is null, gives zero children, so at() returns null for
    // every index; decoders rely on this to pass a child taken by position straight on without
    // checking it.
    Children(LoomLoader* loader, LoomNode* node)
    {
        if (node != nullptr)
        {
            first = node->GetChildArray(loader);
            count = first != nullptr ? node->GetChildCount() : 0;
        }
    }

    // Bounds every loop over members, so each node handed out by at() inside such a loop is
    // non-null.
    int size() const { return count; }
    // Null past the last child.
    LoomNode* at(int index) const { return index >= 0 && index < count ? first + index : nullptr; }

private:
    // Points at the first element of the array GetChildArray returned; at() indexes from it
    // directly.
    LoomNode* first = nullptr;
    int count = 0;
};

// Dereferences the node, so callers pass only children taken inside the count or checked for null;
// a node without a name never matches any key.
bool isNamed(LoomLoader* loader, LoomNode* node, const char* key)
{
    const char* name = node->GetName(loader);
    return name != nullptr && std::strcmp(name, key) == 0;
}

// A missing node or value reads as "", so the numeric readers see no number and give 0, and names
// and events become empty strings.
const char* textOf(LoomLoader* loader, LoomNode* node)
{
    const char* text = node != nullptr ? node->GetValue(loader) : nullptr;
    return text != nullptr ? text : "";
}

// The leading decimal integer, 0 when there is none. A number beyond int is no count, index or
// duration the file could mean, so it reads as 0 too.
int intOf(LoomLoader* loader, LoomNode* node)
{
    // strtol reports overflow only through errno, so a stale ERANGE left by an earlier call would
    // otherwise turn a valid value into 0. Example: "12abc" gives 12; "99999999999" exceeds
    // INT_MAX and gives 0.
    errno = 0;
    const long value = std::strtol(textOf(loader, node), nullptr, 10);
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN)
    {
        return 0;
    }
    return static_cast<int>(value);
}

// A number float cannot hold ("inf", "nan", 1e99) reads as 0, as a text with no number does:
// an infinity would reach every frame index and pixel count computed from it.
float floatFrom(double value)
{
    // Example: "2.5" gives 2.5; "1e39" exceeds FLT_MAX and gives 0, as do "inf" and "nan".
    return std::isfinite(value) && std::fabs(value) <= static_cast<double>(FLT_MAX) ? static_cast<float>(value) : 0.0f;
}

// Kept as double so decodeNode can multiply by the content scale before narrowing: 3e38 times 2
// stays finite in double and then reads as 0 instead of becoming infinity.
double numberOf(LoomLoader* loader, LoomNode* node)
{
    return std::strtod(textOf(loader, node), nullptr);
}

float floatOf(LoomLoader* loader, LoomNode* node)
{
    return floatFrom(numberOf(loader, node));
}

// The container writes booleans as "0" and "1".
bool boolOf(LoomLoader* loader, LoomNode* node)
{
    // Only the exact text "1" is true; "true", "2" or an empty value read false.
    return std::strcmp(textOf(loader, node), "1") == 0;
}

// Four children in stored order are alpha, red, green and blue.
void readColor(KLBaseData* node, LoomLoader* loader, LoomNode* color)
{
    const Children channels(loader, color);
    // Any other type or channel count leaves the colour fields as they were, although the callers
    // have already set useColorInfo.
    if (color->GetType(loader) == kTypeObject && channels.size() == 4)
    {
        node->a = intOf(loader, channels.at(0));
        node->r = intOf(loader, channels.at(1));
        node->g = intOf(loader, channels.at(2));
        node->b = intOf(loader, channels.at(3));
    }
}

// The skin values sit in the first element of the skin array; a missing array or element leaves
// the skin's defaults, which are still scaled below.
void readSkin(KLSpriteDisplayData* sprite, LoomLoader* loader, LoomNode* skinArray, const _DataInfo* dataInfo)
{
    KLBaseData& skin = sprite->skinData;
    const Children members(loader, Children(loader, skinArray).at(0));
    for (int i = 0; i < members.size(); ++i)
    {
        LoomNode* member = members.at(i);
        if (isNamed(loader, member, A_X))
        {
            skin.x = floatOf(loader, member);
        }
        else if (isNamed(loader, member, A_Y))
        {
            skin.y = floatOf(loader, member);
        }
        else if (isNamed(loader, member, A_SCALE_X))
        {
            skin.scaleX = floatOf(loader, member);
        }
        else if (isNamed(loader, member, A_SCALE_Y))
        {
            skin.scaleY = floatOf(loader, member);
        }
        else if (isNamed(loader, member, A_SKEW_X))
        {
            skin.skewX = floatOf(loader, member);
        }
        else if (isNamed(loader, member, A_SKEW_Y))
        {
            skin.skewY = floatOf(loader, member);
        }
    }
    // Scaled once after every member is read, so member order does not matter; the product is
    // formed in double. Example: x 100 with content scale 0.5 gives 50.
    skin.x = floatFrom(skin.x * static_cast<double>(dataInfo->contentScale));
    skin.y = floatFrom(skin.y * static_cast<double>(dataInfo->contentScale));
}

void readEasingParams(KLFrameData* frame, LoomLoader* loader, LoomNode* params)
{
    // An empty or missing parameter list keeps what the frame already holds.
    const Children elements(loader, params);
    if (elements.size() == 0)
    {
        return;
    }
    // Replaces any earlier array, so when the member appears twice the later list wins, and
    // easingParamNumber always matches the array just made.
    delete[] frame->easingParams;
    frame->easingParams = new float[elements.size()];
    frame->easingParamNumber = elements.size();
    for (int i = 0; i < elements.size(); ++i)
    {
        frame->easingParams[i] = floatOf(loader, elements.at(i));
    }
}

// Each element of an array member: decoded, added to its container, released.
template <typename Decode, typename Add>
void addEachElement(LoomLoader* loader, LoomNode* array, Decode decode, Add add)
{
    // A null array gives zero elements, so an absent or misplaced member adds nothing.
    const Children elements(loader, array);
    for (int i = 0; i < elements.size(); ++i)
    {
        // A decoder may return null (decodeBoneDisplay does for a bad type); such elements are
        // skipped.
        if (auto* record = decode(elements.at(i)))
        {
            add(record);
            // Drops the decoder's reference after the container has taken the record.
            record->release();
        }
    }
}

// Every member named config_file_path is used, and each of its elements' text goes to
// loadSpriteSheet with this load's data info.
void loadSpriteSheets(LoomLoader* loader, LoomNode* root, const _DataInfo* dataInfo, KLArmatureDataManager* manager)
{
    const Children members(loader, root);
    for (int i = 0; i < members.size(); ++i)
    {
        if (!isNamed(loader, members.at(i), CONFIG_FILE_PATH))
        {
            continue;
        }
        const Children sheets(loader, members.at(i));
        for (int j = 0; j < sheets.size(); ++j)
        {
            loadSpriteSheet(textOf(loader, sheets.at(j)), dataInfo, manager);
        }
    }
}

} // namespace

// Each decoded record is stored in the data manager under its own name and recorded under the
// load's config file path.
void KLDataReaderHelper::addDataFromBinaryCache(char* fileContent, size_t contentLength, _DataInfo* dataInfo)
{
    // An unreadable file arrives as empty content; nothing shorter than the header is a file.
    if (fileContent == nullptr || dataInfo == nullptr || contentLength < LoomFileHeader::kSize)
    {
        return;
    }
    // The container lives only for this call; names and texts reach the records as std::string
    // copies.
    LoomLoader loader;
    if (!loader.LoadFromBuffer(fileContent, contentLength))
    {
        return;
    }
    LoomNode* root = loader.GetRootLoomNode();
    if (root == nullptr || root->GetType(&loader) != kTypeObject)
    {
        return;
    }
    KLArmatureDataManager* manager = KLArmatureDataManager::sharedArmatureDataManager();
    const char* configFilePath = dataInfo->configFilePath.c_str();
    // Reset so a scale from an earlier load does not carry over; a file with no content_scale
    // member uses 1.
    dataInfo->contentScale = 1.0f;

    // Stored order counts: the content scale and the data version act on what follows them.
    const Children members(&loader, root);
    // Example: when content_scale 0.5 follows armature_data, the armatures are read at scale 1 and
    // only later members at 0.5.
    for (int i = 0; i < members.size(); ++i)
    {
        LoomNode* member = members.at(i);
        if (isNamed(&loader, member, CONTENT_SCALE))
        {
            dataInfo->contentScale = floatOf(&loader, member);
        }
        else if (isNamed(&loader, member, ARMATURE_DATA))
        {
            // Each armature is stored under its decoded name, which is empty when its third child
            // is missing.
            addEachElement(
                &loader, member, [&](LoomNode* node) { return decodeArmature(&loader, node, dataInfo); },
                [&](KLArmatureData* armature)
                { manager->addArmatureData(armature->name.c_str(), armature, configFilePath); });
        }
        else if (isNamed(&loader, member, ANIMATION_DATA))
        {
            addEachElement(
                &loader, member, [&](LoomNode* node) { return decodeAnimation(&loader, node, dataInfo); },
                [&](KLAnimationData* animation)
                { manager->addAnimationData(animation->name.c_str(), animation, configFilePath); });
        }
        else if (isNamed(&loader, member, TEXTURE_DATA))
        {
            addEachElement(
                &loader, member, [&](LoomNode* node) { return decodeTexture(&loader, node); },
                [&](KLTextureData* texture)
                { manager->addTextureData(texture->name.c_str(), texture, configFilePath); });
        }
    }

    // Sheets are loaded after all data, wherever config_file_path sits among the members.
    if (manager->isAutoLoadSpriteFile())
    {
        loadSpriteSheets(&loader, root, dataInfo, manager);
    }
}

KLArmatureData* KLDataReaderHelper::decodeArmature(LoomLoader* loader, LoomNode* node, _DataInfo* dataInfo)
{
    // The new record holds one reference, which the caller releases after adding it.
    auto* armature = new KLArmatureData();
    armature->init();
    // Taken by position: the second child is the version, the third the name, the fourth the
    // bones. Children that are not there leave the defaults.
    const Children children(loader, node);
    // dataVersion stays set after this armature, so animations decoded later in the same file
    // follow the version of the last armature decoded before them.
    if (LoomNode* version = children.at(1))
    {
        armature->dataVersion = floatOf(loader, version);
        // Set before the bones are read: they follow their own armature's version.
        dataInfo->dataVersion = armature->dataVersion;
    }
    if (LoomNode* name = children.at(2))
    {
        armature->name = textOf(loader, name);
    }
    // A missing fourth child gives a null array and so no bones.
    addEachElement(
        loader, children.at(3), [&](LoomNode* bone) { return decodeBone(loader, bone, dataInfo); },
        [&](KLBoneData* bone) { armature->addBoneData(bone); });
    return armature;
}

KLBoneData* KLDataReaderHelper::decodeBone(LoomLoader* loader, LoomNode* node, _DataInfo* dataInfo)
{
    auto* bone = new KLBoneData();
    bone->init();
    // The pose members are read first; the loop below scans the same member list again for name,
    // parent and displays.
    decodeNode(bone, loader, node, dataInfo);
    const Children members(loader, node);
    for (int i = 0; i < members.size(); ++i)
    {
        LoomNode* member = members.at(i);
        if (isNamed(loader, member, A_NAME))
        {
            bone->name = textOf(loader, member);
        }
        else if (isNamed(loader, member, A_PARENT))
        {
            bone->parentName = textOf(loader, member);
        }
        else if (isNamed(loader, member, DISPLAY_DATA))
        {
            addEachElement(
                loader, member, [&](LoomNode* display) { return decodeBoneDisplay(loader, display, dataInfo); },
                [&](KLDisplayData* display) { bone->addDisplayData(display); });
        }
    }
    return bone;
}

void KLDataReaderHelper::decodeNode(KLBaseData* baseData, LoomLoader* loader, LoomNode* node, _DataInfo* dataInfo)
{
    // The threshold comes from the track rules; below it the colour is taken by position after the
    // loop.
    const bool colorByName = dataInfo->dataVersion >= VERSION_COLOR_READING;
    const double contentScale = dataInfo->contentScale;
    const Children members(loader, node);
    for (int i = 0; i < members.size(); ++i)
    {
        LoomNode* member = members.at(i);
        if (isNamed(loader, member, A_X))
        {
            // Example: x 10 with content scale 2 gives 20; y is scaled the same way, the other
            // pose values are not.
            baseData->x = floatFrom(numberOf(loader, member) * contentScale);
        }
        else if (isNamed(loader, member, A_Y))
        {
            baseData->y = floatFrom(numberOf(loader, member) * contentScale);
        }
        else if (isNamed(loader, member, A_Z))
        {
            baseData->zOrder = intOf(loader, member);
        }
        else if (isNamed(loader, member, A_SKEW_X))
        {
            baseData->skewX = floatOf(loader, member);
        }
        else if (isNamed(loader, member, A_SKEW_Y))
        {
            baseData->skewY = floatOf(loader, member);
        }
        else if (isNamed(loader, member, A_SCALE_X))
        {
            baseData->scaleX = floatOf(loader, member);
        }
        else if (isNamed(loader, member, A_SCALE_Y))
        {
            baseData->scaleY = floatOf(loader, member);
        }
        else if (colorByName && isNamed(loader, member, A_COLOR))
        {
            baseData->useColorInfo = true;
            readColor(baseData, loader, member);
        }
    }
    // Files before 1.1 carry the colour as the node's first member, whatever its name.
    LoomNode* first = members.at(0);
    // The first member counts as a colour only when it has children; readColor further needs an
    // object of exactly four.
    if (!colorByName && first != nullptr && Children(loader, first).size() > 0)
    {
        baseData->useColorInfo = true;
        readColor(baseData, loader, first);
    }
}

KLDisplayData* KLDataReaderHelper::decodeBoneDisplay(LoomLoader* loader, LoomNode* node, _DataInfo* dataInfo)
{
    // Taken by position: the first child is the name, the second must be the type, the third
    // holds a sprite's skin.
    const Children children(loader, node);
    LoomNode* typeNode = children.at(1);
    if (typeNode == nullptr || !isNamed(loader, typeNode, A_DISPLAY_TYPE))
    {
        return nullptr;
    }
    // A type text that holds no number reads as 0.
    const int type = intOf(loader, typeNode);
    KLDisplayData* display = nullptr;
    switch (type)
    {
    case DISPLAY_SPRITE:
    {
        auto* sprite = new KLSpriteDisplayData();
        // The name is the first child's text, or empty when the display has no first child.
        sprite->displayName = textOf(loader, children.at(0));
        readSkin(sprite, loader, children.at(2), dataInfo);
        display = sprite;
        break;
    }
    case DISPLAY_ARMATURE:
        display = new KLArmatureDisplayData();
        display->displayName = textOf(loader, children.at(0));
        break;
    case DISPLAY_PARTICLE:
        display = new KLParticleDisplayData();
        // Every child named plist is read; when several are present the last one wins.
        for (int i = 0; i < children.size(); ++i)
        {
            if (isNamed(loader, children.at(i), A_PLIST))
            {
                // Prefixed with the base path. Example: config file "anims/hero.csb" with plist
                // "fire.plist" gives "anims/fire.plist".
                display->displayName = dataInfo->baseFilePath + textOf(loader, children.at(i));
            }
        }
        break;
    // An unknown type still yields a sprite record, with no name, and displayType below keeps the
    // unknown number.
    default:
        display = new KLSpriteDisplayData();
        break;
    }
    display->displayType = type;
    return display;
}

KLAnimationData* KLDataReaderHelper::decodeAnimation(LoomLoader* loader, LoomNode* node, _DataInfo* dataInfo)
{
    auto* animation = new KLAnimationData();
    const Children members(loader, node);
    for (int i = 0; i < members.size(); ++i)
    {
        LoomNode* member = members.at(i);
        if (isNamed(loader, member, A_NAME))
        {
            animation->name = textOf(loader, member);
        }
        else if (isNamed(loader, member, MOVEMENT_DATA))
        {
            addEachElement(
                loader, member, [&](LoomNode* movement) { return decodeMovement(loader, movement, dataInfo); },
                [&](KLMovementData* movement) { animation->addMovement(movement); });
        }
    }
    return animation;
}

KLMovementData* KLDataReaderHelper::decodeMovement(LoomLoader* loader, LoomNode* node, _DataInfo* dataInfo)
{
    auto* movement = new KLMovementData();
    // Stays 1 when the movement has no "sc" member.
    movement->scale = 1.0f;
    const Children members(loader, node);
    for (int i = 0; i < members.size(); ++i)
    {
        LoomNode* member = members.at(i);
        if (isNamed(loader, member, A_NAME))
        {
            movement->name = textOf(loader, member);
        }
        else if (isNamed(loader, member, A_DURATION))
        {
            movement->duration = intOf(loader, member);
        }
        else if (isNamed(loader, member, A_DURATION_TO))
        {
            movement->durationTo = intOf(loader, member);
        }
        else if (isNamed(loader, member, A_DURATION_TWEEN))
        {
            movement->durationTween = intOf(loader, member);
        }
        else if (isNamed(loader, member, A_LOOP))
        {
            movement->loop = boolOf(loader, member);
        }
        else if (isNamed(loader, member, A_MOVEMENT_SCALE))
        {
            movement->scale = floatOf(loader, member);
        }
        else if (isNamed(loader, member, A_TWEEN_EASING))
        {
            movement->tweenEasing = intOf(loader, member);
        }
        else if (isNamed(loader, member, MOVEMENT_BONE_DATA))
        {
            addEachElement(
                loader, member, [&](LoomNode* track) { return decodeMovementBone(loader, track, dataInfo); },
                [&](KLMovementBoneData* track) { movement->addMovementBoneData(track); });
        }
    }
    return movement;
}

KLMovementBoneData* KLDataReaderHelper::decodeMovementBone(LoomLoader* loader, LoomNode* node, _DataInfo* dataInfo)
{
    auto* track = new KLMovementBoneData();
    track->init();
    // Files older than VERSION_COMBINED give frame durations instead of frame indexes.
    const bool combined = dataInfo->dataVersion < VERSION_COMBINED;
    const Children members(loader, node);
    for (int i = 0; i < members.size(); ++i)
    {
        LoomNode* member = members.at(i);
        if (isNamed(loader, member, A_NAME))
        {
            track->name = textOf(loader, member);
        }
        else if (isNamed(loader, member, A_MOVEMENT_DELAY))
        {
            track->delay = floatOf(loader, member);
        }
        else if (isNamed(loader, member, FRAME_DATA))
        {
            const Children frames(loader, member);
            for (int j = 0; j < frames.size(); ++j)
            {
                // decodeFrame never returns null, so the frame is used without a check.
                KLFrameData* frame = decodeFrame(loader, frames.at(j), dataInfo);
                track->addFrameData(frame);
                // Old files give durations only; the frame indexes follow from them.
                if (combined)
                {
                    // The frame starts where the earlier frames' durations end. Example: durations
                    // 3, 5 and 2 give frame indexes 0, 3 and 8, and the track duration ends at 10.
                    frame->frameID = saturatedInt(track->duration);
                    track->duration += static_cast<float>(frame->duration);
                }
                // The track holds the frame from here; this drops the decoder's reference.
                frame->release();
            }
        }
    }

    // Runs after all frames are in the track, since the unwrapping works across consecutive
    // frames.
    if (dataInfo->dataVersion < VERSION_CHANGE_ROTATION_RANGE)
    {
        unwrapSkews(track);
    }
    // Old files have no closing key frame: the last pose holds until the track's end.
    if (combined)
    {
        // Needs the summed duration above, so it comes after every frame has been added.
        appendClosingFrame(track);
    }
    return track;
}

KLFrameData* KLDataReaderHelper::decodeFrame(LoomLoader* loader, LoomNode* node, _DataInfo* dataInfo)
{
    auto* frame = new KLFrameData();
    // The pose members come first; this loop scans the same list for the frame's own members.
    decodeNode(frame, loader, node, dataInfo);
    // Old files are read for "dr" and new ones for "fi"; the other key is ignored, so a new file's
    // durations and an old file's indexes have no effect.
    const bool combined = dataInfo->dataVersion < VERSION_COMBINED;
    const Children members(loader, node);
    for (int i = 0; i < members.size(); ++i)
    {
        LoomNode* member = members.at(i);
        if (isNamed(loader, member, A_TWEEN_EASING))
        {
            frame->tweenEasing = intOf(loader, member);
        }
        else if (isNamed(loader, member, A_DISPLAY_INDEX))
        {
            frame->displayIndex = intOf(loader, member);
        }
        else if (isNamed(loader, member, A_BLEND_SRC))
        {
            // The integer is cast to the GL enum as it stands; a value intOf rejects becomes 0.
            frame->blendFunc.src = static_cast<GLenum>(intOf(loader, member));
        }
        else if (isNamed(loader, member, A_BLEND_DST))
        {
            frame->blendFunc.dst = static_cast<GLenum>(intOf(loader, member));
        }
        else if (isNamed(loader, member, A_TWEEN_FRAME))
        {
            frame->isTween = boolOf(loader, member);
        }
        else if (isNamed(loader, member, A_EVENT))
        {
            frame->eventName = textOf(loader, member);
        }
        else if (combined && isNamed(loader, member, A_DURATION))
        {
            frame->duration = intOf(loader, member);
        }
        else if (!combined && isNamed(loader, member, A_FRAME_INDEX))
        {
            frame->frameID = intOf(loader, member);
        }
        else if (isNamed(loader, member, A_EASING_PARAM))
        {
            readEasingParams(frame, loader, member);
        }
    }
    return frame;
}

KLTextureData* KLDataReaderHelper::decodeTexture(LoomLoader* loader, LoomNode* node)
{
    auto* texture = new KLTextureData();
    texture->init();
    // A null node gives zero members, so the record keeps its defaults.
    const Children members(loader, node);
    for (int i = 0; i < members.size(); ++i)
    {
        LoomNode* member = members.at(i);
        if (isNamed(loader, member, A_NAME))
        {
            texture->name = textOf(loader, member);
        }
        else if (isNamed(loader, member, A_WIDTH))
        {
            texture->width = floatOf(loader, member);
        }
        else if (isNamed(loader, member, A_HEIGHT))
        {
            texture->height = floatOf(loader, member);
        }
        else if (isNamed(loader, member, A_PIVOT_X))
        {
            texture->pivotX = floatOf(loader, member);
        }
        else if (isNamed(loader, member, A_PIVOT_Y))
        {
            texture->pivotY = floatOf(loader, member);
        }
        else if (isNamed(loader, member, CONTOUR_DATA))
        {
            addEachElement(
                loader, member, [&](LoomNode* contour) { return decodeContour(loader, contour); },
                [&](KLContourData* contour) { texture->addContourData(contour); });
        }
    }
    return texture;
}

KLContourData* KLDataReaderHelper::decodeContour(LoomLoader* loader, LoomNode* node)
{
    auto* contour = new KLContourData();
    contour->init();
    const Children members(loader, node);
    for (int i = 0; i < members.size(); ++i)
    {
        if (!isNamed(loader, members.at(i), VERTEX_POINT))
        {
            continue;
        }
        // Kept from the last vertex to the first, as the JSON form keeps them. A vertex's x and
        // y are its first and second child; one that is not there reads as 0.
        const Children vertices(loader, members.at(i));
        // Example: stored vertices A, B, C give the list C, B, A.
        for (int j = vertices.size() - 1; j >= 0; --j)
        {
            const Children point(loader, vertices.at(j));
            const float x = point.at(0) != nullptr ? floatOf(loader, point.at(0)) : 0.0f;
            const float y = point.at(1) != nullptr ? floatOf(loader, point.at(1)) : 0.0f;
            auto* vertex = new KLContourVertex2(x, y);
            // The list takes its own reference, so the local one is released right after.
            contour->vertexList.addObject(vertex);
            vertex->release();
        }
        // Only the first vertex member of the contour is used; later ones are ignored.
        break;
    }
    return contour;
}

} // namespace extension
} // namespace kiln
