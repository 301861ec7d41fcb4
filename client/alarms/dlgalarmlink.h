#pragma once
#include <windows.h>
#include <functional>
#include <vector>
#include "alarms/alarmlinkrecords.h"
#include "ccombobox.h"
#include "cdatetimectrl.h"
#include "cimagelist.h"
#include "ctreectrl.h"
#include "skindialog.h"

class CDevBase;

// Edits the alarm linkage of one device at a time (template 189): the device tree, the device's alarm
// types and, for the chosen type, its entry and the daily period. Saves go to CAlarmLinkStore, which
// writes its files at once. Modal, main thread.
class CDlgAlarmLink : public CSkinDialog {
public:
    enum { IDD = 189 };
    // Plays a sound file (full path) a number of times: the main window's alarm sound.
    using PlaySoundFn = std::function<void(LPCWSTR path, int count)>;

    struct AlarmTypeItem {
        CString text;
        int type;
    };

    // `soundFolder` ends with its backslash.
    CDlgAlarmLink(CWnd* pParent, const CString& soundFolder, PlaySoundFn play);
    ~CDlgAlarmLink() override;

    BOOL OnInitDialog() override;

    // The alarm types the dialog lists for a device, in list order.
    static std::vector<AlarmTypeItem> ListAlarmTypes(const CDevBase& device);
    // A sound file the list may offer: its ANSI name converts back unchanged and fits the record's
    // 31 bytes, so what is stored names the very file.
    static bool IsStorableSoundName(LPCWSTR name);
    // Seconds of the day from a picker's time and back.
    static int SecondsOfDay(const SYSTEMTIME& time);
    static SYSTEMTIME TimeOfDay(int seconds);

    CTreeCtrl& GetTree() { return m_tree; }
    int GetCurrentDevice() const { return m_nCurrentDevice; }
    int GetCurrentType() const { return m_nCurrentType; }
    bool IsChanged() const { return m_bChanged; }
    const AlarmLinkRecord& GetWorkingRecord() const { return m_record; }
    CString GetCurrentSoundFile() const { return m_strSoundFile; }
    int GetAutoCloseFlag() const { return m_nAutoClose; }
    int GetAutoCloseSeconds() const { return m_nAutoCloseSeconds; }

protected:
    // Message boxes, the device choice, the auto-close dialog and Explorer; a test answers them.
    virtual int Alert(int textId);
    virtual int AlertText(const CString& text);
    // OK (true) or Cancel.
    virtual bool Ask(int textId);
    // The devices chosen for a copy, in the chooser's order; false when it was cancelled.
    virtual bool ChooseDevices(std::vector<int>& ids);
    // On OK (true) both values are replaced.
    virtual bool RunParamDialog(int& autoClose, int& seconds);
    virtual void OpenFolder(const CString& folder);

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnActivate(UINT state, CWnd* pOther, BOOL minimized) override;
    void OnDestroy() override;

private:
    void FillSoundList();
    void SelectSound(const CString& name);
    void EnableSet(bool enable);
    CDevBase* SelectedDevice() const;
    void OnTreeSelected();
    // False keeps the tree's selection where it is.
    bool OnTreeChanging();
    void FillTypeList(const CDevBase& device);
    void ShowRecord(const CDevBase& device);
    void ShowEntry();
    void EnableEntryControls();
    bool ReadNumber(int id, int& value);
    bool CollectEntry();
    bool CollectRecord(AlarmLinkRecord& out);
    void OnTypeChanged();
    bool Save();
    void SaveAndCopy();
    void SetAsDefault();
    void LoadDefault();
    void Listen();
    void Browse();
    void EditParams();
    AlarmLinkEntry* CurrentEntry();
    void SaveResult(bool written);

    CString m_strSoundFolder;
    PlaySoundFn m_play;
    CTreeCtrl m_tree;
    CImageList m_images;
    CComboBox m_types;
    CComboBox m_channels;
    CComboBox m_streams;
    CComboBox m_sounds;
    CDateTimeCtrl m_start;
    CDateTimeCtrl m_end;
    int m_nCurrentDevice = -1;
    AlarmLinkRecord m_record;
    int m_nCurrentType = 0;
    bool m_bChannelChoice = true;
    bool m_bChanged = false;
    CString m_strSoundFile;
    int m_nAutoClose = 1;
    int m_nAutoCloseSeconds = 30;
    // Set while the dialog itself fills or selects, so that no control change counts as the operator's.
    bool m_bFilling = false;
};
