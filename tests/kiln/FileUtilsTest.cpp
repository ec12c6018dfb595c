/*
 * Exercises the shared file-utilities singleton against a fixture tree and a throwaway temp
 * directory. It covers how search paths and resolution subfolders combine into candidate paths,
 * when resolved paths are kept in or dropped from the cache, and how a filename lookup dictionary
 * renames requests. It also covers reading plain files and zip members, and where the writable and
 * resource roots come from. SetUp points the resource root at the fixture tree, rebuilds the
 * singleton and makes a fresh temp directory; TearDown purges the singleton, clears the root and
 * deletes that directory. Tests that purge partway through fetch the singleton again into fu
 * before using it.
 */
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLString.h"
#include "kiln/platform/KLFileUtils.h"
#include "kiln/platform/linux/KLFileUtilsIOS.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace kiln;

namespace
{

// ORLUNE_FIXTURES is a string-literal macro, joined to the suffix by adjacent-literal
// concatenation; relative names in most tests resolve under this directory.
const std::string kRoot = ORLUNE_FIXTURES "files/root/";
// A sibling of the resource root, so archives here are reached only by absolute path.
const std::string kZips = ORLUNE_FIXTURES "files/zip/";

std::string makeTempDir()
{
    // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable array
    // rather than a pointer to a literal.
    char templ[] = "/tmp/orlune-fileutils-XXXXXX";
    const char* dir = ::mkdtemp(templ);
    // An empty string signals failure, which SetUp asserts against; the trailing slash lets
    // callers append file names directly.
    return dir != nullptr ? std::string(dir) + "/" : std::string();
}

void writeText(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    // ASSERT_* inside a void helper returns from this helper only; the calling test keeps running
    // with the failure recorded.
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

bool isDirectory(const std::string& path)
{
    struct stat info;
    // stat follows symlinks, so this is true when the path exists and resolves to a directory.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Reads through the file utilities; "<null>" when nothing came back.
std::string readAll(const char* name, unsigned long* size)
{
    // The buffer belongs to the caller and is freed with delete[]; size is an out-parameter that
    // getFileData also writes on failure.
    unsigned char* data = KLFileUtils::sharedFileUtils()->getFileData(name, "rb", size);
    if (data == nullptr)
    {
        return "<null>";
    }
    // Built from pointer plus length, so an empty file gives "" and stays distinct from the
    // "<null>" failure marker.
    std::string text(reinterpret_cast<char*>(data), *size);
    delete[] data;
    return text;
}

class FileUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The root is set before the singleton is rebuilt, so the fresh instance with its default
        // search lists resolves against the fixture tree.
        KLFileUtilsIOS::setResourceRoot(kRoot);
        KLFileUtils::purgeFileUtils();
        fu = KLFileUtils::sharedFileUtils();
        temp = makeTempDir();
        ASSERT_FALSE(temp.empty());
    }

    void TearDown() override
    {
        // The purge runs before the root is cleared. The temp tree goes last because cases leave
        // files and a fifo in it.
        KLFileUtils::purgeFileUtils();
        KLFileUtilsIOS::setResourceRoot("");
        KLPoolManager::sharedPoolManager()->pop();
        std::filesystem::remove_all(temp);
    }

    // Not owned by the test; it is reassigned whenever a test purges and rebuilds the singleton.
    KLFileUtils* fu = nullptr;
    std::string temp;
};

TEST_F(FileUtilsTest, SearchPathsAndResolutionsDecideWhichFileWins)
{
    fu->setSearchPaths({"a", "b"});
    fu->setSearchResolutionsOrder({"hd"});
    // Entries gain a trailing slash, and the root "" is appended last; resolution subfolders are
    // normalised the same way.
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"a/", "b/", ""}));
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (std::vector<std::string>{"hd/", ""}));

    // Candidates in order: a/img/hd/, a/img/, b/img/hd/, b/img/, img/hd/, img/.
    struct Case
    {
        const char* name;
        const char* winner; // relative to the resource root; null: not found
    } cases[] = {
        {"img/p1.png", "a/img/hd/p1.png"},
        {"img/p2.png", "a/img/p2.png"},
        {"img/p3.png", "b/img/hd/p3.png"},
        {"img/p4.png", "b/img/p4.png"},
        {"img/p5.png", "img/hd/p5.png"},
        {"img/p6.png", "img/p6.png"},
        {"top.txt", "top.txt"},
        {"img/p7.png", nullptr},
        {"nowhere.png", nullptr},
    };
    for (const Case& c : cases)
    {
        // Found names come back as absolute paths under kRoot, and unfound ones unchanged. For
        // example, img/p2.png has no a/img/hd/p2.png, so the second candidate a/img/p2.png wins;
        // img/p7.png matches no candidate and is returned as given.
        std::string expected = c.winner != nullptr ? kRoot + c.winner : c.name;
        EXPECT_EQ(fu->fullPathForFilename(c.name), expected) << c.name;
    }
}

