#pragma once
#include <windows.h>
#include "ccombobox.h"
#include "cstring.h"
#include "imagebutton.h"
#include "skindialog.h"

// The client's own settings (template 205): language, UI style, automatic login, video buffer,
// polling and close times, snapshot folder, drawing and sound options and the map options. Every value
// is read from the stores at opening and written back on save; nothing is kept between openings. A
// new language, UI style or map type needs a restart, which the dialog offers. Main thread only.
class CLocalSettingsDlg : public CSkinDialog {
public:
    // The entries of the three time lists, in seconds.
    static constexpr int kTimeCount = 15;
    static const int kTimeValues[kTimeCount];

    explicit CLocalSettingsDlg(CWnd* pParent = nullptr);

    // The list entry of a stored time, or -1 when the value is not one of the entries.
    static int FindTimeEntry(int seconds);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // Checks and writes; false (a message shown, nothing written) when a value is refused. On
    // success the dialog ends with IDOK.
    bool Save();

protected:
    // A skinned message box; its button result.
    virtual int Alert(LPCWSTR text, int style);
    // The live-view panes renew the open time of their playing windows before the preview close
    // time changes, so no window closes at once under the new time.
    virtual void RestartCloseClocks();
    // Confirmed restart: the application starts anew once the main window has closed.
    virtual void RequestRestart();

private:
    void FillTimeList(int id, int seconds);
    // The selected entry's value; -1 when nothing is selected.
    int GetSelectedValue(int id) const;
    void AddEntry(int id, LPCWSTR text, int value);
    void SelectValue(int id, int value);
    void BrowseFolder();
    void HideMapGroup();
    void AlertRange(int textId, int low, int high);

    CSkinButton m_btnSave;
    CSkinButton m_btnBrowse;
    CString m_strDownloadPath;
    CString m_strCapturePath;
    unsigned int m_nDelayMax;
    unsigned int m_nDelayMin;
    int m_nPolling;
    int m_nLanguageAtOpen;
    int m_nMapTypeAtOpen;
    int m_nUiStyleAtOpen;
};
