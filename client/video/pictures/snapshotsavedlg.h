#pragma once
#include <windows.h>
#include "cstring.h"
#include "imagebutton.h"
#include "skindialog.h"
#include "skinstatic.h"

class CRemoteSnapshot;

// The snapshot dialog (template 176): files a new picture into the capture folder by device and day,
// shows it fitted into the picture area, and opens Explorer on it (button 1097). A picture that is
// already stored (SetPictureFile) is only shown. Modal; the caller keeps the remote snapshot.
class CSnapshotSaveDlg : public CSkinDialog {
public:
    explicit CSnapshotSaveDlg(CWnd* pParent = nullptr);
    ~CSnapshotSaveDlg() override;

    void SetDeviceChannel(int deviceId, int channel);
    void SetPictureFile(LPCWSTR path);
    // A local capture: the BMP in the temporary folder.
    void SetTemporaryBmp(LPCWSTR path);
    void SetRemoteSnapshot(CRemoteSnapshot* snapshot) { m_pRemote = snapshot; }
    // The time the file name carries; the local time when the dialog opens unless set.
    void SetTime(const SYSTEMTIME& time);

    const CString& GetPictureFile() const { return m_strPictureFile; }
    CSkinStatic& GetPictureArea() { return m_picture; }

    // The largest even-sized rectangle of the picture's ratio within `area`, at the origin.
    static SIZE FitPicture(SIZE area, SIZE picture);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    // Explorer with its arguments (the tests keep it from starting).
    virtual void RunExplorer(const CString& arguments);

private:
    void PlacePicture();
    void OnFolderButton();

    int m_nDeviceId;
    int m_nChannel;
    CString m_strPictureFile;
    CString m_strTempBmp;
    CRemoteSnapshot* m_pRemote;
    SYSTEMTIME m_time;
    bool m_bTimeSet;
    CString m_strCaptureFolder;
    CSkinStatic m_picture;
    CSkinButton m_btnFolder;
    SIZE m_areaSize;
};
