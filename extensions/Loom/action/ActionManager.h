#pragma once
// The UI action lists of every loaded layout file. Each layout reader hands the file's
// "animation" section here once its widget tree is complete; the lists are read into action
// objects, bound to that tree's widgets through their action tags, and kept per file under the
// file's last path component ("layer/start1.json" -> "start1.json"). Loading a file of the same
// last name again replaces its lists. The widgets are not retained: a list kept after its tree
// has gone is unbound and plays, stops and steps nothing. Main thread only.

#include "kiln/base/KLObject.h"

#include <rapidjson/document.h>

#include <string>

namespace kiln
{

class KLArray;
class KLDictionary;

namespace extension
{

class ActionObject;
class LoomLoader;
class LoomNode;

class ActionManager : public KLObject
{
public:
    // Created on the first call; lives until the process ends.
    static ActionManager* sharedManager();

    // Empties and releases the dictionary.
    ~ActionManager() override;

    // Reads the "animation" value of a layout file (any kind; a missing or null one gives an
    // empty list) and stores its action objects under the file key of `fileName`. `root` is
    // the widget tree built from that file. A null file name counts as empty.
    void loadActionsFromJson(const char* fileName, const rapidjson::Value& animation, KLObject* root);
    // The binary form of the same, from the file's "animation" node: its first "actionlist"
    // child holds the action objects; without one an empty list is stored.
    void loadActionsFromBinary(const char* fileName, KLObject* root, LoomLoader* loader, LoomNode* animation);

    // The ActionObjects stored for the file (looked up by the file key of `fileName`), null
    // when none were loaded for it.
    KLArray* getActionList(const char* fileName) const;
    // The first action object of that name in the file's list, or null.
    ActionObject* getActionByName(const char* fileName, const char* actionName) const;

    // The part of the name after its last "/".
    static std::string fileKeyOf(const char* fileName);

private:
    ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    KLDictionary* m_pActionDic;
};

} // namespace extension
} // namespace kiln
