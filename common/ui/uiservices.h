#pragma once
#include <windows.h>
#include "cstring.h"

// What the toolkit asks of the program around it: the speed unit of the configuration store, the
// language index, the full-screen flag, the marker picture folder and the device store. The
// program installs its own answers at start-up; until then (and in programs without those stores)
// every question is answered as an empty store would: unit 0, language 0, not full screen, no
// folder, no device. Main thread only, like the windows that ask.
class CUiServices {
public:
    virtual ~CUiServices();

    // 0 kilometres, 1 miles, 2 nautical miles.
    virtual int GetSpeedUnit() const;
    virtual int GetLanguageIndex() const;
    virtual bool IsFullScreen() const;
    // Without a trailing backslash; empty when unknown.
    virtual CString GetMarkerPictureDir() const;
    // The name of a channel (0-based) of the device with this id; false when the device is unknown.
    virtual bool FindChannelNameById(int deviceId, int channel, CString& channelName) const;
    // By device number text (exact, case-sensitive): the device's name, its number and the name of
    // the channel; false, outputs untouched, when the device is unknown.
    virtual bool FindDeviceByIdno(LPCWSTR deviceNumber, int channel, CString& name, CString& number,
                                  CString& channelName) const;
    // The directory server's UDP port (config.ini); 6605 until a store answers. Setting it without a
    // store keeps nothing.
    virtual int GetDirPort() const;
    virtual void SetDirPort(int port) const;

    // The installed services, or the empty answers. Install(nullptr) goes back to them; the caller
    // keeps ownership and keeps the object alive while installed.
    static const CUiServices& Get();
    static void Install(const CUiServices* pServices);
};
