/*
 * Dialog and control numbers; the thread tests use IDD_PLAIN.
 */
#pragma once
#define IDD_PLAIN 100
#define IDC_EDIT 1001
#define IDC_OWNERBTN 1002
#define IDC_LIST 1003
