/*
 * Serves searches, downloads and playback of made-up recordings. Serve hooks the server searches
 * into a directory server, while AnswerAddress sends the client on to one of two listeners: the
 * data port for device searches and downloads, the media port for playback. Searches and playback
 * look the vehicle up through m_find and use the same m_recordings, so a recording listed by an
 * ordinary search can be played by its name. Start comes before the rest, as it sets the callbacks
 * and opens the ports that the answers name.
 */
#include "fakerecordserver.h"
#include <cstdio>
#include "fakeplayframes.h"
#include "fakesearchserver.h"

using namespace FakeWire;

namespace {
std::string Field(const std::string& bytes, size_t offset, size_t width)
{
    // Bytes too short for the field give an empty text, where substr could throw or return part of
    // it. A field without a zero byte keeps its full width.
    if (bytes.size() < offset + width)
        return std::string();
    std::string f = bytes.substr(offset, width);
    return f.substr(0, f.find('\0'));
}

std::string Window(int year, int month, int day, uint32_t begin, uint32_t end)
{
    char text[64];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02u:%02u:%02u-%02u:%02u:%02u", year, month, day, begin / 3600,
             begin % 3600 / 60, begin % 60, end / 3600, end % 3600 / 60, end % 60);
    return text;
}

const char* KindName(int fileKind)
{
    return fileKind == 1 ? "pictures" : fileKind == 4 ? "device logs" : "recordings";
}
}

bool CFakeRecordServer::Start(const Options& options, const std::string& clip, FindVehicle find, Log log)
{
    m_options = options;
    m_recordings.SetToday(options.year, options.month, options.day);
    m_recordings.SetClip(clip);
    m_recordings.SetKeyFrameMs(options.keyFrameMs);
    m_find = std::move(find);
    m_log = std::move(log);
    // Passes the members, because find and log were moved from just above. It stands before the
    // listeners' start, as a connection may need the downloads at once.
    m_downloads.Configure(options.downloads, &m_recordings, m_find, m_log);
    // The block's kind tells a download (3) from a device search (2).
    return m_data.Start({[this](CFakeDataConn& c) {
               if (GetU32(c.block, 0) == 3)
                   m_downloads.Serve(c);
               else
                   DeviceSearch(c);
           }}) &&
           m_media.Start({[this](CFakeMediaConn& c) { Play(c); }});
}

void CFakeRecordServer::Stop()
{
    m_data.Stop();
    m_media.Stop();
}

void CFakeRecordServer::Serve(CFakeDirTcpServer& dir)
{
    // Location 2 is the storage server and 4 the download server, as the log lines call them; file
    // kind 2 means recordings and 1 pictures. So the row 9, 2, 2 answers command 9 with the
    // storage server's recordings.
    const struct {
        uint16_t command;
        int location, fileKind;
    } kCommands[] = {{5, 4, 2}, {16, 4, 1}, {9, 2, 2}, {7, 2, 1}};
    for (const auto& c : kCommands) {
        // Copied by value into the handler, which is called after kCommands has gone out of scope.
        const int location = c.location, fileKind = c.fileKind;
        dir.On(4, c.command, [this, location, fileKind](CFakeDirTcpConn& conn) { ServerSearch(conn, location, fileKind); });
    }
}

bool CFakeRecordServer::AnswerAddress(uint32_t blockKind, const std::string& idno, uint8_t& result, std::string& body)
{
    CFakeFleet::Vehicle vehicle;
    if (blockKind == 2) {
        if (!m_find(idno, vehicle) || !vehicle.bOnline) {
            // A refusal still returns true: the request was handled, and the result carries the
            // reason.
            m_log("device search for " + idno + ": refused, the vehicle is offline (23)");
            result = 23;
            body.clear();
            return true;
        }
        result = 0;
        body = ServerRecord("127.0.0.1", "", "", m_data.Port());
        return true;
    }
    if (blockKind == 3) {
        result = 0;
        body = ServerRecord("127.0.0.1", "", "", m_data.Port());
        return true;
    }
    if (blockKind == 5) {
        result = 0;
        body = ServerRecord("", "127.0.0.1", "", m_media.Port());
        PutU32(body, 0);
        return true;
    }
    // Any other kind is left to the caller, with result and body untouched.
    return false;
}

