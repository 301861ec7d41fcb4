#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include "linkdesk.h"

// What the transfers need of their owner: each state of a transfer, handed on from linkdesk's threads.
class IDevConfigTransferHost {
public:
    enum Stage { kDownload, kUpload, kSet };
    virtual ~IDevConfigTransferHost() = default;
    // kind: 1 failed, 2 finished, 3 progress (or, for the download, its end); code the result or percent.
    virtual void PostTransferState(Stage stage, int kind, int code) = 0;
};

// A device's configuration moved through linkdesk: the download of the whole configuration into an
// output file, the upload of a parameter file, and the set that has the device apply what was
// uploaded. Each is started and stopped on the main thread; linkdesk reports on its own threads,
// where only the output file is written and the states handed to the host.
class CDevConfigTransfers {
public:
    // A configuration file is never taken beyond this size, nor written beyond it.
    static constexpr uint32_t kMaxConfigBytes = 1024 * 1024;
    // Failures of our own side, in the codes' place: the output file, the size cap, the sent file.
    static constexpr int kWriteFailedCode = -1;
    static constexpr int kTooLargeCode = -2;
    static constexpr int kUnreadableCode = -3;
    // The prefix of the temporary files of a configuration.
    static constexpr wchar_t kTempPrefix[] = L"qevclientbmp";

    explicit CDevConfigTransfers(IDevConfigTransferHost* host);
    ~CDevConfigTransfers();
    CDevConfigTransfers(const CDevConfigTransfers&) = delete;
    CDevConfigTransfers& operator=(const CDevConfigTransfers&) = delete;

    // The download's output file, opened for writing (emptied) and closed.
    bool OpenOutput(LPCWSTR path);
    void CloseOutput();
    // The download's data at its offset into the open output file: a gap before it zero-filled, an
    // offset before the end written over; the bytes written (0 with no file, or past the size cap).
    int WriteData(const void* data, int length, uint32_t offset);

    // A temporary file beside `target` (same folder, so that the commit is a rename) for an export:
    // a download that fails leaves the target as it was. Null when none can be made.
    LPCWSTR MakePartialBeside(LPCWSTR target);
    // The finished export replaces `target`; false when it cannot.
    bool CommitPartial(LPCWSTR target);

    // Into the open output file; false when linkdesk gives no download (the file is closed).
    bool StartDownload(const char* idno);
    // A file that cannot be read ends as an upload that failed (kUnreadableCode).
    void StartUpload(LPCWSTR file);
    // The finished upload's name on the server, kept for the set.
    void KeepUploadedName();
    void StartSet(const char* idno);
    // The download's stop also closes the output and deletes an unfinished export's part.
    void StopDownload();
    void StopUpload();
    void StopSet();

    LINKDESK_HANDLE GetDownloadHandle() const { return m_hDownload; }
    LINKDESK_HANDLE GetUploadHandle() const { return m_hUpload; }
    LINKDESK_HANDLE GetSetHandle() const { return m_hSet; }
    const char* GetDestName() const { return m_szDestName; }

private:
    static void CALLBACK OnDownloadData(const void* data, int length, uint32_t offset, void* user);
    static void CALLBACK OnDownloadState(int kind, int code, void* user);
    static void CALLBACK OnUploadState(int kind, int code, void* user);
    static void CALLBACK OnSetState(int kind, int code, void* user);

    IDevConfigTransferHost* m_pHost;
    HANDLE m_hOutput;
    std::atomic<bool> m_bOutputFailed;  // set on the download thread, once per download
    std::atomic<int> m_nOutputError;
    wchar_t m_szPartial[MAX_PATH];
    LINKDESK_HANDLE m_hDownload;
    LINKDESK_HANDLE m_hUpload;
    LINKDESK_HANDLE m_hSet;
    uint32_t m_nServerValue;
    char m_szDestName[260];
};
