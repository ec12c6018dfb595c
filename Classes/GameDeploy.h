#pragma once
// The deployment record: a member of the application object with an init and a cleanup step
// at launch and exit. It holds nothing the game reads yet.

#include <map>

class UserDeploy
{
public:
    UserDeploy() : value(1) {}

private:
    int value;
};

class GameDeploy
{
public:
    GameDeploy();
    virtual ~GameDeploy();

    static GameDeploy* getInstance();
    bool init() { return true; }
    void cleanup() {}

private:
    std::map<int, int> deploys;
    UserDeploy userDeploy;
};