std::string CFakeRecordServer::Records(const CFakeFleet::Vehicle& vehicle, int year, int month, int day, bool onDevice,
                                       int fileKind, int channel, int recordType, uint32_t begin, uint32_t end,
                                       uint32_t dataKind, uint32_t location, size_t& count)
{
    std::string out;
    count = 0;
    // This mode ignores the day, the window and all filters; only the vehicle's id and channel
    // count matter.
    if (m_options.searchRecords > 0) {
        // As many made-up recordings as asked, spread over the day and the channels.
        const uint32_t n = static_cast<uint32_t>(m_options.searchRecords);
        for (uint32_t i = 0; i < n; ++i) {
            const int ch = vehicle.nChannels > 0 ? static_cast<int>(i % static_cast<uint32_t>(vehicle.nChannels)) : 0;
            // Widened to 64 bits because i * 86000 passes 32 bits from i = 49942. With n 4 the
            // starts are 0, 21500, 43000 and 64500.
            const uint32_t start = static_cast<uint32_t>(static_cast<uint64_t>(i) * 86000 / n);
            char name[64];
            snprintf(name, sizeof name, "/bench/%s/%06u.grec", vehicle.idno.c_str(), i);
            out += DataSubPacket(0, dataKind, SourceRecord(name, start, start + 60, static_cast<uint32_t>(ch), m_downloads.BenchBytes(),
                                                           i % 7 == 0 ? 1 : 0, location, 0));
        }
        count = n;
        return out;
    }
    for (const auto& f : m_recordings.Search(vehicle, year, month, day, onDevice, fileKind, channel, recordType, begin,
                                             end)) {
        out += DataSubPacket(0, dataKind, SourceRecord(f.name, f.start, f.end, static_cast<uint32_t>(f.channel), f.size,
                                                       static_cast<uint32_t>(f.type), location, 0));
        ++count;
    }
    return out;
}

// Body: device id [32], u32 channel, u32 record type, the begin and end SYSTEMTIMEs, 16 zero bytes.
void CFakeRecordServer::ServerSearch(CFakeDirTcpConn& conn, int location, int fileKind)
{
    const std::string& b = conn.body;
    // The fields read below end at byte 72: 32 for the id, two u32 and two SYSTEMTIMEs of 16
    // bytes. The zero bytes after them are not required.
    if (b.size() < 72) {
        conn.Answer(1);
        return;
    }
    const std::string idno = Field(b, 0, 32);
    // The cast turns 0xFFFFFFFF into -1, which Search takes as all channels; the record type works
    // the same way.
    const int channel = static_cast<int>(GetU32(b, 32));
    const int recordType = static_cast<int>(GetU32(b, 36));
    // A SYSTEMTIME holds the weekday between month and day, hence 46 and not 44. Of the second one
    // only the time of day is read, so a search covers the single day of its begin time.
    const int year = GetU16(b, 40), month = GetU16(b, 42), day = GetU16(b, 46);
    const uint32_t begin = GetU16(b, 48) * 3600u + GetU16(b, 50) * 60u + GetU16(b, 52);
    const uint32_t end = GetU16(b, 64) * 3600u + GetU16(b, 66) * 60u + GetU16(b, 68);
    CFakeFleet::Vehicle vehicle;
    const bool known = m_find(idno, vehicle);
    // Taken once, so the branch and the count below agree even if m_endless changes meanwhile.
    const bool endless = m_endless;
    if (known && (endless || m_options.searchRecords > 0)) {
        // A count of 0 tells StreamMadeUp to go on without end.
        const uint32_t n = endless ? 0 : static_cast<uint32_t>(m_options.searchRecords);
        m_log(std::string(location == 2 ? "storage" : "download") + " search of " + idno + ": " +
              (n ? std::to_string(n) : std::string("endless")) + " made-up files (4/" +
              std::to_string(conn.head.wCommand) + ")");
        if (conn.Answer(0) && !StreamMadeUp(conn, vehicle, n, static_cast<uint32_t>(location)))
            m_log("search of " + idno + ": the client left the answer");
        return;
    }
    size_t count = 0;
    // An unknown vehicle gets a successful answer without files here, while the device search
    // refuses it with 23.
    std::string records = known ? Records(vehicle, year, month, day, false, fileKind, channel, recordType, begin, end,
                                          8, static_cast<uint32_t>(location), count)
                                : std::string();
    m_log(std::string(location == 2 ? "storage" : "download") + " search " + KindName(fileKind) + " of " + idno +
          " channel " + std::to_string(channel) + " type " + std::to_string(recordType) + " " +
          Window(year, month, day, begin, end) + ": " + std::to_string(count) + " files (4/" +
          std::to_string(conn.head.wCommand) + ")");
    if (!conn.Answer(0))
        return;
    // Kind 14 ends the list and is sent even when no file was found, so an empty result still has
    // its end mark.
    conn.Send(records + SubPacket(14));
}

