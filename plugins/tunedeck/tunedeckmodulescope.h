#pragma once
#include "moduleactivation.h"

// Entered by every export for the length of the call: the library's own copy of the window layer
// (its resources, window map, creation hook and application object) serves the call, under the
// library's own manifest. The host's copy, its windows and its pre-translation are never touched.
class CTunedeckModuleScope {
public:
    CTunedeckModuleScope();
    CTunedeckModuleScope(const CTunedeckModuleScope&) = delete;
    CTunedeckModuleScope& operator=(const CTunedeckModuleScope&) = delete;

private:
    CModuleActivation m_activation;
};
