#pragma once
// Resource ids of the toolkit's own templates (vxui.rc).
#define IDD_MESSAGEBOX 283
#define IDD_LOADING 342
#define IDD_PORT 368
