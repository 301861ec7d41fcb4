#pragma once
// Resource ids of the snapshot dialog and the picture viewer (snapshotpanels.rc).
#define IDD_SNAPSHOT_SAVE 176
#define IDC_SNAPSHOT_PICTURE 1003
#define IDC_SNAPSHOT_LAYOUT 1051
#define IDC_SNAPSHOT_FOLDER 1097
#define IDD_PICTURE_VIEWER 312
#define IDC_VIEWER_PICTURE 1395
#define IDC_VIEWER_PAGE 1396
#define IDC_VIEWER_STATUS 1397
#define IDC_VIEWER_PREVIOUS 1004
#define IDC_VIEWER_REFRESH 1089