TEST_F(FileUtilsTest, SearchListMaintenance)
{
    // A fresh instance searches only the root with no resolution subfolder.
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{""}));
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (std::vector<std::string>{""}));

    // Absolute entries are kept as they are; an entry equal to the root stops the root being appended.
    fu->setSearchPaths({"x/", "/abs", ""});
    // "/abs" only gains a slash, and because "" is already listed no second root is appended.
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"x/", "/abs/", ""}));
    fu->addSearchPath("y");
    fu->removeSearchPath("x");
    fu->removeSearchPath("not-there");
    // addSearchPath appends after the root entry, removeSearchPath matches a name given without
    // its slash, and removing an absent entry changes nothing.
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"/abs/", "", "y/"}));

    fu->setSearchResolutionsOrder({"", "sd"});
    fu->addSearchResolutionsOrder("raw");
    // Unlike the set call, addSearchResolutionsOrder stores "raw" without adding a slash, and no
    // extra "" is appended.
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (std::vector<std::string>{"", "sd/", "raw"}));
}

TEST_F(FileUtilsTest, CacheKeepsAnswersUntilAnOperationEmptiesIt)
{
    // Empty; it only gives setFilenameLookupDictionary something to install.
    KLDictionary* lookup = KLDictionary::create();
    struct Case
    {
        const char* operation;
        std::function<void(KLFileUtils*)> run;
        bool empties;
    } cases[] = {
        {"purgeCachedEntries", [](KLFileUtils* f) { f->purgeCachedEntries(); }, true},
        {"setSearchPaths", [&](KLFileUtils* f) { f->setSearchPaths({temp}); }, true},
        {"setSearchResolutionsOrder", [](KLFileUtils* f) { f->setSearchResolutionsOrder({}); }, true},
        {"setFilenameLookupDictionary", [&](KLFileUtils* f) { f->setFilenameLookupDictionary(lookup); }, true},
        {"addSearchPath", [](KLFileUtils* f) { f->addSearchPath("elsewhere"); }, false},
        {"removeSearchPath", [](KLFileUtils* f) { f->removeSearchPath("elsewhere"); }, false},
        {"addSearchResolutionsOrder", [](KLFileUtils* f) { f->addSearchResolutionsOrder("hd/"); }, false},
    };
    for (const Case& c : cases)
    {
        // Re-setting the search paths each round empties whatever the previous round left cached.
        fu->setSearchPaths({temp});
        writeText(temp + "f.txt", "x");
        // Caches temp/f.txt; the file is then deleted, so only a cached answer can still name it.
        ASSERT_EQ(fu->fullPathForFilename("f.txt"), temp + "f.txt");
        ::unlink((temp + "f.txt").c_str());
        c.run(fu);
        // A stale full path means the operation kept the cache; the bare name means it emptied the
        // cache and the lookup really failed.
        EXPECT_EQ(fu->fullPathForFilename("f.txt"), c.empties ? "f.txt" : temp + "f.txt") << c.operation;
    }
}

