#pragma once
// Resource ids of the core's own templates (vxcore.rc).
#define IDD_WAITPROGRESS 177
