#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>
#include "cstring.h"

// What a batch run needs of linkdesk: one parameter-file upload and one device's set-configuration at
// a time, each open from its start until it is stopped. Their states come back to
// CBatchConfigRun::OnUploadState and OnSetState on the main thread; none arrives after a stop.
class CBatchTransfers {
public:
    virtual ~CBatchTransfers() = default;
    // Opens and starts the upload of the file (ANSI path); false, with nothing held, when it cannot.
    virtual bool StartUpload(const wchar_t* path) = 0;
    // Stops and closes the upload; nothing when none is held.
    virtual void StopUpload() = 0;
    virtual bool IsUploading() const = 0;
    // The finished upload's server value and destination name, terminated within the buffer.
    virtual void GetDestination(uint32_t& value, char (&name)[260]) = 0;
    // Opens and starts the device's set-configuration of the stored file; false when it cannot.
    virtual bool StartSet(const char* idno, uint32_t value, const char* name) = 0;
    virtual void StopSet() = 0;
    virtual bool IsSetting() const = 0;
};

// One device of the batch as its row shows it.
struct BatchDeviceRow {
    int nDeviceId = 0;
    CString strName;  // the device's name, or its id when the store no longer knows it
    int nImage = 3;   // 2 online, 3 offline (or unknown)
    CString strType;  // "MDVR", the mobile terminal's text, or empty
    CString strProgress;
    CString strState;
    bool bSuccess = false;  // the device applied the file ("SUCCESS")
};

// What a batch run needs of its window: rows and texts shown, controls enabled, messages, the
// configuration panel's save. Main thread.
class CBatchConfigView {
public:
    virtual ~CBatchConfigView() = default;
    virtual void RowsReset() = 0;            // every row anew (added, removed, refilled)
    virtual void RowChanged(int index) = 0;  // one row's cells
    virtual void SetStatus(const CString& text) = 0;
    virtual void SetConfigCaption(const CString& text) = 0;
    // Delete, Clear, Select devices and the two modes (changed parameters only while possible).
    virtual void EnableControls(bool enable) = 0;
    virtual void CheckMode(int mode) = 0;
    virtual void EnableChangedMode(bool enable) = 0;
    // A message box; its button (1 is the first).
    virtual int Alert(const CString& text, int style) = 0;
    // The end of a run: a minimised main window shown maximised, a minimised batch window restored.
    virtual void RestoreWindows() = 0;
    // The configuration panel writes its parameters into the file; non-zero when it did.
    virtual int SaveLocalCfgFile(LPCWSTR path, int flag) = 0;
};

// The batch configuration of several devices with one parameter file, without its window: the file
// goes up once, then each listed device that is online applies it in turn, its row showing how it
// went. Whether a press sends the file again or only repeats the devices that did not succeed
// follows the mode of the last finished run and the two done flags. Main thread only.
class CBatchConfigRun {
public:
    enum { kChanged = 0, kAll = 1 };

    CBatchConfigRun(CBatchTransfers& transfers, CBatchConfigView& view);
    ~CBatchConfigRun();

    // Path A: a new empty temporary file for all parameters; path B: the configuration dialog's file
    // of changed parameters. Nothing when either is missing.
    void PrepareParamFile(LPCWSTR first, LPCWSTR second);
    // The opener's device list (it stays the opener's); rows for it, and the modes the panel allows.
    void Start(std::vector<int>* devices);

    void ChooseMode(int mode);
    void OnConfig();
    void OnUploadState(int kind, int code);
    void OnSetState(int kind, int code);
    // The rows at these indices (any order) and their ids leave the list.
    void DeleteRows(std::vector<int> indices);
    void Clear();
    // After the device selection: `ok` when it ended with OK.
    void AfterSelect(bool ok);
    // The device list grew: rows for the ids no row holds yet.
    void OnDevicesAdded();
    // Asks before a running transfer is cut; true when the window may close (nothing runs then).
    bool CanClose();
    // The temporary file of all parameters removed (a failure ignored).
    void DeletePathA();

    const std::vector<BatchDeviceRow>& Rows() const { return m_rows; }
    std::vector<int>* Devices() const { return m_pDevices; }
    int Mode() const { return m_nMode; }
    int LastMode() const { return m_nLastMode; }
    bool ChangedImpossible() const { return m_nChangedImpossible != 0; }
    bool AllDone() const { return m_nAllDone != 0; }
    bool ChangedDone() const { return m_nChangedDone != 0; }
    int CurrentRow() const { return m_nCurrentRow; }
    bool IsRunning() const { return m_transfers.IsUploading() || m_transfers.IsSetting(); }
    LPCWSTR GetPathA() const { return m_szPathA; }
    LPCWSTR GetPathB() const { return m_szPathB; }
    // The stored file of the mode chosen now (empty before its upload finished).
    const char* GetDestName() const { return m_nMode == kChanged || m_nMode == kAll ? m_szDestName[m_nMode] : ""; }

private:
    BatchDeviceRow MakeRow(int deviceId) const;
    void FillRows();
    void ResetRow(BatchDeviceRow& row);
    void SetState(int index, const CString& text);
    void StartOrStop();
    void StartUpload();
    // `clearSetStopped`: the variant of a run restarted after a stop, which clears the stop at its end.
    void NextDevice(bool clearSetStopped);
    void EndRun(bool clearSetStopped);
    void SetCaption(bool stop);

    CBatchTransfers& m_transfers;
    CBatchConfigView& m_view;
    std::vector<int>* m_pDevices;
    std::vector<BatchDeviceRow> m_rows;
    wchar_t m_szPathA[MAX_PATH];
    wchar_t m_szPathB[MAX_PATH];
    int m_nMode;
    int m_nLastMode;
    int m_nChangedImpossible;
    int m_nAllDone;
    int m_nChangedDone;
    // Per mode: the two files live on the server side by side, each a run's own.
    uint32_t m_nServerValue[2];
    char m_szDestName[2][260];
    int m_nCurrentRow;
    int m_nUploadStopped;
    int m_nSetStopped;
    bool m_bStopCaption;  // 1199 reads the stop caption
};
