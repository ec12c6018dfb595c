/*
 * Builds the audio component. It sends every sound call to the shared audio engine and keeps only
 * the last file path and the loop flag. serialize reads the members and the loop flag, renames the
 * component, then, by class name, either preloads and starts background music or preloads an
 * effect. onExit stops the music (passing the release flag on) and all effects; onEnter does
 * nothing.
 */
#include "extensions/Loom/components/KLComAudio.h"

#include "audio/SimpleAudioEngine.h"
#include "extensions/Loom/components/ComponentData.h"
#include "extensions/Loom/components/SerializeData.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/Loom/reader/WidgetReader.h"
#include "extensions/widgets/ObjectFactory.h"
#include "kiln/platform/KLFileUtils.h"

#include <string>

using KilnAudio::SimpleAudioEngine;

namespace kiln
{
namespace extension
{

namespace
{

ObjectFactory::TInfo s_type("KLComAudio", &KLComAudio::createInstance);

// Positions of this component's members in the binary form.
constexpr int kFileDataPosition = 4;
constexpr int kLoopPosition = 5;

// The JSON form wins whenever a JSON value is present, and the binary member is read only
// otherwise. A missing member, or text that converts to 0, gives false; text "1" gives true.
bool readLoop(const SerializeData& data)
{
    if (data.jsonValue != nullptr)
    {
        return JsonValueHelper::sharedHelper()->getIntValue(*data.jsonValue, "loop", 0) != 0;
    }
    const char* text = loomMemberText(data, kLoopPosition);
    return text != nullptr && WidgetReader::valueToInt(text) != 0;
}

} // namespace

KLComAudio::KLComAudio() : m_bLoop(false)
{
    m_strName = "KLComAudio";
}

KLComAudio::~KLComAudio() {}

KLComAudio* KLComAudio::create()
{
    KLComAudio* pRet = new KLComAudio();
    if (pRet->init())
    {
        pRet->autorelease();
        return pRet;
    }
    delete pRet;
    return nullptr;
}

KLObject* KLComAudio::createInstance()
{
    return KLComAudio::create();
}

void KLComAudio::onEnter() {}

void KLComAudio::onExit()
{
    stopBackgroundMusic(true);
    stopAllEffects();
}

bool KLComAudio::isEnabled() const
{
    return m_bEnabled;
}

void KLComAudio::setEnabled(bool b)
{
    m_bEnabled = b;
}

bool KLComAudio::serialize(void* r)
{
    const SerializeData* data = static_cast<const SerializeData*>(r);
    ComponentMembers members;
    if (!readMembers(data, kFileDataPosition, &members))
    {
        return false;
    }
    if (members.className == nullptr || !members.hasFileData || members.path == nullptr || members.resourceType != 0)
    {
        return false;
    }
    const bool loop = readLoop(*data);
    setName(members.name != nullptr ? members.name : members.className);
    // This check comes after the rename, so a serialize that fails on an empty path has still
    // renamed the component.
    if (members.path[0] == '\0')
    {
        return false;
    }
    const std::string filePath = KLFileUtils::sharedFileUtils()->fullPathForFilename(members.path);
    const std::string className = members.className;
    // The facade deals with a file it cannot find or play; the component does not look.
    if (className != "KLBackgroundAudio" && className != "KLComAudio")
    {
        // Any other class name returns false here, after the rename, with nothing preloaded.
        return false;
    }
    if (className == "KLBackgroundAudio")
    {
        preloadBackgroundMusic(filePath.c_str());
        // The flag is set after preloading because preloadBackgroundMusic resets it to false;
        // swapping these lines would always store false.
        setLoop(loop);
        playBackgroundMusic(filePath.c_str(), loop);
    }
    else
    {
        // An effect keeps no loop flag: it loops only when someone plays it looped.
        preloadEffect(filePath.c_str());
    }
    return true;
}

void KLComAudio::preloadBackgroundMusic(const char* pszFilePath)
{
    SimpleAudioEngine::sharedEngine()->preloadBackgroundMusic(pszFilePath);
    // Records the path and clears the loop flag; for background music, serialize sets the flag
    // again right after.
    setFile(pszFilePath);
    setLoop(false);
}

void KLComAudio::playBackgroundMusic(const char* pszFilePath, bool bLoop)
{
    SimpleAudioEngine::sharedEngine()->playBackgroundMusic(pszFilePath, bLoop);
}

void KLComAudio::stopBackgroundMusic(bool bReleaseData)
{
    SimpleAudioEngine::sharedEngine()->stopBackgroundMusic(bReleaseData);
}

void KLComAudio::preloadEffect(const char* pszFilePath)
{
    SimpleAudioEngine::sharedEngine()->preloadEffect(pszFilePath);
    setFile(pszFilePath);
    setLoop(false);
}

void KLComAudio::stopAllEffects()
{
    SimpleAudioEngine::sharedEngine()->stopAllEffects();
}

void KLComAudio::setFile(const char* pszFilePath)
{
    // A null path stores the empty string, so getFile never returns null.
    m_strFilePath = pszFilePath != nullptr ? pszFilePath : "";
}

void KLComAudio::setLoop(bool bLoop)
{
    m_bLoop = bLoop;
}

} // namespace extension
} // namespace kiln
