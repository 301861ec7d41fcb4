#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include "fakedataserver.h"
#include "fakefleet.h"
#include "fakerecordings.h"

// The fake platform's file downloads on a data connection (channel block kind 3): the file the block
// names, from the offset at 356, in kind-16 pieces of data kind 2 of at most 4096 bytes at their
// offsets, then kind 14. Recordings are served as record files of the local recorder's container,
// pictures as JPEG files of a colour per channel, device logs as text; each exactly the size the
// search reported. Every transfer is logged with its offset.
class CFakeDownloads {
public:
    struct Options {
        int cutPercent = 0;       // > 0: the first transfer of each file from offset 0 ends there, once
        std::string refuse;       // a file whose name holds this text is refused (result 3)
        uint32_t paceKBps = 0;    // > 0: at most this many KB a second
        uint32_t benchBytes = 0;  // the size of the made-up recordings of a fixed record count (0: 1 MB)
    };
    using FindVehicle = std::function<bool(const std::string& idno, CFakeFleet::Vehicle& vehicle)>;
    using Log = std::function<void(const std::string& line)>;

    void Configure(const Options& options, const CFakeRecordings* recordings, FindVehicle find, Log log);
    // Files served besides the recordings (a device's alarm pictures): true with the bytes of the name.
    // Set before the first transfer.
    using ExtraFile = std::function<bool(const std::string& name, std::string& bytes)>;
    void SetExtraFiles(ExtraFile extra) { m_extra = std::move(extra); }
    // Runs one transfer on a connection whose request is read.
    void Serve(CFakeDataConn& conn);
    uint32_t BenchBytes() const { return m_options.benchBytes ? m_options.benchBytes : 1048576u; }

    // The bytes of a file as served: record container, JPEG or text, `file.size` bytes long.
    static std::string RecordingBytes(const CFakeRecordings& recordings, const CFakeFleet::Vehicle& vehicle,
                                      const CFakeRecordings::File& file, int year, int month, int day);
    static std::string PictureBytes(int channel, uint32_t size);
    static std::string LogBytes(const std::string& idno, int year, int month, int day, uint32_t size);
    // The colour (0x00RRGGBB) of a channel's pictures.
    static uint32_t PictureColour(int channel);

private:
    std::string MakeFileBytes(const CFakeFleet::Vehicle& vehicle, const std::string& name);
    // The last file served is kept: a resume or a repeat serves it without making it again.
    std::shared_ptr<const std::string> FileBytes(const CFakeFleet::Vehicle& vehicle, const std::string& name);

    Options m_options;
    const CFakeRecordings* m_pRecordings = nullptr;
    FindVehicle m_find;
    Log m_log;
    ExtraFile m_extra;
    std::mutex m_mutex;
    std::set<std::string> m_cut;
    std::string m_lastKey;
    std::shared_ptr<const std::string> m_last;
};