bool CFakeRecordServer::StreamMadeUp(CFakeDirTcpConn& conn, const CFakeFleet::Vehicle& vehicle, uint32_t count,
                                     uint32_t location)
{
    // Spread over the day and the channels; an endless answer goes round the day again and again.
    const uint32_t day = 86000;
    std::string piece;
    for (uint32_t i = 0; count == 0 || i < count; ++i) {
        const int ch = vehicle.nChannels > 0 ? static_cast<int>(i % static_cast<uint32_t>(vehicle.nChannels)) : 0;
        // An endless answer moves on by one second per file and is back at 0 after 86000 files; a
        // counted one spreads its files evenly.
        const uint32_t start = count ? static_cast<uint32_t>(static_cast<uint64_t>(i) * day / count) : i % day;
        char name[64];
        snprintf(name, sizeof name, "/bench/%s/%06u.grec", vehicle.idno.c_str(), i);
        piece += DataSubPacket(0, 8, SourceRecord(name, start, start + 60, static_cast<uint32_t>(ch),
                                                  m_downloads.BenchBytes(), i % 7 == 0 ? 1 : 0, location, 0));
        // Sending in pieces of about 64 KB keeps memory bounded however long the answer is. The
        // stop event is checked after each piece, since a client that keeps reading would
        // otherwise keep this loop alive. False means a failed send or a stop.
        if (piece.size() >= 65536) {
            if (!conn.Send(piece) || WaitForSingleObject(conn.StopEvent(), 0) == WAIT_OBJECT_0)
                return false;
            piece.clear();
        }
    }
    return conn.Send(piece + SubPacket(14));
}

// Block: 2, device id [32], u32 channel, u32 year, month, day, u16 record type, u16 file kind, u32 begin, end.
void CFakeRecordServer::DeviceSearch(CFakeDataConn& conn)
{
    const std::string& b = conn.block;
    const std::string idno = Field(b, 4, 32);
    const int channel = static_cast<int>(GetU32(b, 36));
    const int year = static_cast<int>(GetU32(b, 40)), month = static_cast<int>(GetU32(b, 44)),
              day = static_cast<int>(GetU32(b, 48));
    // The field has 16 bits, so 0xFFFF must pass through int16_t to become -1, all types; as 65535
    // it would match no file.
    const int recordType = static_cast<int16_t>(GetU16(b, 52));
    const int fileKind = GetU16(b, 54);
    const uint32_t begin = GetU32(b, 56), end = GetU32(b, 60);
    CFakeFleet::Vehicle vehicle;
    if (!m_find(idno, vehicle) || !vehicle.bOnline) {
        m_log("device search of " + idno + ": refused, the vehicle is offline (23)");
        conn.Answer(23);
        return;
    }
    size_t count = 0;
    // Asks for the files as the device holds them, so the names are the ".mdv" ones, marked with
    // data kind 1 and location 1 instead of the 8 of the server searches.
    std::string records =
        Records(vehicle, year, month, day, true, fileKind, channel, recordType, begin, end, 1, 1, count);
    m_log(std::string("device search ") + KindName(fileKind) + " of " + idno + " channel " + std::to_string(channel) +
          " type " + std::to_string(recordType) + " " + Window(year, month, day, begin, end) + ": " +
          std::to_string(count) + " files");
    if (!conn.Answer(0))
        return;
    conn.Send(records + SubPacket(14));
    conn.WaitClientClose(10000);
}

