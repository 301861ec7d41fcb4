#pragma once
#include "moduleactivation.h"

// Entered by every export for the length of the call: the library's own copy of the window layer
// (resources, window map, creation hook, application object) serves it, under the library's manifest.
class CTallybookModuleScope {
public:
    CTallybookModuleScope();
    CTallybookModuleScope(const CTallybookModuleScope&) = delete;
    CTallybookModuleScope& operator=(const CTallybookModuleScope&) = delete;

private:
    CModuleActivation m_activation;
};
