#pragma once
#include "uiservices.h"

// What the toolkit asks of the program, answered from the client's stores.
class CShellUiServices : public CUiServices {
public:
    int GetSpeedUnit() const override;
    int GetLanguageIndex() const override;
    bool IsFullScreen() const override;
    CString GetMarkerPictureDir() const override;
    bool FindChannelNameById(int deviceId, int channel, CString& channelName) const override;
    // The directory server's port of config.ini (the port dialog of the login).
    int GetDirPort() const override;
    void SetDirPort(int port) const override;
    bool FindDeviceByIdno(LPCWSTR deviceNumber, int channel, CString& name, CString& number,
                          CString& channelName) const override;
};
