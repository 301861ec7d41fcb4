#include "devfactory.h"
#include <new>
#include "devdvs.h"
#include "devmdvr.h"
#include "devmobile.h"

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
