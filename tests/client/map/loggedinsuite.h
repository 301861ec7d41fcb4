// A suite's fake platform, logged in through linkdesk once for all its tests, with the English texts
// loaded and the platform's fleet in the device store; stopped and emptied again after the suite.
#pragma once
#include <string>
#include <gtest/gtest.h>
#include "devices/devstore.h"
#include "fakeloggedin.h"
#include "fakeplatform.h"
#include "fleetstore.h"
#include "langtable.h"

// From SetUpTestSuite; a failure ends the suite's setup.
inline void StartLoggedInSuite(CFakePlatform*& platform, int fleet)
{
    CLangTable::GetInstance()->SetLanguageFile(VX_ENGLISH_TEXTS);
    platform = new CFakePlatform;
    std::string error;
    ASSERT_TRUE(FakeLoggedIn::Start(*platform, fleet, error)) << error;
    MergeFleet(platform->Fleet());
}

inline void StopLoggedInSuite(CFakePlatform*& platform)
{
    FakeLoggedIn::Stop(*platform);
    delete platform;
    platform = nullptr;
    CDevStore::GetInstance().DeleteAll();
}
