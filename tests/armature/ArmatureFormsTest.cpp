// One armature written in each file form (twin.xml, twin.json, and the JSON put into the
// binary container) must give the same records, except where the forms are documented to
// differ; every such difference is asserted with the value each form gives.
#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "extensions/Loom/Armature/utils/KLArmatureDataManager.h"
#include "extensions/Loom/Armature/utils/KLDataReaderHelper.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "tests/common/LoomTestWriter.h"
#include "tests/common/UnheldNumberTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace kiln;
using namespace kiln::extension;

namespace
{

using Records = std::map<std::string, std::string>;

std::string fixtureText(const char* name)
{
    std::ifstream file(std::string(ORLUNE_FIXTURES) + "armature/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Four decimals: the forms reach the same radians through different float arithmetic.
std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    return std::string(text) == "-0.0000" ? "0.0000" : text;
}

void addPose(Records& records, const std::string& key, const KLBaseData& node)
{
    records[key + ".x"] = number(node.x);
    records[key + ".y"] = number(node.y);
    records[key + ".z"] = std::to_string(node.zOrder);
    records[key + ".skewX"] = number(node.skewX);
    records[key + ".skewY"] = number(node.skewY);
    records[key + ".scaleX"] = number(node.scaleX);
    records[key + ".scaleY"] = number(node.scaleY);
    records[key + ".tweenRotate"] = number(node.tweenRotate);
    records[key + ".colour"] = node.useColorInfo ? std::to_string(node.a) + "," + std::to_string(node.r) + "," +
                                                       std::to_string(node.g) + "," + std::to_string(node.b)
                                                 : "none";
}

void addArmature(Records& records, KLArmatureData* armature)
{
    KLDictElement* element = nullptr;
    KLDICT_FOREACH(&armature->boneDataDic, element)
    {
        auto* bone = static_cast<KLBoneData*>(element->getObject());
        const std::string key = "bone " + bone->name;
        addPose(records, key, *bone);
        records[key + ".parent"] = bone->parentName;
        records[key + ".displays"] = std::to_string(bone->displayDataList.count());
        for (unsigned int i = 0; i < bone->displayDataList.count(); ++i)
        {
            auto* display = static_cast<KLDisplayData*>(bone->displayDataList.objectAtIndex(i));
            const std::string displayKey = key + ".display " + std::to_string(i);
            records[displayKey + ".type"] = std::to_string(display->displayType);
            records[displayKey + ".name"] = display->displayName;
            if (auto* sprite = dynamic_cast<KLSpriteDisplayData*>(display))
            {
                addPose(records, displayKey + ".skin", sprite->skinData);
            }
        }
    }
}

void addFrame(Records& records, const std::string& key, KLFrameData* frame)
{
    addPose(records, key, *frame);
    records[key + ".frameID"] = std::to_string(frame->frameID);
    records[key + ".duration"] = std::to_string(frame->duration);
    records[key + ".easing"] = std::to_string(frame->tweenEasing);
    std::string params = std::to_string(frame->easingParamNumber);
    for (int i = 0; i < frame->easingParamNumber; ++i)
    {
        params += " " + number(frame->easingParams[i]);
    }
    records[key + ".easingParams"] = params;
    records[key + ".tween"] = frame->isTween ? "1" : "0";
    records[key + ".display"] = std::to_string(frame->displayIndex);
    records[key + ".blend"] = std::to_string(frame->blendFunc.src) + "," + std::to_string(frame->blendFunc.dst);
    records[key + ".event"] = frame->eventName;
}

void addAnimation(Records& records, KLAnimationData* animation)
{
    for (const std::string& name : animation->movementNames)
    {
        KLMovementData* movement = animation->getMovement(name.c_str());
        const std::string key = "movement " + name;
        records[key + ".duration"] = std::to_string(movement->duration);
        records[key + ".durationTo"] = std::to_string(movement->durationTo);
        records[key + ".durationTween"] = std::to_string(movement->durationTween);
        records[key + ".loop"] = movement->loop ? "1" : "0";
        records[key + ".easing"] = std::to_string(movement->tweenEasing);
        records[key + ".scale"] = number(movement->scale);
        KLDictElement* element = nullptr;
        KLDICT_FOREACH(&movement->movBoneDataDic, element)
        {
            auto* track = static_cast<KLMovementBoneData*>(element->getObject());
            const std::string trackKey = key + " track " + track->name;
            records[trackKey + ".delay"] = number(track->delay);
            records[trackKey + ".scale"] = number(track->scale);
            records[trackKey + ".duration"] = number(track->duration);
            records[trackKey + ".frames"] = std::to_string(track->frameList.count());
            for (unsigned int i = 0; i < track->frameList.count(); ++i)
            {
                addFrame(records, trackKey + " frame " + std::to_string(i), track->getFrameData(static_cast<int>(i)));
            }
        }
    }
}

void addTexture(Records& records, KLTextureData* texture)
{
    const std::string key = "texture " + texture->name;
    records[key + ".size"] = number(texture->width) + "x" + number(texture->height);
    records[key + ".pivot"] = number(texture->pivotX) + "," + number(texture->pivotY);
    std::string contours;
    KLObject* contour = nullptr;
    KLARRAY_FOREACH(&texture->contourDataList, contour)
    {
        contours += "[";
        KLObject* vertex = nullptr;
        KLARRAY_FOREACH(&static_cast<KLContourData*>(contour)->vertexList, vertex)
        {
            auto* point = static_cast<KLContourVertex2*>(vertex);
            contours += " (" + number(point->x) + "," + number(point->y) + ")";
        }
        contours += " ]";
    }
    records[key + ".contours"] = contours;
}

// Everything the load recorded under the config path, as key and value texts.
Records recordsOf(const char* configPath)
{
    KLArmatureDataManager* manager = KLArmatureDataManager::sharedArmatureDataManager();
    KLRelativeData* added = manager->getRelativeData(configPath);
    Records records;
    for (const std::string& name : added->armatures)
    {
        records["armature " + name] = number(manager->getArmatureData(name.c_str())->dataVersion);
        addArmature(records, manager->getArmatureData(name.c_str()));
    }
    for (const std::string& name : added->animations)
    {
        records["animation " + name] = name;
        addAnimation(records, manager->getAnimationData(name.c_str()));
    }
    for (const std::string& name : added->textures)
    {
        addTexture(records, manager->getTextureData(name.c_str()));
    }
    return records;
}

// A documented difference: the key and the value each of the two forms gives.
struct Difference
{
    const char* key;
    const char* first;
    const char* second;
};

// Every key whose values differ must be one of the documented differences, with exactly the
// documented values; every documented difference must show.
void expectSameExcept(const Records& first, const Records& second, const std::vector<Difference>& differences)
{
    std::map<std::string, const Difference*> documented;
    for (const Difference& difference : differences)
    {
        documented[difference.key] = &difference;
    }
    Records keys = first;
    keys.insert(second.begin(), second.end());
    for (const auto& entry : keys)
    {
        const std::string& key = entry.first;
        const auto a = first.find(key);
        const auto b = second.find(key);
        const std::string firstValue = a != first.end() ? a->second : "(missing)";
        const std::string secondValue = b != second.end() ? b->second : "(missing)";
        const auto known = documented.find(key);
        if (known == documented.end())
        {
            EXPECT_EQ(firstValue, secondValue) << key;
            continue;
        }
        EXPECT_EQ(known->second->first, firstValue) << key;
        EXPECT_EQ(known->second->second, secondValue) << key;
        documented.erase(known);
    }
    for (const auto& missing : documented)
    {
        ADD_FAILURE() << "no record " << missing.first;
    }
}

class ArmatureFormsTest : public testing::Test
{
protected:
    void TearDown() override
    {
        KLArmatureDataManager::purge();
        KLPoolManager::sharedPoolManager()->pop();
    }

    static _DataInfo dataInfoFor(const char* configPath)
    {
        _DataInfo dataInfo;
        dataInfo.configFilePath = configPath;
        dataInfo.baseFilePath = "anim/";
        return dataInfo;
    }

    static Records loadXml(const std::string& text = fixtureText("twin.xml"))
    {
        _DataInfo dataInfo = dataInfoFor("anim/twin.xml");
        KLDataReaderHelper::addDataFromCache(text.c_str(), &dataInfo);
        Records records = recordsOf("anim/twin.xml");
        KLArmatureDataManager::purge();
        return records;
    }

    static Records loadBinary(kiln::test::LoomTestWriter::Body body, const std::string& text = fixtureText("twin.json"))
    {
        std::vector<char> file;
        std::string error;
        EXPECT_TRUE(kiln::test::LoomTestWriter().write(text, body, &file, &error)) << error;
        _DataInfo dataInfo = dataInfoFor("anim/twin.csb");
        KLDataReaderHelper::addDataFromBinaryCache(file.data(), file.size(), &dataInfo);
        Records records = recordsOf("anim/twin.csb");
        KLArmatureDataManager::purge();
        return records;
    }

    static Records loadJson(const std::string& text = fixtureText("twin.json"))
    {
        _DataInfo dataInfo = dataInfoFor("anim/twin.json");
        KLDataReaderHelper::addDataFromJsonCache(text.c_str(), &dataInfo);
        Records records = recordsOf("anim/twin.json");
        KLArmatureDataManager::purge();
        return records;
    }
};

TEST_F(ArmatureFormsTest, XmlAndJsonGiveTheSameRecords)
{
    const Records xml = loadXml();
    const Records json = loadJson();
    // Both forms accumulate frame indexes, unwind skews (a chain back to the first key frame)
    // and close the track.
    EXPECT_EQ("5", xml.at("movement walk track body.frames"));
    EXPECT_EQ("12", xml.at("movement walk track body frame 3.frameID"));
    EXPECT_EQ("-6.2832", xml.at("movement walk track body frame 0.skewX"));
    EXPECT_EQ("-4.7124", xml.at("movement walk track body frame 1.skewX"));
    EXPECT_EQ("-1.5708", xml.at("movement walk track body frame 1.skewY"));

    expectSameExcept(xml, json,
                     {
                         // XML has one version for the whole file; the armature keeps the default.
                         {"armature twin", "0.1000", "0.2000"},
                         // Bones have a bind pose and sprite displays a skin in JSON only.
                         {"bone body.x", "0.0000", "5.0000"},
                         {"bone body.display 0.skin.x", "0.0000", "3.0000"},
                         // The XML form turns easing 2 into 3, has no movement scale and counts
                         // a positive delay from 1.
                         {"movement walk.easing", "3", "2"},
                         {"movement walk.scale", "1.0000", "2.0000"},
                         {"movement walk track arm.delay", "-0.5000", "0.5000"},
                         // Easing parameters exist in JSON only.
                         {"movement walk track body frame 0.easingParams", "0", "4 0.2500 0.5000 0.7500 1.0000"},
                         // XML key frames of a child bone are relative to the covering key frame
                         // of its parent (body at 10, -10); the closing frame copies that.
                         {"movement walk track arm frame 0.x", "20.0000", "30.0000"},
                         {"movement walk track arm frame 0.y", "10.0000", "0.0000"},
                         {"movement walk track arm frame 1.x", "20.0000", "30.0000"},
                         {"movement walk track arm frame 1.y", "10.0000", "0.0000"},
                         // XML stores no texture size; an XML pivot is derived from pixels and the
                         // size, where JSON's absent pivot is 0.
                         {"texture body.size", "0.0000x0.0000", "32.0000x64.0000"},
                         {"texture arm.size", "0.0000x0.0000", "4.0000x8.0000"},
                         {"texture arm.pivot", "0.0000,1.0000", "0.0000,0.0000"},
                     });
}

// The binary form holds the JSON document; it reads the same records, except that a texture
// without pivot keeps the class default where JSON reads 0.
TEST_F(ArmatureFormsTest, BinaryAndJsonGiveTheSameRecords)
{
    const Records json = loadJson();
    for (auto body : {kiln::test::LoomTestWriter::Body::Stored, kiln::test::LoomTestWriter::Body::Compressed})
    {
        SCOPED_TRACE(body == kiln::test::LoomTestWriter::Body::Stored ? "stored" : "compressed");
        const Records binary = loadBinary(body);
        EXPECT_EQ(json.size(), binary.size());
        expectSameExcept(binary, json, {{"texture arm.pivot", "0.5000,0.5000", "0.0000,0.0000"}});
    }
}

// A number, and whether a float and an int can hold it in the form's own reading (a leading
// integer such as the 1 of "1e99" is an int the XML and binary forms can hold).
using kiln::test::Unheld;
using kiln::test::unheldRowName;

// The keys that the readers turn into ints; every other number of the twin fixtures is a float.
const std::set<std::string> kIntKeys = {"dr",     "to",     "drTW",        "twE", "z",  "dI",
                                        "bd_src", "bd_dst", "displayType", "lp",  "bd", "isArmature"};

// The fixture text with the number of every key whose kind (int or float) the row's number is
// beyond replaced by `value`; the other numbers stay.
std::string replacedNumbers(const std::string& text, const std::regex& pattern, const Unheld& row,
                            const std::string& value)
{
    std::string result;
    auto last = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
    {
        const std::smatch& match = *it;
        const bool isInt = kIntKeys.count(match[2].str()) != 0;
        result.append(last, match[0].first);
        result += match[1].str();
        result += (isInt ? row.beyondInt : row.beyondFloat) ? value : match[3].str();
        result += match[4].str();
        last = match[0].second;
    }
    result.append(last, text.cend());
    return result;
}

// "key": number in the JSON fixture; key="number" in the XML one.
const std::regex kJsonNumber(R"re(("(\w+)":\s*)(-?[0-9.]+)())re");
const std::regex kXmlNumber(R"re(( (\w+)=")(-?[0-9.]+)("))re");

class UnheldXmlNumber : public ArmatureFormsTest, public testing::WithParamInterface<Unheld>
{
};

// An attribute whose number its int or float cannot hold is refused like one that holds no
// number: the value stays as it was.
TEST_P(UnheldXmlNumber, IsRefusedLikeAnAttributeWithoutANumber)
{
    const std::string text = fixtureText("twin.xml");
    const Records unheld = loadXml(replacedNumbers(text, kXmlNumber, GetParam(), GetParam().text));
    const Records none = loadXml(replacedNumbers(text, kXmlNumber, GetParam(), "x"));
    ASSERT_FALSE(none.empty());
    expectSameExcept(unheld, none, {});
}

INSTANTIATE_TEST_SUITE_P(Numbers, UnheldXmlNumber,
                         testing::Values(Unheld{"inf", true, true}, Unheld{"-inf", true, true},
                                         Unheld{"nan", true, true}, Unheld{"1e99", true, false},
                                         Unheld{"-1e99", true, false}, Unheld{"4294967296", false, true},
                                         Unheld{"-2147483649", false, true},
                                         Unheld{"99999999999999999999", false, true}),
                         unheldRowName);

class UnheldJsonNumber : public ArmatureFormsTest, public testing::WithParamInterface<Unheld>
{
};

// A member whose number its int or float cannot hold is refused like a member of the wrong kind:
// the reader's default stands.
TEST_P(UnheldJsonNumber, IsRefusedLikeAMemberOfTheWrongKind)
{
    const std::string text = fixtureText("twin.json");
    const Records unheld = loadJson(replacedNumbers(text, kJsonNumber, GetParam(), GetParam().text));
    const Records wrongKind = loadJson(replacedNumbers(text, kJsonNumber, GetParam(), "\"x\""));
    ASSERT_FALSE(wrongKind.empty());
    expectSameExcept(unheld, wrongKind, {});
}

INSTANTIATE_TEST_SUITE_P(Numbers, UnheldJsonNumber,
                         testing::Values(Unheld{"1e99", true, true}, Unheld{"-1e99", true, true},
                                         Unheld{"1e39", true, true}, Unheld{"4294967296", false, true},
                                         Unheld{"-2147483649", false, true}),
                         unheldRowName);

class UnheldBinaryNumber : public ArmatureFormsTest, public testing::WithParamInterface<Unheld>
{
};

// Binary values are texts, and a text that holds no number reads as 0; a number that the int or
// float cannot hold reads the same way.
TEST_P(UnheldBinaryNumber, ReadsAsATextWithoutANumber)
{
    const std::string text = fixtureText("twin.json");
    const auto body = kiln::test::LoomTestWriter::Body::Stored;
    const Records unheld =
        loadBinary(body, replacedNumbers(text, kJsonNumber, GetParam(), std::string("\"") + GetParam().text + "\""));
    const Records none = loadBinary(body, replacedNumbers(text, kJsonNumber, GetParam(), "\"x\""));
    ASSERT_FALSE(none.empty());
    expectSameExcept(unheld, none, {});
}

INSTANTIATE_TEST_SUITE_P(Texts, UnheldBinaryNumber,
                         testing::Values(Unheld{"inf", true, true}, Unheld{"-inf", true, true},
                                         Unheld{"nan", true, true}, Unheld{"1e99", true, false},
                                         Unheld{"-1e99", true, false}, Unheld{"1e400", true, false},
                                         Unheld{"4294967296", false, true}, Unheld{"-2147483649", false, true},
                                         Unheld{"99999999999999999999", false, true}),
                         unheldRowName);

} // namespace
