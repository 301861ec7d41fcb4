#pragma once
#include "devices/devbase.h"

// Makes device objects by device type. Stateless.
class CDevFactory {
public:
    // Type 1 CDevMDVR, 2 CDevMoblie, 3 CDevDvs; null for any other type. The object is empty and
    // the caller's (virtual destructor).
    static CDevBase* CreateDevice(int type);
};
