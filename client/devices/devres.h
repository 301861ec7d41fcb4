#pragma once
// Resource ids of the device windows' templates and bitmaps (vxdevices.rc).
#define IDD_LEFTPANE 132
#define IDD_DEVTREE 167
#define IDD_FOCUSPROMPT 179
#define IDD_SELECTDEVICES 190
#define IDD_LEFTTABBAR 199
#define IDD_DEVSELECTTREE 216
#define IDD_POLLGROUPEDIT 247
#define IDD_POLLGROUPTREE 248
#define IDD_GROUPNAME 249
#define IDD_DEVLIST 364
// 19 item icons of 18 x 18 (the lists take 18 x 16) and the four check-box states of 13 x 13;
// white is transparent (res/make-tree-bitmaps.sh).
#define IDB_DEVICE_ICONS 134
#define IDB_CHECK_STATES 139

#define IDC_DEVTREE_TREE 1001
#define IDC_DEVTREE_TREE2 1004
#define IDC_DEVTREE_SEARCH 1052
#define IDC_FOCUS_CHECK 1098
#define IDC_FOCUS_TEXT 1099
#define IDC_SELECT_TREE 1001
#define IDC_SELECT_SEARCH 1036
#define IDC_SELECT_GROUPBOX 1002
#define IDC_GROUPNAME_EDIT 1000
#define IDC_GROUPNAME_OK 1004
#define IDC_GROUPNAME_CANCEL 1005
#define IDC_GROUPNAME_LABEL 1270
#define IDC_DEVLIST_LIST 1257

// The device tree's context menu: its first popup is a container filled at run time.
#define IDR_DEVTREE_MENU 135
#define IDC_LEFTTAB_DEVICES 1004
#define IDC_LEFTTAB_POLLGROUPS 1005
#define IDC_LEFTTAB_MYMAP 1006
#define IDC_POLLTREE_TREE 1001
#define IDC_POLLTREE_TITLE 1252
#define IDC_POLLTREE_HINT 1253
#define IDC_POLLEDIT_DEVICES 1002
#define IDC_POLLEDIT_GROUPS 1268
#define IDC_POLLEDIT_ADD 1004
#define IDC_POLLEDIT_REMOVE 1005
#define IDC_POLLEDIT_NEWGROUP 1006
#define IDC_POLLEDIT_DEVICES_LABEL 1225
#define IDC_POLLEDIT_GROUPS_LABEL 1267
#define IDC_POLLEDIT_HINT 1278