TEST_F(FileUtilsTest, FailuresAndAbsoluteNamesAreNotCached)
{
    fu->setSearchPaths({temp});
    // A miss is not cached, so the file created next is found on the very next lookup.
    EXPECT_EQ(fu->fullPathForFilename("late.txt"), "late.txt");
    writeText(temp + "late.txt", "x");
    EXPECT_EQ(fu->fullPathForFilename("late.txt"), temp + "late.txt");

    // A missing absolute name is returned as given; an empty or null name gives "".
    EXPECT_EQ(fu->fullPathForFilename("/no/such/file.png"), "/no/such/file.png");
    EXPECT_EQ(fu->fullPathForFilename(""), "");
    EXPECT_EQ(fu->fullPathForFilename(nullptr), "");
}

TEST_F(FileUtilsTest, FileExistenceUnderRootAndAbsolute)
{
    // Relative names are checked through the search paths (here only the root), and absolute names
    // are checked directly.
    EXPECT_TRUE(fu->isFileExist("img/p6.png"));
    EXPECT_TRUE(fu->isFileExist("top.txt"));
    EXPECT_TRUE(fu->isFileExist(kRoot + "top.txt"));
    EXPECT_FALSE(fu->isFileExist("img/p7.png"));
    EXPECT_FALSE(fu->isFileExist(""));
    EXPECT_FALSE(fu->isFileExist("/no/such/file"));
    // Only a leading slash counts as absolute; an empty string is not absolute.
    EXPECT_TRUE(fu->isAbsolutePath("/x"));
    EXPECT_FALSE(fu->isAbsolutePath("x/y"));
    EXPECT_FALSE(fu->isAbsolutePath(""));
}

TEST_F(FileUtilsTest, LookupDictionaryRenamesOnlyFromVersionOne)
{
    struct Case
    {
        const char* file;
        std::string alias; // where "alias.png" resolves afterwards
    } cases[] = {
        {"lookup-v1.plist", kRoot + "img/p6.png"},
        {"lookup-v2.plist", "alias.png"},
        {"lookup-noversion.plist", "alias.png"},
        {"lookup-nometadata.plist", "alias.png"},
        {"missing.plist", "alias.png"},
    };
    for (const Case& c : cases)
    {
        // Each round rebuilds the singleton so the previous round's dictionary cannot carry over.
        KLFileUtils::purgeFileUtils();
        fu = KLFileUtils::sharedFileUtils();
        fu->loadFilenameLookupDictionaryFromFile(c.file);
        // Only the version-1 file renames alias.png to img/p6.png. Every other file, including a
        // missing one, leaves the name unresolved.
        EXPECT_EQ(fu->fullPathForFilename("alias.png"), c.alias) << c.file;
        // An empty replacement keeps the requested name.
        EXPECT_EQ(fu->getNewFilename("empty.png"), "empty.png") << c.file;
    }
}

TEST_F(FileUtilsTest, FullPathFromRelativeFile)
{
    // The last component of the relative file is replaced: "dir/sub/a.plist" keeps "dir/sub/" and
    // gains "b.png"; with no slash only the name is returned.
    EXPECT_STREQ(fu->fullPathFromRelativeFile("b.png", "dir/sub/a.plist"), "dir/sub/b.png");
    EXPECT_STREQ(fu->fullPathFromRelativeFile("b.png", "a.plist"), "b.png");
    EXPECT_STREQ(fu->fullPathFromRelativeFile("b.png", "/abs/a.plist"), "/abs/b.png");

    fu->loadFilenameLookupDictionaryFromFile("lookup-v1.plist");
    // The lookup renames alias.png to img/p6.png first, then the result is joined to "dir/"
    // without any search under the root.
    EXPECT_STREQ(fu->fullPathFromRelativeFile("alias.png", "dir/a.plist"), "dir/img/p6.png");
}

