#pragma once
// Loads armature files into the armature data manager. The form is chosen by the file's
// extension, compared exactly: ".xml" (XML), ".json" and ".ExportJson" (JSON), ".csb" (the
// binary export form); any other extension is read and discarded. Every accepted path is
// remembered, also when its file cannot be read, and is read once until removeConfigFile or
// purge forgets it. Nothing is reported: a failure shows only as data missing from the
// manager. Main thread only.

#include "kiln/base/KLObject.h"

#include <rapidjson/document.h>

#include <cstddef>
#include <string>

namespace tinyxml2
{
class XMLElement;
}

namespace kiln
{
namespace extension
{

class KLAnimationData;
class KLArmatureData;
class KLBaseData;
class KLBoneData;
class KLContourData;
class KLDisplayData;
class KLFrameData;
class KLMovementBoneData;
class KLMovementData;
class KLTextureData;
class LoomLoader;
class LoomNode;

// The state of one file load.
struct _DataInfo
{
    // Factor for positions read from JSON and binary files ("content_scale").
    float contentScale = 1.0f;
    // The path the load was asked for; what the load adds is recorded under it.
    std::string configFilePath;
    // configFilePath up to and including its last "/", or empty; prefixed to paths in the file.
    std::string baseFilePath;
    // The XML root's "version"; 0 until an XML file sets it.
    float xmlVersion = 0.0f;
    // The "version" of the armature decoded last; selects the version rules of later decoders.
    float dataVersion = 0.1f;
};

class KLDataReaderHelper : public KLObject
{
public:
    // The shared reader, allocated with one reference on the first call.
    static KLDataReaderHelper* sharedDataReaderHelper();
    // Forgets every loaded path and releases the shared reader.
    static void purge();

    ~KLDataReaderHelper() override = default;

    // Reads one armature file into the data manager, unless the exact path was read before.
    void addDataFromFile(const char* filePath);
    // Forgets the path, so that the next addDataFromFile reads its file again.
    void removeConfigFile(const char* configFile);

    // The XML form: armatures, then animations (each needs its armature in the manager), then
    // sub-textures.
    static void addDataFromCache(const char* fileContent, _DataInfo* dataInfo);
    // The JSON form: armatures, animations and textures, then (when the manager loads sprite
    // files) the sprite sheets listed in "config_file_path".
    static void addDataFromJsonCache(const char* fileContent, _DataInfo* dataInfo);
    // The binary form: members in their stored order, so "content_scale" and each armature's
    // version act on what follows them. The content may hold zero bytes, so its length comes
    // along; it must be writable (the container rewrites some texts in place). Content shorter
    // than the container's header, or that the container refuses, adds nothing.
    static void addDataFromBinaryCache(char* fileContent, size_t contentLength, _DataInfo* dataInfo);

    // The JSON decoders. Each returns a new record with one reference (not autoreleased) that
    // the caller adds to its container and then releases.
    static KLArmatureData* decodeArmature(const rapidjson::Value& json, _DataInfo* dataInfo);
    static KLBoneData* decodeBone(const rapidjson::Value& json, _DataInfo* dataInfo);
    static KLDisplayData* decodeBoneDisplay(const rapidjson::Value& json, _DataInfo* dataInfo);
    static KLAnimationData* decodeAnimation(const rapidjson::Value& json, _DataInfo* dataInfo);
    static KLMovementData* decodeMovement(const rapidjson::Value& json, _DataInfo* dataInfo);
    static KLMovementBoneData* decodeMovementBone(const rapidjson::Value& json, _DataInfo* dataInfo);
    static KLFrameData* decodeFrame(const rapidjson::Value& json, _DataInfo* dataInfo);
    static KLTextureData* decodeTexture(const rapidjson::Value& json);
    static KLContourData* decodeContour(const rapidjson::Value& json);
    // Fills the pose part of a bone or key frame.
    static void decodeNode(KLBaseData* node, const rapidjson::Value& json, _DataInfo* dataInfo);

    // The XML decoders, with the same ownership. An element that lacks its "name" gives null.
    static KLArmatureData* decodeArmature(const tinyxml2::XMLElement* armatureXML, _DataInfo* dataInfo);
    static KLBoneData* decodeBone(const tinyxml2::XMLElement* boneXML, _DataInfo* dataInfo);
    static KLDisplayData* decodeBoneDisplay(const tinyxml2::XMLElement* displayXML, _DataInfo* dataInfo);
    // Null also when the data manager holds no armature of the animation's name.
    static KLAnimationData* decodeAnimation(const tinyxml2::XMLElement* animationXML, _DataInfo* dataInfo);
    // Tracks for bones the armature does not have are left out.
    static KLMovementData* decodeMovement(const tinyxml2::XMLElement* movementXML, KLArmatureData* armatureData,
                                          _DataInfo* dataInfo);
    // parentXML: the track of the parent bone in the same movement, or null. Key frames are made
    // relative to the parent's key frame that covers them.
    static KLMovementBoneData* decodeMovementBone(const tinyxml2::XMLElement* movBoneXML,
                                                  const tinyxml2::XMLElement* parentXML, _DataInfo* dataInfo);
    static KLFrameData* decodeFrame(const tinyxml2::XMLElement* frameXML, const tinyxml2::XMLElement* parentFrameXML,
                                    _DataInfo* dataInfo);
    static KLTextureData* decodeTexture(const tinyxml2::XMLElement* textureXML, _DataInfo* dataInfo);
    static KLContourData* decodeContour(const tinyxml2::XMLElement* contourXML, _DataInfo* dataInfo);

