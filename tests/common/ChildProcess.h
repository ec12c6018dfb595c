#pragma once
// Scenarios that need a fresh process (the store keeps one database for the life of the process)
// run in a child process of their own. The child's standard output goes to a file that the
// parent reads back, and its exit status is 0 or the line of the first failed check.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#define CHILD_CHECK(cond)                                                                                              \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(cond))                                                                                                   \
            return __LINE__;                                                                                           \
    } while (0)

struct ChildResult
{
    int exitCode = -1;
    std::string output;
};

// Removes the test folders this process made when it ends normally (children leave with _exit).
inline void removeFoldersAtExit(const std::string& folder)
{
    static std::vector<std::string>* folders = nullptr;
    if (folders == nullptr)
    {
        folders = new std::vector<std::string>();
        std::atexit(
            []
            {
                std::error_code ignored;
                for (const std::string& f : *folders)
                {
                    std::filesystem::remove_all(f, ignored);
                }
            });
    }
    folders->push_back(folder);
}

// A fresh empty folder for one test, removed when the test program ends.
inline std::string makeTempFolder()
{
    std::string pattern = testing::TempDir() + "orlune_XXXXXX";
    char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    // The real path, so that it compares equal to what the kernel reports for open files.
    char* real = realpath(pattern.c_str(), nullptr);
    std::string folder = std::string(real ? real : pattern.c_str()) + "/";
    free(real);
    removeFoldersAtExit(folder);
    return folder;
}

inline std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

template <class Body> ChildResult runInChild(const std::string& folder, Body body)
{
    const std::string outPath = folder + "child-stdout.txt";
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        close(fd);
        const int code = body();
        std::fflush(stdout);
        _exit(code);
    }
    ChildResult result;
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    result.output = readWholeFile(outPath);
    return result;
}
