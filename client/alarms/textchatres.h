#pragma once
// The text message window: one template for the text-message and transparent-data instances.
#define IDD_TEXTCHAT 180
#define IDC_TEXTCHAT_RECORD 1001
#define IDC_TEXTCHAT_INPUT 1000
#define IDC_TEXTCHAT_LIST 1104
#define IDC_TEXTCHAT_PRESETS 1004
#define IDC_TEXTCHAT_RECORD_LABEL 1106
#define IDC_TEXTCHAT_INPUT_LABEL 1105

// The dispatch window.
#define IDD_DISPATCH 311

// The SMS window.
#define IDD_SMSWINDOW 314

// The SMS commands to several vehicles.
#define IDD_SMSMULTI 217

// The SMS commands to one vehicle.
#define IDD_SMSDEVICE 218
