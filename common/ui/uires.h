#pragma once
// Resource ids of the toolkit's own templates (vxui.rc).
#define IDD_MESSAGEBOX 283
