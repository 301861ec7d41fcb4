#pragma once
#include <winsock2.h>
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include "fakedataserver.h"
#include "fakedownloads.h"
#include "fakedirtcpserver.h"
#include "fakefleet.h"
#include "fakemediaserver.h"
#include "fakerecordings.h"

// The fake platform's recordings served: the server search on the directory's TCP port (type 4), the
// device search on a data server and the playback on a media server (both reached through the
// address request of kind 2). Every request is logged with its fields.
class CFakeRecordServer {
public:
    struct Options {
        int year = 0, month = 0, day = 0;  // "today"; 0: the clock's
        int speed = 8;                     // playback at this multiple of real time
        int searchRecords = 0;             // > 0: every server search answers this many made-up records
        uint32_t keyFrameMs = 1000;        // a key frame every second, as a recorder makes them
        CFakeDownloads::Options downloads;
    };
    using FindVehicle = std::function<bool(const std::string& idno, CFakeFleet::Vehicle& vehicle)>;
    using Log = std::function<void(const std::string& line)>;

    bool Start(const Options& options, const std::string& clip, FindVehicle find, Log log);
    void Stop();
    // The server searches (type 4, commands 5/6, 16/17, 9/10, 7/8) on the directory server.
    void Serve(CFakeDirTcpServer& dir);
    // The address answer for a channel block of kind 2 (device search), 3 (download) or 5 (playback); false for
    // other kinds. An offline vehicle's device search is refused with result 23.
    bool AnswerAddress(uint32_t blockKind, const std::string& idno, uint8_t& result, std::string& body);
    const CFakeRecordings& Recordings() const { return m_recordings; }
    // From now on every server search answers made-up records, streamed, until the client leaves or
    // the platform stops; or its ordinary answer again.
    void SetEndlessSearches(bool endless) { m_endless = endless; }
    void SetExtraFiles(CFakeDownloads::ExtraFile extra) { m_downloads.SetExtraFiles(std::move(extra)); }

private:
    void ServerSearch(CFakeDirTcpConn& conn, int location, int fileKind);
    // The made-up records of a server search (`count`, or without end when 0) sent in pieces as they
    // are made, then its end; false when the client left before.
    bool StreamMadeUp(CFakeDirTcpConn& conn, const CFakeFleet::Vehicle& vehicle, uint32_t count, uint32_t location);
    void DeviceSearch(CFakeDataConn& conn);
    void Play(CFakeMediaConn& conn);
    std::string Records(const CFakeFleet::Vehicle& vehicle, int year, int month, int day, bool onDevice, int fileKind,
                        int channel, int recordType, uint32_t begin, uint32_t end, uint32_t dataKind,
                        uint32_t location, size_t& count);

    Options m_options;
    CFakeRecordings m_recordings;
    FindVehicle m_find;
    Log m_log;
    CFakeDataServer m_data;
    CFakeMediaServer m_media;
    CFakeDownloads m_downloads;
    std::atomic<bool> m_endless{false};
};