    // The binary decoders, with the same ownership, on a loaded container. Children taken by
    // position that are not there leave the defaults.
    static KLArmatureData* decodeArmature(LoomLoader* loader, LoomNode* node, _DataInfo* dataInfo);
    static KLBoneData* decodeBone(LoomLoader* loader, LoomNode* node, _DataInfo* dataInfo);
    static void decodeNode(KLBaseData* baseData, LoomLoader* loader, LoomNode* node, _DataInfo* dataInfo);
    // Null when the display's second child is not its "displayType".
    static KLDisplayData* decodeBoneDisplay(LoomLoader* loader, LoomNode* node, _DataInfo* dataInfo);
    static KLAnimationData* decodeAnimation(LoomLoader* loader, LoomNode* node, _DataInfo* dataInfo);
    static KLMovementData* decodeMovement(LoomLoader* loader, LoomNode* node, _DataInfo* dataInfo);
    static KLMovementBoneData* decodeMovementBone(LoomLoader* loader, LoomNode* node, _DataInfo* dataInfo);
    static KLFrameData* decodeFrame(LoomLoader* loader, LoomNode* node, _DataInfo* dataInfo);
    // A null node gives the record with its defaults.
    static KLTextureData* decodeTexture(LoomLoader* loader, LoomNode* node);
    static KLContourData* decodeContour(LoomLoader* loader, LoomNode* node);

private:
    KLDataReaderHelper() = default;
};

// The keys of the three armature file forms (XML elements and attributes, JSON members).
// "mov" and "b" appear twice: once as XML element names, once as attribute or member names.
namespace armature_keys
{
constexpr const char* VERSION = "version";
constexpr const char* CONTENT_SCALE = "content_scale";
constexpr const char* ARMATURES = "armatures";
constexpr const char* ARMATURE = "armature";
constexpr const char* ARMATURE_DATA = "armature_data";
constexpr const char* ANIMATIONS = "animations";
constexpr const char* ANIMATION = "animation";
constexpr const char* ANIMATION_DATA = "animation_data";
constexpr const char* TEXTURE_ATLAS = "TextureAtlas";
constexpr const char* SUB_TEXTURE = "SubTexture";
constexpr const char* TEXTURE_DATA = "texture_data";
constexpr const char* CONFIG_FILE_PATH = "config_file_path";
constexpr const char* BONE = "b";
constexpr const char* BONE_DATA = "bone_data";
constexpr const char* A_NAME = "name";
constexpr const char* A_PARENT = "parent";
constexpr const char* DISPLAY = "d";
constexpr const char* DISPLAY_DATA = "display_data";
constexpr const char* A_IS_ARMATURE = "isArmature";
constexpr const char* A_DISPLAY_TYPE = "displayType";
constexpr const char* SKIN_DATA = "skin_data";
constexpr const char* A_PLIST = "plist";
constexpr const char* MOVEMENT = "mov";
constexpr const char* MOVEMENT_DATA = "mov_data";
constexpr const char* MOVEMENT_BONE_DATA = "mov_bone_data";
constexpr const char* FRAME = "f";
constexpr const char* FRAME_DATA = "frame_data";
constexpr const char* A_DURATION = "dr";
constexpr const char* A_DURATION_TO = "to";
constexpr const char* A_DURATION_TWEEN = "drTW";
constexpr const char* A_LOOP = "lp";
constexpr const char* A_TWEEN_EASING = "twE";
constexpr const char* A_EASING_NAN = "NaN";
constexpr const char* A_EASING_PARAM = "twEP";
constexpr const char* A_MOVEMENT_SCALE = "sc";
constexpr const char* A_MOVEMENT_DELAY = "dl";
constexpr const char* A_FRAME_INDEX = "fi";
constexpr const char* A_DISPLAY_INDEX = "dI";
constexpr const char* A_Z = "z";
constexpr const char* A_X = "x";
constexpr const char* A_Y = "y";
constexpr const char* A_KILN_X = "kiln_x";
constexpr const char* A_KILN_Y = "kiln_y";
constexpr const char* A_SCALE_X = "cX";
constexpr const char* A_SCALE_Y = "cY";
constexpr const char* A_SKEW_X = "kX";
constexpr const char* A_SKEW_Y = "kY";
constexpr const char* A_TWEEN_ROTATE = "twR";
constexpr const char* A_TWEEN_FRAME = "tweenFrame";
constexpr const char* A_EVENT = "evt";
constexpr const char* A_MOVEMENT = "mov";
constexpr const char* A_SOUND = "sd";
constexpr const char* A_SOUND_EFFECT = "sdE";
constexpr const char* A_BLEND_TYPE = "bd";
constexpr const char* A_BLEND_SRC = "bd_src";
constexpr const char* A_BLEND_DST = "bd_dst";
constexpr const char* COLOR_TRANSFORM = "colorTransform";
constexpr const char* A_ALPHA = "a";
constexpr const char* A_RED = "r";
constexpr const char* A_GREEN = "g";
constexpr const char* A_BLUE = "b";
constexpr const char* A_ALPHA_MUL = "aM";
constexpr const char* A_RED_MUL = "rM";
constexpr const char* A_GREEN_MUL = "gM";
constexpr const char* A_BLUE_MUL = "bM";
constexpr const char* A_COLOR = "color";
constexpr const char* A_WIDTH = "width";
constexpr const char* A_HEIGHT = "height";
constexpr const char* A_PIVOT_X = "pX";
constexpr const char* A_PIVOT_Y = "pY";
constexpr const char* A_KILN_PIVOT_X = "kiln_pX";
constexpr const char* A_KILN_PIVOT_Y = "kiln_pY";
constexpr const char* CONTOUR = "con";
constexpr const char* CONTOUR_DATA = "contour_data";
constexpr const char* CONTOUR_VERTEX = "con_vt";
constexpr const char* VERTEX_POINT = "vertex";
} // namespace armature_keys

} // namespace extension
} // namespace kiln