TEST_F(FileUtilsTest, GetFileDataReadsRegularFilesOnly)
{
    std::string fifo = temp + "pipe";
    // A fifo has no writer here, so opening it for reading could wait forever; the reader must
    // refuse non-regular files.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case
    {
        std::string name;
        std::string content; // "<null>": nothing read
    } cases[] = {
        {"top.txt", "top.txt"}, {"img/p6.png", "img/p6.png"}, {kRoot + "top.txt", "top.txt"},
        {"empty.txt", ""},      {"missing.txt", "<null>"},    {"img", "<null>"}, // a directory under the root
        {temp, "<null>"},                                                        // an absolute directory
        {fifo, "<null>"},                                                        // must neither block nor allocate
    };
    for (const Case& c : cases)
    {
        // Seeded with 99 so the test can tell the out-parameter was written: 0 on every failure.
        unsigned long size = 99;
        EXPECT_EQ(readAll(c.name.c_str(), &size), c.content) << c.name;
        EXPECT_EQ(size, c.content == "<null>" ? 0u : c.content.size()) << c.name;
    }

    // An empty file is a zero-length allocation, not null.
    unsigned long size = 99;
    // Text mode "r" reads the same bytes here as "rb".
    unsigned char* data = fu->getFileData("empty.txt", "r", &size);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    delete[] data;
    // A null name gives null and still zeroes size.
    EXPECT_EQ(fu->getFileData(nullptr, "rb", &size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(FileUtilsTest, ZipMembers)
{
    std::string deflated;
    // 40 copies of "orlune " make 280 bytes of highly repetitive text, stored deflated in the
    // archive.
    for (int i = 0; i < 40; ++i)
    {
        deflated += "orlune ";
    }
    struct Case
    {
        std::string archive;
        const char* member;
        std::string content; // "<null>": nothing read
    } cases[] = {
        {kZips + "tiny.zip", "hello.txt", "hello zip\n"},
        {kZips + "tiny.zip", "dir/deflated.txt", deflated},
        {kZips + "tiny.zip", "empty.txt", ""},
        {kZips + "tiny.zip", "HELLO.TXT", "<null>"}, // member names are case-sensitive
        {kZips + "tiny.zip", "absent.txt", "<null>"},
        {kZips + "tiny.zip", nullptr, "<null>"},
        {kZips + "crc.zip", "hello.txt", "<null>"},         // damaged bytes fail the CRC
        {kZips + "size.zip", "dir/deflated.txt", "<null>"}, // declared size larger than the data
        {kZips + "truncated.zip", "hello.txt", "<null>"},
        {kZips + "missing.zip", "hello.txt", "<null>"},
        {kRoot + "top.txt", "hello.txt", "<null>"}, // not an archive
        {"", "hello.txt", "<null>"},
    };
    for (const Case& c : cases)
    {
        unsigned long size = 99;
        // Archive paths are used as given; the empty and non-archive paths must fail like missing
        // ones.
        unsigned char* data = fu->getFileDataFromZip(c.archive.c_str(), c.member, &size);
        std::string got = data != nullptr ? std::string(reinterpret_cast<char*>(data), size) : "<null>";
        delete[] data;
        EXPECT_EQ(got, c.content) << c.archive << " " << (c.member ? c.member : "(null)");
        // Size is zeroed on every failure, including CRC and declared-size mismatches.
        EXPECT_EQ(size, c.content == "<null>" ? 0u : c.content.size());
    }
    unsigned long size = 99;
    // A null archive path also gives null and zero size.
    EXPECT_EQ(fu->getFileDataFromZip(nullptr, "hello.txt", &size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(FileUtilsTest, WritablePathFollowsOverrideThenXdgThenHome)
{
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied because a later setenv may invalidate the pointers getenv returned.
    std::string savedXdg = oldXdg ? oldXdg : "";
    std::string savedHome = oldHome ? oldHome : "";

    const std::string unset = "<unset>";
    struct Case
    {
        std::string override;
        std::string xdg;
        std::string expected;
    } cases[] = {
        {temp + "mine", temp + "xdg", temp + "mine/"},
        {"", unset, temp + "home/.local/share/orlune/"},
        {"", temp + "xdg", temp + "xdg/orlune/"},
        {"", temp + "xdg/", temp + "xdg/orlune/"},
        {"", "relative/xdg", temp + "home/.local/share/orlune/"}, // relative values are invalid
    };
    ::setenv("HOME", (temp + "home").c_str(), 1);
    for (const Case& c : cases)
    {
        if (c.xdg != unset)
        {
            ::setenv("XDG_DATA_HOME", c.xdg.c_str(), 1);
        }
        else
        {
            ::unsetenv("XDG_DATA_HOME");
        }
        // The override wins even when a valid XDG_DATA_HOME is set, and an empty override falls
        // back to the environment.
        KLFileUtilsIOS::setWritablePath(c.override);
        EXPECT_EQ(fu->getWritablePath(), c.expected);
        // The chosen directory is created, not just named; a trailing slash on XDG_DATA_HOME is
        // not doubled.
        EXPECT_TRUE(isDirectory(c.expected)) << c.expected;
    }
    // Restores the override and the saved environment so later tests see the process's own values.
    KLFileUtilsIOS::setWritablePath("");
    oldXdg ? ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    oldHome ? ::setenv("HOME", savedHome.c_str(), 1) : ::unsetenv("HOME");
}

TEST_F(FileUtilsTest, ResourceRootDefaultsBesideTheExecutable)
{
    KLFileUtilsIOS::setResourceRoot("");
    char exe[PATH_MAX] = {};
    // readlink does not add a terminator; the zeroed buffer and the size minus one leave room for
    // it.
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
    std::string dir(exe);
    // Keeps the trailing slash, so the expected root is the executable's directory plus
    // "Resources/".
    dir.erase(dir.find_last_of('/') + 1);
    EXPECT_EQ(KLFileUtilsIOS::getResourceRoot(), dir + "Resources/");

    // A relative root is taken from the working directory; the cache is emptied.
    fu->fullPathForFilename("top.txt");
    char cwd[PATH_MAX] = {};
    ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
    // The relative "res" is taken from the working directory and ends up absolute.
    KLFileUtilsIOS::setResourceRoot("res");
    EXPECT_EQ(KLFileUtilsIOS::getResourceRoot(), std::string(cwd) + "/res/");
    // The earlier lookup was cached, but it is not returned after the root changes.
    EXPECT_EQ(fu->fullPathForFilename("top.txt"), "top.txt");
}

TEST_F(FileUtilsTest, SharedInstanceFlagsAndTypeId)
{
    fu->addSearchPath("extra");
    KLFileUtils::purgeFileUtils();
    fu = KLFileUtils::sharedFileUtils();
    // Search paths added before the purge are gone from the rebuilt instance.
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{""}));
    EXPECT_EQ(fu, KLFileUtils::sharedFileUtils());

    // The pop-up flag is process-wide: it survives a purge.
    EXPECT_TRUE(fu->isPopupNotify());
    fu->setPopupNotify(false);
    KLFileUtils::purgeFileUtils();
    EXPECT_FALSE(KLFileUtils::sharedFileUtils()->isPopupNotify());
    // Restores the default so later tests start with the flag on.
    KLFileUtils::sharedFileUtils()->setPopupNotify(true);

    EXPECT_EQ(klTypeNameHash("N4kiln10KLDirectorE"), 1252082947L);
    EXPECT_EQ(klTypeNameHash("N9KilnAudio17SimpleAudioEngineE"), 1582535646L);
    // An instance's type id is the hash of its own mangled class name.
    EXPECT_EQ(KLFileUtils::sharedFileUtils()->getClassTypeInfo(), klTypeNameHash("N4kiln11KLFileUtilsE"));
}

TEST(StrPredTest, OrdersWithoutRegardToCase)
{
    strPred less;
    // Case is ignored, so two strings equal apart from case are neither less than the other.
    EXPECT_FALSE(less("abc", "ABC"));
    EXPECT_FALSE(less("ABC", "abc"));
    EXPECT_TRUE(less("abc", "ABD"));
    // Compared ignoring case, "b" sorts after "a", so it is not less than "A".
    EXPECT_FALSE(less("b", "A"));
}

} // namespace
