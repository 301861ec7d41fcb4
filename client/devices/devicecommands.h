#pragma once
// Command ids of the device menus: the device tree's context menu and the device entries the shared
// menu builders put in other windows' menus (the video windows, the map). A number names one entry of
// one window's menu; another window's menu may give the same number a meaning of its own (see the
// area's own command header there), since no menu holds both.

// Video of the selection.
#define ID_DEV_PREVIEW 32818           // open the selection in the video grid, preview stream
#define ID_DEV_PREVIEW_MAIN 32874      // the same on the main stream
#define ID_DEV_PREVIEW_SUB 32875       // the same on the sub stream
#define ID_DEV_PREVIEW_STOP 32837      // close the channel or device in every pane
#define ID_DEV_PICTURES 32965          // the device's pictures in the active pane
#define ID_DEV_PICTURES_CLOSE 32966    // and their end
#define ID_DEV_DRAG_MAIN_STREAM 32877  // what a drag opens: the main stream
#define ID_DEV_DRAG_SUB_STREAM 32878   // the sub stream
#define ID_DEV_SNAPSHOT 32798          // the device's own picture of the channel
#define ID_DEV_CAPTURE 32820           // a picture of the channel
#define ID_DEV_CAPTURE_ALT 32926       // the same; no menu here offers it

// Voice.
#define ID_DEV_TALK 32821
#define ID_DEV_TALK_STOP 32851
#define ID_DEV_LISTEN 32869
#define ID_DEV_LISTEN_STOP 32868

// Local recording.
#define ID_DEV_RECORD 32880
#define ID_DEV_RECORD_STOP 32882
#define ID_DEV_RECORD_ALL 32883  // every channel of the device
#define ID_DEV_RECORD_ALL_STOP 32962
#define ID_DEV_RECORD_FOLDER 32901  // the folder of the channel's recording file

// Events and messages.
#define ID_DEV_MONITOR 32783  // watch the vehicles of the selection in the event list
#define ID_DEV_MONITOR_STOP 32785
#define ID_DEV_ALARM_CONFIRM 32886
#define ID_DEV_CHAT 32889  // the text chat for the selection
#define ID_DEV_SMS 32898   // the same, from the "Send text message" entry
#define ID_DEV_TRANSPARENT_DATA 33003
#define ID_DEV_SMS_VEHICLES 32917          // SMS command to the vehicles of the selection, variant 0
#define ID_DEV_SMS_VEHICLES_CENTRE 32919   // variant 1
#define ID_DEV_SMS_VEHICLES_NETWORK 32920  // variant 2
#define ID_DEV_SMS_DEVICE_NUMBER 32918     // SMS command to the one device, variant 0
#define ID_DEV_SMS_DEVICE_STATE 32921      // variant 1
#define ID_DEV_SMS_WINDOW 47500            // the SMS window for the selection

// Windows of the device.
#define ID_DEV_VEHICLE_INFO 32903
#define ID_DEV_UPGRADE 32908
#define ID_DEV_PARAM 32915
#define ID_DEV_PARAM_EXT 32999  // extended parameters
#define ID_DEV_GPS_INTERVAL 32933
#define ID_DEV_MOTION_DETECT 32935
#define ID_DEV_TRAFFIC_STATS 32949
#define ID_DEV_TRAFFIC_CONFIG 32950
#define ID_DEV_FEE_STATS 33004

// Control commands sent to the device.
#define ID_DEV_CUT_OIL 32894
#define ID_DEV_RESTORE_OIL 32895
#define ID_DEV_POWER_OFF 32896
#define ID_DEV_POWER_ON 32897
#define ID_DEV_RESTART 32899
#define ID_DEV_FACTORY_RESET 32900
#define ID_DEV_SLEEP 32994
#define ID_DEV_WAKE_UP 32995
#define ID_DEV_DEVICE_RECORD 32996  // the device starts recording itself
#define ID_DEV_DEVICE_RECORD_STOP 32997
#define ID_DEV_LOG_ON 33000
#define ID_DEV_LOG_OFF 33001
#define ID_DEV_FORMAT_DISK1 33005
#define ID_DEV_FORMAT_DISK2 33006
#define ID_DEV_CLEAR_MILEAGE 33007

// Taken by the device tree and dropped. No menu of this program offers them and no window sends them;
// the tree answers them as handled so a stray one ends there with no effect.
#define ID_DEV_UNUSED_32876 32876  // among the stream entries; no menu has it
#define ID_DEV_UNUSED_32879 32879  // among the stream entries; no menu has it
#define ID_DEV_UNUSED_33002 33002  // among the device commands; no menu has it
#define ID_DEV_UNUSED_32825 32825  // beside the window entries; no menu has it
#define ID_DEV_UNUSED_32925 32925  // beside the second capture entry; no menu has it
#define ID_DEV_UNUSED_32884 32884  // beside the recording entries; no menu has it
#define ID_DEV_UNUSED_32885 32885  // beside the recording entries; no menu has it
