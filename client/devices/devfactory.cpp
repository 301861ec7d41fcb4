/*
 * Turns a device type number into a new, empty object; null means an unknown type or a failed
 * allocation.
 */
#include "devices/devfactory.h"
#include <new>
#include "devices/devdvs.h"
#include "devices/devmdvr.h"
#include "devices/devmobile.h"

CDevBase* CDevFactory::CreateDevice(int type)
{
    switch (type) {
    case 1:
        return new (std::nothrow) CDevMDVR;
    case 2:
        return new (std::nothrow) CDevMoblie;
    case 3:
        return new (std::nothrow) CDevDvs;
    default:
        return nullptr;
    }
}