// Block: 5, device id [32], u32 location, u32, u32 0, u32 channel, u32 position ms, u32 length, u32 key
// frames only, file name [260]. The frames of the file from the key frame at or before the position,
// at the speed's multiple of real time; kind-21 controls switch key frames only on and off.
void CFakeRecordServer::Play(CFakeMediaConn& conn)
{
    const std::string& b = conn.body;
    // 324 is the file name's offset, 64, plus its 260 bytes, so the reads below stay inside the
    // body.
    if (b.size() < 324) {
        conn.Send(conn.AnswerHead(1));
        return;
    }
    const std::string idno = Field(b, 4, 32);
    const int channel = static_cast<int>(GetU32(b, 48));
    const uint32_t position = GetU32(b, 52);
    bool keyOnly = GetU32(b, 60) != 0;
    const std::string name = Field(b, 64, 260);
    CFakeFleet::Vehicle vehicle;
    CFakeRecordings::File file;
    int year = 0, month = 0, day = 0;
    // FindFile also finds pictures and device logs, which have no frames to play, hence the test
    // of the kind.
    if (!m_find(idno, vehicle) || !m_recordings.FindFile(vehicle, name, file, year, month, day) ||
        file.fileKind != 2) {
        m_log("playback of " + idno + " " + name + ": no such file (3/5)");
        conn.Send(conn.AnswerHead(3));
        return;
    }
    m_log("playback of " + idno + " " + name + " channel " + std::to_string(channel) + " from " +
          std::to_string(position) + " ms, key frames " + (keyOnly ? "only" : "all") + " (3/5)");
    m_log("playback of " + idno + " " + name + ": length " + std::to_string(static_cast<int32_t>(GetU32(b, 56))) +
          " ms");
    const uint64_t start = CFakeRecordings::StartStamp(year, month, day, file.start);
    const size_t frames = m_recordings.FrameCount(CFakeRecordings::Span(file));
    size_t next = m_recordings.KeyFrameAtOrBefore(position);
    // The header carries the file's own start, not the position asked for; the frames' stamps
    // count from that same start.
    if (!conn.Send(conn.AnswerHead(0) + PlayHeader(start)))
        return;
    // Pacing starts from the first frame sent, so a seek deep into the file does not wait for the
    // time before it.
    const uint64_t firstStamp = next * CFakeRecordings::kFrameUs;
    const DWORD began = GetTickCount();
    const int speed = m_options.speed > 0 ? m_options.speed : 8;
    std::string pending;
    while (next < frames) {
        // Due: the frames up to the time passed at the speed.
        const uint64_t due = firstStamp + static_cast<uint64_t>(GetTickCount() - began) * 1000 * speed;
        std::string batch;
        // Allows one frame of lead, so the first turn takes two frames at once.
        while (next < frames && next * CFakeRecordings::kFrameUs <= due + CFakeRecordings::kFrameUs) {
            const CFakeRecordings::Frame f = m_recordings.FrameAt(start, next++);
            // next has already moved on, so playing key frames only keeps the same pace as playing
            // all.
            if (keyOnly && !f.key)
                continue;
            if (f.bytes->size() + 32 > 0xFFFF)
                continue;  // a sub-packet cannot carry it
            batch += PlayFrame(f.key ? 0x63643000u : 0x63643100u, f.stamp, *f.bytes);
        }
        if (!batch.empty() && !conn.Send(batch))
            return;
        std::string more;
        const int n = FakeIo::RecvSome(conn.Socket(), more, 10, conn.StopEvent());
        if (n == 0)
            return;  // the client closed: a seek or a stop
        // Kept from turn to turn, because a control may arrive in parts.
        pending += more;
        TakeSubPackets(pending, [&](int kind, const std::string& sub) {
            if (kind == 21 && sub.size() >= 16 && GetU32(sub, 8) == 1) {
                // Takes effect with the next batch. Switching back to all frames does not wait for
                // a key frame: the next frame due goes out whatever its kind.
                keyOnly = GetU32(sub, 12) != 0;
                m_log(std::string("playback of ") + idno + ": key frames " + (keyOnly ? "only" : "all") + " (21)");
            }
        });
    }
    // Reached at once when the position lies beyond the last frame or there is no clip; the client
    // then gets the header followed directly by the end mark.
    m_log("playback of " + idno + " " + name + ": end of file (14)");
    conn.Send(SubPacket(14));
    conn.Hold(60000);
}
