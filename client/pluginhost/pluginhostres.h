#pragma once
// Resource ids of the plug-in host pages (vxpluginhost.rc).
#define IDD_REPORT_HOST 352
#define IDD_RFID_HOST 355
#define IDC_REPORT_HOST_FRAME 1456
#define IDC_RFID_HOST_FRAME 1459
