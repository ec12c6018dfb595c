/*
 * Builds the render component. serialize reads the members, renames the component, resolves the
 * path and plist file to full paths and dispatches on the resource type. Each builder hands its
 * node to setNode, which retains the new node and releases the old one. onEnter adds that node
 * under the owner and onExit removes it. Armatures come from JSON or binary data files and may
 * start a selected movement; GUI components are widget trees wrapped in a touch group.
 */
#include "extensions/Loom/components/KLComRender.h"

#include "extensions/Loom/Armature/KLArmature.h"
#include "extensions/Loom/Armature/utils/KLArmatureDataManager.h"
#include "extensions/Loom/components/ComponentData.h"
#include "extensions/Loom/components/SerializeData.h"
#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/Loom/reader/LoomLoader.h"
#include "extensions/widgets/ObjectFactory.h"
#include "extensions/widgets/TouchGroup.h"
#include "kiln/particle_nodes/KLParticleSystemQuad.h"
#include "kiln/platform/KLCommon.h"
#include "kiln/platform/KLFileUtils.h"
#include "kiln/sprites/KLSprite.h"
#include "kiln/sprites/KLSpriteFrameCache.h"
#include "kiln/tilemap_parallax_nodes/KLTMXTiledMap.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

namespace kiln
{
namespace extension
{

namespace
{

ObjectFactory::TInfo s_type("KLComRender", &KLComRender::createInstance);

// Positions of this component's members in the binary form.
constexpr int kFileDataPosition = 4;
constexpr int kSelectedActionPosition = 6;

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The file path from its last "." on, in upper case; the whole path unchanged without a ".".
std::string upperExtension(const std::string& filePath)
{
    // rfind takes the last dot, so "a.pvr.klz" gives ".KLZ". A path with no dot, such as "hero",
    // is returned unchanged and matches none of the extension checks.
    const std::string::size_type dot = filePath.rfind('.');
    if (dot == std::string::npos)
    {
        return filePath;
    }
    std::string extension = filePath.substr(dot);
    for (char& c : extension)
    {
        // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative
        // values.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return extension;
}

bool isJsonExtension(const std::string& extension)
{
    // Compared after upper-casing, so "hero.ExportJson" and "hero.json" both match.
    return extension == ".JSON" || extension == ".EXPORTJSON";
}

std::string fullPathOf(const char* name)
{
    // A null member yields an empty path; with it every builder returns false, since no extension
    // or substring matches.
    return name != nullptr ? KLFileUtils::sharedFileUtils()->fullPathForFilename(name) : std::string();
}

} // namespace

KLComRender::KLComRender() : m_pRender(nullptr)
{
    m_strName = "KLComRender";
}

KLComRender::~KLComRender()
{
    if (m_pRender != nullptr)
    {
        m_pRender->release();
    }
}

KLComRender* KLComRender::create()
{
    KLComRender* pRet = new KLComRender();
    if (pRet->init())
    {
        pRet->autorelease();
        return pRet;
    }
    delete pRet;
    return nullptr;
}

KLObject* KLComRender::createInstance()
{
    return KLComRender::create();
}

void KLComRender::onEnter()
{
    // Both checks matter: a component on no node, or one whose serialize built nothing, adds
    // nothing.
    if (m_pOwner != nullptr && m_pRender != nullptr)
    {
        m_pOwner->addChild(m_pRender);
    }
}

void KLComRender::onExit()
{
    if (m_pOwner != nullptr && m_pRender != nullptr)
    {
        // The component keeps its own retain, so the node outlives the removal and a later onEnter
        // adds it again.
        m_pOwner->removeChild(m_pRender, true);
    }
}

KLNode* KLComRender::getNode()
{
    return m_pRender;
}

void KLComRender::setNode(KLNode* pNode)
{
    // Retaining before releasing keeps the node alive when the node already held is set again.
    if (pNode != nullptr)
    {
        pNode->retain();
    }
    if (m_pRender != nullptr)
    {
        m_pRender->release();
    }
    m_pRender = pNode;
}

bool KLComRender::readJson(const char* pszFileName, rapidjson::Document& doc)
{
    if (pszFileName == nullptr)
    {
        return false;
    }
    return readJsonFile(KLFileUtils::sharedFileUtils()->fullPathForFilename(pszFileName).c_str(), doc);
}

bool KLComRender::serialize(void* r)
{
    const SerializeData* data = static_cast<const SerializeData*>(r);
    ComponentMembers members;
    if (!readMembers(data, kFileDataPosition, &members))
    {
        return false;
    }
    // A description missing any of these is left before the component takes its name.
    if (members.className == nullptr || !members.hasFileData ||
        (members.path == nullptr && members.plistFile == nullptr))
    {
        return false;
    }
    setName(members.name != nullptr ? members.name : members.className);

    const std::string filePath = fullPathOf(members.path);
    const std::string plistPath = fullPathOf(members.plistFile);
    // Type 0 builds from the path alone; type 1 needs the plist and looks the frame up by the
    // path. Any other type fails after the rename.
    switch (members.resourceType)
    {
    case 0:
        return buildFromFiles(members, *data, filePath);
    case 1:
        return buildSheetSprite(members.className, filePath, plistPath);
    default:
        return false;
    }
}

bool KLComRender::buildFromFiles(const ComponentMembers& members, const SerializeData& data,
                                 const std::string& filePath)
{
    const std::string className = members.className;
    KLNode* node = nullptr;
    // Class and file must agree: a KLSprite whose path has neither ".png" nor ".pvr.klz" builds
    // nothing. The substring may appear anywhere, so "a.png.bak" also passes.
    if (className == "KLSprite" && (contains(filePath, ".png") || contains(filePath, ".pvr.klz")))
    {
        node = KLSprite::create(filePath.c_str());
    }
    else if (className == "KLTMXTiledMap" && contains(filePath, ".tmx"))
    {
        node = KLTMXTiledMap::create(filePath.c_str());
    }
    else if (className == "KLParticleSystemQuad" && contains(filePath, ".plist"))
    {
        node = KLParticleSystemQuad::create(filePath.c_str());
        if (node != nullptr)
        {
            // Placed at (0, 0), so once the node is added as the owner's child the emitter sits at
            // the owner's origin.
            node->setPosition(KLPoint(0, 0));
        }
    }
    else if (className == "KLArmature")
    {
        // The armature and GUI builders set the node themselves and return their own result.
        return buildArmature(data, filePath);
    }
    else if (className == "GUIComponent")
    {
        return buildWidgetTree(filePath);
    }
    // An unknown class name, or a class whose file check failed, also reaches this point with no
    // node.
    if (node == nullptr)
    {
        return false;
    }
    setNode(node);
    return true;
}

bool KLComRender::buildSheetSprite(const char* className, const std::string& filePath, const std::string& plistPath)
{
    if (std::string(className) != "KLSprite")
    {
        return false;
    }
    // The image path is the plist path up to its first ".plist", plus ".png": "ui/sheet.plist"
    // gives "ui/sheet.png".
    const std::string::size_type at = plistPath.find(".plist");
    if (at == std::string::npos)
    {
        return false;
    }
    const std::string imagePath = plistPath.substr(0, at) + ".png";
    KLSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(plistPath.c_str(), imagePath.c_str());
    // The frame is looked up by the resolved path of "path", as the editor stores it.
    KLSprite* sprite = KLSprite::createWithSpriteFrameName(filePath.c_str());
    if (sprite == nullptr)
    {
        return false;
    }
    setNode(sprite);
    return true;
}

bool KLComRender::buildArmature(const SerializeData& data, const std::string& filePath)
{
    // "hero.ExportJson" gives ".EXPORTJSON" and takes the JSON route; "hero.csb" gives ".CSB" and
    // takes the binary route; anything else fails.
    const std::string extension = upperExtension(filePath);
    if (isJsonExtension(extension))
    {
        return buildArmatureFromJson(data, filePath);
    }
    if (extension == ".CSB")
    {
        return buildArmatureFromBinary(data, filePath);
    }
    return false;
}

bool KLComRender::buildArmatureFromJson(const SerializeData& data, const std::string& filePath)
{
    // A local document: only the first armature's name is needed, so the parsed data are dropped
    // on return.
    rapidjson::Document document(nullptr, 1024);
    if (!readJson(filePath.c_str(), document))
    {
        KLLog("read json file[%s] error!\n", filePath.c_str());
        return false;
    }
    JsonValueHelper* helper = JsonValueHelper::sharedHelper();
    const rapidjson::Value& firstArmature = helper->getArrayItem(document, "armature_data", 0);
    // A file without armature data names no armature to build; an entry without a name builds
    // the empty armature.
    if (!helper->isNotNull(firstArmature))
    {
        return false;
    }
    return attachArmature(data, filePath, helper->getStringValue(firstArmature, "name", nullptr));
}

bool KLComRender::buildArmatureFromBinary(const SerializeData& data, const std::string& filePath)
{
    const std::string fullPath = KLFileUtils::sharedFileUtils()->fullPathForFilename(filePath.c_str());
    unsigned long size = 0;
    // Declared before the loader, so the bytes are freed only after the loader is gone.
    std::unique_ptr<unsigned char[]> bytes(KLFileUtils::sharedFileUtils()->getFileData(fullPath.c_str(), "rb", &size));
    // An empty file, or one that starts with a zero byte, is rejected before the loader sees it.
    if (bytes == nullptr || size == 0 || bytes[0] == 0)
    {
        return false;
    }
    LoomLoader loader;
    if (!loader.LoadFromBuffer(reinterpret_cast<char*>(bytes.get()), size))
    {
        return false;
    }
    LoomNode* root = loader.GetRootLoomNode();
    if (root->GetType(&loader) != 3)
    {
        return false;
    }
    bool built = false;
    LoomNode* members = root->GetChildArray(&loader);
    // Scans every top-level member. Only "armature_data" with at least one entry is used, and of
    // it only the first entry's fields.
    for (int i = 0; i < root->GetChildCount(); ++i)
    {
        if (std::strcmp(members[i].GetName(&loader), "armature_data") != 0 || members[i].GetChildCount() < 1)
        {
            continue;
        }
        LoomNode* first = members[i].GetChildArray(&loader);
        LoomNode* fields = first->GetChildArray(&loader);
        for (int j = 0; j < first->GetChildCount(); ++j)
        {
            // Each "name" builds its armature; a later one replaces the node an earlier one built.
            if (std::strcmp(fields[j].GetName(&loader), "name") == 0 &&
                attachArmature(data, filePath, fields[j].GetValue(&loader)))
            {
                built = true;
            }
        }
    }
    // True when at least one name built an armature; the node then held is the last one built.
    return built;
}

bool KLComRender::attachArmature(const SerializeData& data, const std::string& filePath, const char* armatureName)
{
    KLArmatureDataManager* manager = KLArmatureDataManager::sharedArmatureDataManager();
    if (manager == nullptr)
    {
        return false;
    }
    // The file's data go into the shared manager before the armature is created by name.
    manager->addArmatureFileInfo(filePath.c_str());
    KLArmature* armature = KLArmature::create(armatureName);
    if (armature == nullptr)
    {
        return false;
    }
    // The node is held before the movement lookup, so an absent or empty movement still leaves the
    // armature in place and returns true.
    setNode(armature);

    const char* movement = nullptr;
    if (data.jsonValue != nullptr)
    {
        movement = JsonValueHelper::sharedHelper()->getStringValue(*data.jsonValue, "selectedactionname", nullptr);
    }
    else
    {
        movement = loomMemberText(data, kSelectedActionPosition);
    }
    // The binary form always stores the member; an empty text selects no movement.
    if (movement != nullptr && movement[0] != '\0' && armature->getAnimation() != nullptr)
    {
        armature->getAnimation()->play(movement, -1, -1, -1, 10000);
    }
    return true;
}

bool KLComRender::buildWidgetTree(const std::string& filePath)
{
    const std::string extension = upperExtension(filePath);
    ui::Widget* widget = nullptr;
    // Only JSON and CSB extensions are read; any other extension leaves widget null, and the call
    // returns false.
    if (isJsonExtension(extension))
    {
        widget = GUIReader::sharedReader()->widgetFromJsonFile(filePath.c_str());
    }
    else if (extension == ".CSB")
    {
        widget = GUIReader::sharedReader()->widgetFromBinaryFile(filePath.c_str());
    }
    if (widget == nullptr)
    {
        return false;
    }
    ui::TouchGroup* group = ui::TouchGroup::create();
    if (group == nullptr)
    {
        return false;
    }
    // The group, not the widget itself, becomes the render node that onEnter adds under the owner.
    group->addWidget(widget);
    setNode(group);
    return true;
}

} // namespace extension
} // namespace kiln
