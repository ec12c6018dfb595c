/*
 * Checks that both URL entry points of the shared AppController return exactly what ShareStandIn
 * is set to answer, once with true and once with false: a share-scheme callback and an ordinary
 * link opened from another app.
 */
#include "proj.linux/AppController.h"

#include "proj.linux/ShareIOS.h"

#include <gtest/gtest.h>

namespace
{

TEST(AppControllerTest, ReturningUrlsGetTheSharingServicesAnswerUnchanged)
{
    AppController* app = AppController::sharedDelegate();
    for (bool handles : {true, false})
    {
        ShareStandIn::setHandlesURLs(handles);
        EXPECT_EQ(app->handleOpenURL("orlune-share://result?token=1"), handles);
        EXPECT_EQ(app->openURL("https://orlune.example.org/", "other.app", ""), handles);
    }
}

} // namespace
