#pragma once
#include <windows.h>
#include "cstring.h"
#include "map/fixedgpsrecord.h"
#include "imagebutton.h"
#include "skindialog.h"

class CDevBase;
struct _tagMCAnswer;

// Sets the fixed position of one device on the server (template 351): the map gives the clicked
// position, the operator picks the device, the command goes out and its answer (1025) ends the dialog.
// After IDOK the caller reads the chosen device. Main thread.
class CDlgFixedGps : public CSkinDialog {
public:
    enum { IDD = 351 };
    static constexpr UINT kAnswerMessage = WM_USER + 1;  // 1025: wParam the answer

    explicit CDlgFixedGps(CWnd* pParent = nullptr);
    ~CDlgFixedGps() override;

    void Init(int mapType, const CString& longitude, const CString& latitude);
    // -1 until a device is chosen.
    int GetDeviceId() const { return m_nDeviceId; }
    // The command for the device at the position.
    static FixedGpsRecord BuildRecord(const CDevBase& device, int mapType, const CString& longitude,
                                      const CString& latitude);

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnAnswer(_tagMCAnswer* answer);

protected:
    // The device selection, modal; true with a device id.
    virtual bool ChooseDevice(int& deviceId);
    virtual void TellUser(const CString& text);

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    void SelectDevice();
    void EnableControls(BOOL enable);

    int m_nMapType;
    CString m_strLongitude;
    CString m_strLatitude;
    int m_nDeviceId;
    void* m_hCommand;
    CSkinButton m_btnSelect;
    CSkinButton m_btnOK;
    CSkinButton m_btnCancel;
};
