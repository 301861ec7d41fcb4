#pragma once
#include <windows.h>
#include <cstdint>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "fakedataserver.h"
#include "fakeuploadserver.h"

// The platform's configuration-file traffic on its data server: a device's configuration read out
// (3/5, block kind 4) as kind-16 pieces at their offsets, files sent in (3/7, kinds 1 and 3) kept in
// the server's own store under a name of its own, and a device told to apply a stored file (3/7,
// kind 4) with its progress and result. The devices themselves stay the owner's (hooks).
class CFakeConfigFiles {
public:
    struct Hooks {
        // The device's whole configuration file; its result code when it has none (unknown, offline).
        std::function<uint8_t(const std::string& idno, std::string& conf)> read;
        // The device applies the file: 0, the code it refuses it with (nothing changed then), or
        // kNoAnswer for a device that stays silent.
        std::function<uint32_t(const std::string& idno, const std::string& conf)> apply;
        std::function<void(const std::string& line)> log;
        // The device upgrades from a stored upgrade file of `fileKind` (1 MDVR, 3 DVR) whose information
        // names it `fileName`: 0, or the code it refuses or fails with. Unset: every upgrade fails.
        std::function<uint32_t(const std::string& idno, uint32_t fileKind, const std::string& fileName)> upgrade;
    };
    static constexpr size_t kPieceBytes = 4096;
    // A set of a name the store does not hold.
    static constexpr uint32_t kNoSuchFile = 5;
    // A device upgrade's progress steps (20 % each) and the time between them.
    static constexpr int kUpgradeSteps = 5;
    static constexpr uint32_t kUpgradeStepMs = 400;
    static constexpr uint32_t kNoAnswer = 0xFFFFFFFFu;

    // Where a transfer can be held: a download before its data, a file sent in before its result, a
    // device's apply after its first progress (37 %) and before it applies, a device upgrade after its
    // first progress (20 %).
    enum class Stage { Download, Receive, Apply, Upgrade, Count };

    bool Start(Hooks hooks);
    // From now on that stage waits until `release` is set or the server stops (null: no wait). The
    // event stays the caller's.
    void Hold(Stage stage, HANDLE release);
    void Stop();
    // The address answer of a configuration download (request kind 2, block kind 4) or of any send
    // (request kind 3); false for every other request.
    bool AnswerAddress(uint32_t requestKind, uint32_t blockKind, uint8_t& result, std::string& body) const;
    // A file of the store (empty when the name is unknown), and how many it holds.
    std::string Stored(const std::string& name);
    size_t StoredCount();
    // Device upgrades asked for so far (refused or not).
    int UpgradeRequests();
    // From now on files sent in are refused with the code (0: taken again).
    void RefuseUploads(uint8_t code) { m_nUploadRefusal = code; }
    // The next file sent in loses its connection once more than `offset` of its bytes arrived; the
    // client's next announcement of it is answered with the offset it got to (0: no break).
    void BreakUploadOnce(uint32_t offset) { m_nBreakAt = offset; }
    // The resume offsets that files sent in were answered with, in order.
    std::vector<uint32_t> UploadOffsets();
    // Connections of sends and sets accepted so far.
    int SendConnections() const { return m_upload.Connections(); }
    // The next `count` configuration downloads (1: the next one only, 0: none) each send the first half
    // of the file's bytes and then drop the connection without the end.
    void BreakDownloads(int count) { m_nDownloadBreaks = count; }
    // Configuration download connections accepted so far.
    int DownloadConnections() const { return m_download.Connections(); }

private:
    void Download(CFakeDataConn& conn);
    void Receive(CFakeUploadConn& conn);
    void Apply(CFakeUploadConn& conn);
    void Upgrade(CFakeUploadConn& conn);
    void WaitAt(Stage stage, HANDLE stop);

    Hooks m_hooks;
    CFakeDataServer m_download;
    CFakeUploadServer m_upload;
    std::mutex m_mutex;
    std::map<std::string, std::string> m_store;
    uint32_t m_nNextName = 1;
    int m_nUpgrades = 0;
    std::atomic<uint8_t> m_nUploadRefusal{0};
    std::atomic<uint32_t> m_nBreakAt{0};
    std::atomic<int> m_nDownloadBreaks{0};
    // What broken sends left, by their session and block, until they are sent again.
    std::map<std::string, std::string> m_partial;
    std::vector<uint32_t> m_uploadOffsets;
    HANDLE m_holds[static_cast<int>(Stage::Count)] = {};
};
