#pragma once
// A virtual X server (Xvfb) on a free display number, for tests that need a window nobody else
// covers. start() is false when Xvfb is missing or does not come up: the test then skips.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

class VirtualXServer
{
public:
    VirtualXServer() = default;
    VirtualXServer(const VirtualXServer&) = delete;
    VirtualXServer& operator=(const VirtualXServer&) = delete;
    ~VirtualXServer() { stop(); }

    // Starts the server with one screen of the given size ("640x480x24").
    bool start(const char* screen)
    {
        int ready[2];
        if (pipe(ready) != 0)
        {
            return false;
        }
        const std::string fd = std::to_string(ready[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0, 0);
        const int spawned = posix_spawnp(&m_server, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ready[1]);
        std::string number;
        char c = 0;
        while (spawned == 0 && read(ready[0], &c, 1) == 1 && c != '\n')
        {
            number += c;
        }
        close(ready[0]);
        if (spawned != 0 || number.empty())
        {
            stop();
            return false;
        }
        m_display = ":" + number;
        return true;
    }

    // The display name to put in DISPLAY.
    const std::string& display() const { return m_display; }

    // Stops the server's process where it is, so that it neither answers nor closes anything
    // until resume().
    void pause() const
    {
        if (m_server > 0)
        {
            kill(m_server, SIGSTOP);
        }
    }

    void resume() const
    {
        if (m_server > 0)
        {
            kill(m_server, SIGCONT);
        }
    }

    void stop()
    {
        if (m_server > 0)
        {
            kill(m_server, SIGTERM);
            kill(m_server, SIGCONT);
            waitpid(m_server, nullptr, 0);
            m_server = 0;
        }
    }

private:
    pid_t m_server = 0;
    std::string m_display;
};
