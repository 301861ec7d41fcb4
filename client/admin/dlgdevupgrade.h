#pragma once
#include <windows.h>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include "clistctrl.h"
#include "cstring.h"
#include "droptarget.h"
#include "linkdesk.h"
#include "skindialog.h"

// Upgrades the firmware of listed devices from one upgrade file (template 212, modeless, hidden on
// close): the file is identified, uploaded once to the platform's data server, then each listed device
// is told in turn to upgrade from the stored copy. At most one linkdesk transfer runs at a time; the
// transfers' callbacks only post 7424 and 7425. Main thread only.
class CDevStore;

class CDlgDevUpgrade : public CSkinDialog {
public:
    enum { IDD = 212 };
    static constexpr UINT kUploadMessage = WM_USER + 6400;   // 7424: wParam kind, lParam code or percent
    static constexpr UINT kUpgradeMessage = WM_USER + 6401;  // 7425: the same for the device upgrade
    static constexpr int kList = 1157;
    static constexpr int kPath = 1000;
    static constexpr int kBrowse = 1004;
    static constexpr int kUpgrade = 1014;
    static constexpr int kInfo = 1162;
    static constexpr int kProgress = 1163;
    static constexpr int kMaxDestChars = 259;

    explicit CDlgDevUpgrade(CWnd* pParent = nullptr);
    ~CDlgDevUpgrade() override;

    // What the main window runs each time it shows the dialog: no file, no rows, idle buttons.
    void ResetUpgradePanel();
    // 1 every device, 2 the devices of group `value` and its descendants, 3 device `value`; anything
    // else adds nothing. Devices of kinds 1 and 2 go one by one through the add hook (the main window's
    // AddUpgradeDevices), which comes back here with kind 3.
    void AddDevices(int kind, int value);
    // Appends a row for a known, online, non-mobile device not listed yet; false when nothing changed.
    bool AddOneDevice(int deviceId);
    // What AddDevices(kind, value) of kinds 1 and 2 hands on as kind 3, in id order: devices of type
    // `listKind`, or of any type while no file is chosen (`anyType`).
    static std::vector<int> PickDevices(CDevStore& store, int kind, int value, int listKind, bool anyType);
    // Whether AddDevices(3, id) lists the device, short of the duplicate check: known, online, not
    // mobile, and of type `listKind` unless `anyType`.
    static bool CanList(CDevStore& store, int deviceId, int listKind, bool anyType);
    // The main window's AddUpgradeDevices; unset, kind 3 is added here directly.
    void SetAddHook(std::function<void(int kind, int value)> hook) { m_addHook = std::move(hook); }

    void OnBrowse();
    // Steps after the file dialog: identification, version text, the compare with the file before.
    // False when the file was refused.
    bool ChooseFile(const CString& path);
    void OnUpgrade();
    void OnCancel() override;
    // The list's menu at a point on the screen (only while Browse is enabled).
    void OnListRightClick(CPoint at);

    // The ids of the rows (item data), kept beside the list so adding many needs no scan per device.
    bool IsListed(int deviceId) const { return m_listed.count(deviceId) != 0; }
    CListCtrl& GetList() { return m_list; }
    int GetListKind() const { return m_nListKind; }
    const CString& GetVersionText() const { return m_strVersion; }
    bool IsUploading() const { return m_hUpload != nullptr; }
    bool IsUpgrading() const { return m_hUpgrade != nullptr; }
    // The row of the device being upgraded, found by its id (rows move when others are deleted); -1 none.
    int GetCurrentRow() const { return FindRow(m_nCurrentId); }
    // What the hidden mark column holds beside "SUCCESS": the file kind and version it was earned with.
    static CString DoneMark(int kind, const CString& version);
    const std::string& GetDestName() const { return m_strDestName; }

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnDestroy() override;

protected:
    // The open-file dialog; false on cancel. A test chooses itself.
    virtual bool AskFilePath(CString& path);
    // ShowMessageById; a test answers instead.
    virtual int AskById(int messageTextId, int style);
    // A message box of a text and a caption id.
    virtual void ShowAlert(const CString& text, int captionTextId);
    virtual UINT TrackMenu(HMENU menu, CPoint at);

private:
    void OnUploadState(int kind, int value);
    void OnUpgradeState(int kind, int value);
    void NextDevice(bool clearStopAtEnd);
    // False (and nothing started) when the file changed since it was chosen or cannot be opened.
    bool StartUpload();
    void StopUpload();
    void StopUpgrade();
    void EndRun(bool clearStop);
    void SetUpgradeCaption(int captionTextId);
    void EnableBrowse(bool enable);
    bool BrowseEnabled() const;
    void DeleteRow(int row);
    int FindRow(int deviceId) const;
    // The row carries "SUCCESS" earned with the file chosen now.
    bool IsDoneWithFile(int row) const;
    void DeleteAllRows();
    BOOL OnDropMessage(UINT message, WPARAM wParam, LRESULT* pResult);
    static void CALLBACK OnUploadCallback(int kind, int code, void* user);
    static void CALLBACK OnUpgradeCallback(int kind, int code, void* user);

    CListCtrl m_list;
    CDropTarget m_dropTarget;
    bool m_bDropsRegistered;
    HICON m_hIcon;
    CString m_strPath;
    UpgradeFileInfo m_info;
    int m_nListKind;
    CString m_strVersion, m_strTypeName, m_strPrevVersion, m_strPrevTypeName;
    CString m_strMark;  // DoneMark of the file chosen
    struct FileStamp {
        ULONGLONG size;
        FILETIME written;
    };
    static bool ReadFileStamp(const CString& path, FileStamp& stamp);
    FileStamp m_chosenStamp;  // the file as it was identified: the upload sends only that
    LINKDESK_HANDLE m_hUpload;
    LINKDESK_HANDLE m_hUpgrade;
    int32_t m_nServerValue;
    std::string m_strDestName;
    // The device being upgraded (0 none) and those asked in this pass, by id: the listener registry
    // deletes the rows of devices that left the store, so row numbers do not hold across a run.
    int m_nCurrentId;
    std::set<int> m_tried;
    int m_nUploadStopped;
    int m_nUpgradeStopped;
    int m_nUpgradeCaptionTextId;
    std::set<int> m_listed;
    CString m_strWaitingText;  // the new rows' state text, read once per batch
    std::function<void(int, int)> m_addHook;
};
