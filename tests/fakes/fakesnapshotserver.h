#pragma once
#include <winsock2.h>
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "fakefleet.h"
#include "fakemediaserver.h"

// The devices' snapshots: the address request of kind 2 for a channel block of kind 1 leads to a
// media server that answers command 5 with one key frame of the channel's clip (the clips taken in
// turn by channel number) in kind-16 pieces of data kind 3, each with its byte offset, then kind 14.
// Offline vehicles are refused at the address request. Every request is logged.
class CFakeSnapshotServer {
public:
    using FindVehicle = std::function<bool(const std::string& idno, CFakeFleet::Vehicle& vehicle)>;
    using Log = std::function<void(const std::string& line)>;
    static const size_t kPieceBytes = 512;

    // `clips` are Annex B H.264 streams; false without a port.
    bool Start(const std::vector<std::string>& clips, FindVehicle find, Log log);
    void Stop() { m_media.Stop(); }
    uint16_t Port() const { return m_media.Port(); }
    // From now on the pieces go last first (the picture stays the same).
    void SetReversed(bool reversed) { m_bReversed = reversed; }
    // The address answer for (request kind, block kind); false for everything that is not a snapshot.
    bool AnswerAddress(uint32_t requestKind, uint32_t blockKind, const std::string& idno, uint8_t& result,
                       std::string& body);
    // The key frame (parameter sets and picture) served for a channel; empty without clips.
    const std::string& KeyFrame(int channel) const;

    // The picture a device announces with alarm 130 is one key frame: its file name on the server for
    // (device number, channel, second of the day), and the bytes of such a name (false for any other).
    static std::string AlarmFileName(const std::string& idno, int channel, uint32_t second);
    bool AlarmFile(const std::string& name, std::string& bytes) const;
    // The 748-byte alarm record `base` made a picture notice: the channel, the file's size, the third
    // value (1: a picture is there), the location, the path at 428; the u16 at 420 stays 0.
    static std::string PictureNotice(std::string base, int channel, uint32_t size, uint32_t available,
                                     uint32_t location, const std::string& path);

private:
    void Serve(CFakeMediaConn& conn);

    std::vector<std::string> m_keyFrames;
    FindVehicle m_find;
    Log m_log;
    CFakeMediaServer m_media;
    std::atomic<bool> m_bReversed{false};
};
