#pragma once
#include "moduleactivation.h"

// Entered by every export for the length of the call: the library's own copy of the window layer
// serves it under the library's own manifest; the host's copy is never touched.
class CCardtraceModuleScope {
public:
    CCardtraceModuleScope();
    CCardtraceModuleScope(const CCardtraceModuleScope&) = delete;
    CCardtraceModuleScope& operator=(const CCardtraceModuleScope&) = delete;

private:
    CModuleActivation m_activation;
};
