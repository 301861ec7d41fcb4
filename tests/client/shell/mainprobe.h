// The main window run modally as the program runs it; the body runs inside the modal loop once the
// initialisation is done, then the window ends.
#pragma once
#include <windows.h>
#include <cstdint>
#include <cstring>
#include <functional>
#include "alarms/alarmlinkstore.h"
#include "core/apppaths.h"
#include "linkdeskrecords.h"
#include "shell/maindlg.h"
#include "paths.h"
#include "tempfolder.h"
#include "uicolorstore.h"
#include "alarms/vehialarmchannel.h"

class MainProbe : public CMainDlg {
public:
    static const UINT kRunBody = WM_APP + 31;
    std::function<void(MainProbe&)> body;
    BOOL OnInitDialog() override
    {
        BOOL result = CMainDlg::OnInitDialog();
        PostMessage(kRunBody);
        return result;
    }
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == kRunBody) {
            if (body)
                body(*this);
            EndDialog(IDOK);
            return TRUE;
        }
        return CMainDlg::OnAppMessage(message, wParam, lParam, pResult);
    }
};

// The program's data in a fresh folder beside its own folder, with its colours loaded.
inline void UseDataFolder(const TempFolder& data)
{
    CAppPaths::GetInstance().SetFolders(std::wstring(data.Path()).substr(0, data.Path().size() - 1).c_str(),
                                        GetProgramFolder());
    CUiColorStore::GetInstance().LoadColors();
}

// An alarm record as the alarm channel copies it for the main window's message; the window frees it.
inline uint8_t* AlarmBlock(const char* idno, int16_t type, int16_t sub = 0)
{
    uint8_t* block = new uint8_t[kAlarmBlockBytes]();
    GPSAlarmInfo* alarm = reinterpret_cast<GPSAlarmInfo*>(block);
    strncpy(alarm->szDevIDNO, idno, sizeof alarm->szDevIDNO - 1);
    alarm->wAlarmType = static_cast<uint16_t>(type);
    alarm->sParam = sub;
    return block;
}

// One vehicle's linkage, in memory only: with the store's paths forgotten it writes no file into the
// test's user folder, where a later window would read it.
inline void PutLinkRecord(int deviceId, AlarmLinkRecord record)
{
    CAlarmLinkStore::GetInstance().Clear();
    CAlarmLinkStore::GetInstance().SetForDevices(&deviceId, 1, &record);
}
