/*
 * Makes up the files a client can download and streams them over a data connection. Serve reads
 * the device, name and start offset from the request block, answers with a refusal or 0, and then
 * sends the file in pieces with optional pacing and one deliberate break. The bytes come from
 * FileBytes, which keeps the last file built and otherwise has MakeFileBytes compose a recording,
 * picture, log or extra file. Contents are derived from the request and the recordings, so a
 * resumed download continues the same file. Configure must run before the first Serve.
 */
#include "fakedownloads.h"
#include <objidl.h>
#include <gdiplus.h>
#include <algorithm>
#include <cstdio>
#include <vector>
#include "fakewire.h"

using namespace FakeWire;

namespace {
const uint32_t kPiece = 4096;
const uint32_t kHeadBytes = 168;
const uint32_t kFrameHeadBytes = 20;
const uint32_t kFrameMagic = 0x52464454u;
const uint32_t kInfoFrame = 0x63643939u;

// Reads a fixed-width text field up to its first zero byte, or its full width when there is none.
// A block too short to hold the field gives an empty string.
std::string Field(const std::string& bytes, size_t offset, size_t width)
{
    if (bytes.size() < offset + width)
        return std::string();
    std::string f = bytes.substr(offset, width);
    return f.substr(0, f.find('\0'));
}

void PutU64(std::string& s, uint64_t v)
{
    // Low half first, which keeps the 64-bit value little-endian if PutU32 is.
    PutU32(s, static_cast<uint32_t>(v));
    PutU32(s, static_cast<uint32_t>(v >> 32));
}

// The container's 168-byte head: magic, head size, device id, channel, record kind, start time, number.
std::string ContainerHead(const CFakeFleet::Vehicle& vehicle, int channel, int year, int month, int day,
                          uint32_t second)
{
    // The length of 8 takes in the literal's terminating zero. The parts add up to kHeadBytes: 8
    // for the magic, 16 for four 32-bit values, 16 for the time and 128 for the number.
    std::string s("TDREC01", 8);
    PutU32(s, kHeadBytes);
    PutU32(s, static_cast<uint32_t>(vehicle.nId));
    PutU32(s, static_cast<uint32_t>(channel == 98 ? 0 : channel));
    PutU32(s, 0);
    // Eight 16-bit values in the order of a Windows SYSTEMTIME, with weekday and milliseconds left
    // 0. Second 3661 becomes 1, 1, 1 for hour, minute and second.
    for (uint32_t v : {static_cast<uint32_t>(year), static_cast<uint32_t>(month), 0u, static_cast<uint32_t>(day),
                       second / 3600, second % 3600 / 60, second % 60, 0u})
        PutU16(s, static_cast<uint16_t>(v));
    // The number is widened to 64 16-bit characters, cut or zero-filled as needed. The cast to
    // uint8_t keeps bytes above 127 from being sign-extended.
    for (size_t i = 0; i < 64; ++i)
        PutU16(s, i < vehicle.idno.size() ? static_cast<uint8_t>(vehicle.idno[i]) : 0);
    return s;
}

// Writes a head of 4 + 4 + 8 + 4 bytes and then the payload. RecordingBytes reserves the same 20
// bytes as kFrameHeadBytes, so the two must change together.
void PutFrame(std::string& s, uint32_t type, uint64_t stamp, const std::string& bytes)
{
    PutU32(s, kFrameMagic);
    PutU32(s, type);
    PutU64(s, stamp);
    PutU32(s, static_cast<uint32_t>(bytes.size()));
    s += bytes;
}

bool JpegEncoder(CLSID& clsid)
{
    UINT count = 0, bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || !bytes)
        return false;
    // Sized in bytes and not by count, because GDI+ puts the strings the codec entries point to
    // behind the array in the same buffer.
    std::vector<uint8_t> buffer(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok)
        return false;
    for (UINT i = 0; i < count; ++i)
        if (wcscmp(codecs[i].MimeType, L"image/jpeg") == 0) {
            clsid = codecs[i].Clsid;
            return true;
        }
    return false;
}

// A 352x288 picture of one colour as JPEG, through GDI+.
std::string EncodeJpeg(uint32_t rgb)
{
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return std::string();
    std::string out;
    {
        // This scope destroys the bitmap before GdiplusShutdown, as GDI+ objects must not outlive
        // the session.
        Gdiplus::Bitmap bitmap(352, 288, PixelFormat24bppRGB);
        {
            Gdiplus::Graphics g(&bitmap);
            Gdiplus::SolidBrush brush(Gdiplus::Color(255, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
            g.FillRectangle(&brush, 0, 0, 352, 288);
        }
        CLSID clsid;
        IStream* stream = nullptr;
        // TRUE lets the stream own its memory, so the Release below frees that too.
        if (JpegEncoder(clsid) && CreateStreamOnHGlobal(nullptr, TRUE, &stream) == S_OK) {
            if (bitmap.Save(stream, &clsid, nullptr) == Gdiplus::Ok) {
                STATSTG stat = {};
                stream->Stat(&stat, STATFLAG_NONAME);
                LARGE_INTEGER zero = {};
                // Saving leaves the position at the end of the data, so without the rewind the
                // read would get nothing.
                stream->Seek(zero, STREAM_SEEK_SET, nullptr);
                out.resize(static_cast<size_t>(stat.cbSize.QuadPart));
                ULONG got = 0;
                stream->Read(&out[0], static_cast<ULONG>(out.size()), &got);
                out.resize(got);
            }
            stream->Release();
        }
    }
    Gdiplus::GdiplusShutdown(token);
    return out;
}
}

uint32_t CFakeDownloads::PictureColour(int channel)
{
    static const uint32_t kColours[] = {0xD02020, 0x20A040, 0x2040D0, 0xE0C020, 0x20C0C0, 0xC020C0, 0x808080, 0xF08020};
    // Negative channels use the first colour and large ones wrap round: channel 9 gives 9 % 8 = 1,
    // the second entry.
    return kColours[static_cast<size_t>(channel < 0 ? 0 : channel) % (sizeof(kColours) / sizeof(kColours[0]))];
}

std::string CFakeDownloads::PictureBytes(int channel, uint32_t size)
{
    std::string jpeg = EncodeJpeg(PictureColour(channel));
    // Padding can only make a picture longer. One that is already larger than the size asked for
    // goes out as it is, and a failed encoding stays empty.
    if (jpeg.size() < 4 || jpeg.size() > size)
        return jpeg;
    // Comment segments right after the start marker make up the size the search reported.
    std::string padding;
    uint32_t missing = size - static_cast<uint32_t>(jpeg.size());
    while (missing >= 4) {
        // A segment costs 4 bytes for marker and length, and its 16-bit length counts itself,
        // hence 65535 - 2 as the largest body. With 70000 bytes missing, the first segment takes
        // 65537 and the second the remaining 4463, of which 4459 are body.
        const uint32_t body = std::min<uint32_t>(missing - 4, 65533);
        padding += std::string("\xFF\xFE", 2);
        padding += static_cast<char>(((body + 2) >> 8) & 0xFF);
        padding += static_cast<char>((body + 2) & 0xFF);
        padding += std::string(body, 'v');
        missing -= body + 4;
    }
    jpeg.insert(2, padding);
    // A remainder of 1 to 3 bytes goes after the end marker, where readers stop anyway.
    jpeg += std::string(missing, '\0');
    return jpeg;
}

std::string CFakeDownloads::LogBytes(const std::string& idno, int year, int month, int day, uint32_t size)
{
    std::string s;
    char line[128];
    // One line per second from midnight, with the hour wrapping after a day. The result depends
    // only on the arguments, so the same request gives the same log.
    for (uint32_t n = 0; s.size() < size; ++n) {
        snprintf(line, sizeof line, "%04d-%02d-%02d %02u:%02u:%02u %s log line %u\r\n", year, month, day, n / 3600 % 24,
                 n / 60 % 60, n % 60, idno.c_str(), n);
        s += line;
    }
    // The last line is cut wherever the size falls, even in the middle.
    s.resize(size);
    return s;
}

std::string CFakeDownloads::RecordingBytes(const CFakeRecordings& recordings, const CFakeFleet::Vehicle& vehicle,
                                           const CFakeRecordings::File& file, int year, int month, int day)
{
    std::string s = ContainerHead(vehicle, file.channel, year, month, day, file.start);
    const uint64_t start = CFakeRecordings::StartStamp(year, month, day, file.start);
    const size_t frames = recordings.FrameCount(CFakeRecordings::Span(file));
    // Whole frames are added until the recording's span ends or the next one would pass the file
    // size, so none is cut in two.
    for (size_t i = 0; i < frames && s.size() < file.size; ++i) {
        const CFakeRecordings::Frame f = recordings.FrameAt(start, i);
        if (s.size() + kFrameHeadBytes + f.bytes->size() > file.size)
            break;
        PutFrame(s, f.key ? 0x63643000u : 0x63643100u, f.stamp, *f.bytes);
    }
    // A size the frames do not fill exactly (made-up files) ends in one information frame.
    if (s.size() + kFrameHeadBytes <= file.size)
        PutFrame(s, kInfoFrame, start, std::string(file.size - s.size() - kFrameHeadBytes, '\0'));
    // Fewer than 20 bytes left can't hold a frame head and are filled with zeros. This also trims
    // the container head when the size is below 168.
    s.resize(file.size, '\0');
    return s;
}

void CFakeDownloads::Configure(const Options& options, const CFakeRecordings* recordings, FindVehicle find, Log log)
{
    // Stored without the lock, while Serve reads them on connection threads. The recordings stay
    // the caller's and must live as long as downloads are served.
    m_options = options;
    m_pRecordings = recordings;
    m_find = std::move(find);
    m_log = std::move(log);
}

std::shared_ptr<const std::string> CFakeDownloads::FileBytes(const CFakeFleet::Vehicle& vehicle,
                                                             const std::string& name)
{
    // The device is part of the key because the same name can give different bytes for another
    // vehicle.
    const std::string key = vehicle.idno + "|" + name;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        if (m_last && m_lastKey == key)
            return m_last;
    }
    // Built outside the lock so a large file doesn't hold up other connections. Two of them may
    // build the same file at once, and the later one then stays in the cache.
    auto bytes = std::make_shared<const std::string>(MakeFileBytes(vehicle, name));
    std::lock_guard<std::mutex> g(m_mutex);
    m_lastKey = key;
    m_last = bytes;
    return bytes;
}

std::string CFakeDownloads::MakeFileBytes(const CFakeFleet::Vehicle& vehicle, const std::string& name)
{
    // These names are handled before the lookup, so they need no entry in the recordings.
    if (name.compare(0, 7, "/bench/") == 0) {
        // The made-up recordings of a fixed record count: one channel-0 clip of the bench size.
        CFakeRecordings::File f{name, 0, 1, 0, 86400, 0, 2, BenchBytes()};
        return RecordingBytes(*m_pRecordings, vehicle, f, 2026, 1, 1);
    }
    std::string extra;
    // The hook is asked before the recordings, so it can replace a file they would also find.
    if (m_extra && m_extra(name, extra))
        return extra;
    CFakeRecordings::File f;
    int year = 0, month = 0, day = 0;
    // An empty result stands for an unknown file, which Serve answers with code 3.
    if (!m_pRecordings->FindFile(vehicle, name, f, year, month, day))
        return std::string();
    if (f.fileKind == 2)
        return RecordingBytes(*m_pRecordings, vehicle, f, year, month, day);
    if (f.fileKind == 1)
        return PictureBytes(f.channel, f.size);
    return LogBytes(vehicle.idno, year, month, day, f.size);
}

// Block: 3, device id [32], file name [256], begin, end, device id [32], the record's five values
// (the location at 344), 0, the start offset at 356, 0.
void CFakeDownloads::Serve(CFakeDataConn& conn)
{
    const std::string& b = conn.block;
    const std::string idno = Field(b, 4, 32);
    const std::string name = Field(b, 36, 256);
    // A block too short to hold the value counts as 0, which skips the online check below. A
    // missing offset likewise means a download from the start.
    const uint32_t location = b.size() >= 348 ? GetU32(b, 344) : 0;
    const uint32_t offset = b.size() >= 360 ? GetU32(b, 356) : 0;
    const std::string what = "download of " + idno + " " + name;
    CFakeFleet::Vehicle vehicle;
    if (!m_pRecordings || !m_find(idno, vehicle)) {
        m_log(what + ": no such vehicle (3)");
        conn.Answer(3);
        return;
    }
    // Only location 1 needs the vehicle online; files with other locations are served while it is
    // offline.
    if (location == 1 && !vehicle.bOnline) {
        m_log(what + ": refused, the vehicle is offline (23)");
        conn.Answer(23);
        return;
    }
    if (!m_options.refuse.empty() && name.find(m_options.refuse) != std::string::npos) {
        m_log(what + ": refused (3)");
        conn.Answer(3);
        return;
    }
    // The shared pointer keeps these bytes alive for the whole transfer, even when another
    // connection replaces the cached file.
    const std::shared_ptr<const std::string> held = FileBytes(vehicle, name);
    const std::string& bytes = *held;
    // An offset equal to the size is accepted: no data follows, just the end packet.
    if (bytes.empty() || offset > bytes.size()) {
        m_log(what + ": no such file or offset " + std::to_string(offset) + " (3)");
        conn.Answer(3);
        return;
    }
    uint64_t cutAt = 0;
    // Only a download from the start is cut, and insert succeeds once per name, so the retry runs
    // through. For 100000 bytes at 40 percent the cut falls at 40000.
    if (m_options.cutPercent > 0 && m_options.cutPercent < 100 && offset == 0) {
        std::lock_guard<std::mutex> g(m_mutex);
        if (m_cut.insert(name).second)
            cutAt = static_cast<uint64_t>(bytes.size()) * static_cast<uint32_t>(m_options.cutPercent) / 100;
    }
    m_log(what + " from offset " + std::to_string(offset) + " of " + std::to_string(bytes.size()) + " bytes");
    if (!conn.Answer(0))
        return;
    const DWORD began = GetTickCount();
    uint32_t at = offset;
    const uint32_t end = static_cast<uint32_t>(cutAt ? cutAt : bytes.size());
    while (at < end) {
        // A few dozen pieces per send: the loopback, not the fake, should set the pace.
        std::string batch;
        // Up to 32 pieces of 4096 bytes make a batch of 128 KiB of file data. Each piece carries
        // its absolute position in the file, so a resumed download starts at its offset and not at
        // 0.
        for (int i = 0; i < 32 && at < end; ++i) {
            const uint32_t n = std::min(kPiece, end - at);
            batch += DataSubPacket(at, 2, bytes.substr(at, n));
            at += n;
        }
        if (!conn.Send(batch)) {
            m_log(what + ": the client went at " + std::to_string(at));
            return;
        }
        if (m_options.paceKBps) {
            // The due time counts from the first byte of this connection, not of the file. At 1024
            // KB/s, 1 MiB is due after 1000 ms. Comparing it with the total time spent keeps the
            // delays of single sends from adding up.
            const uint64_t dueMs = static_cast<uint64_t>(at - offset) * 1000 / (m_options.paceKBps * 1024ull);
            const DWORD spent = GetTickCount() - began;
            if (dueMs > spent &&
                WaitForSingleObject(conn.StopEvent(), static_cast<DWORD>(dueMs - spent)) == WAIT_OBJECT_0)
                return;
        }
    }
    // A cut download returns without packet 14, so the client can tell it from a finished one.
    if (cutAt) {
        m_log(what + ": cut at " + std::to_string(cutAt) + " bytes (" + std::to_string(m_options.cutPercent) + " %)");
        return;
    }
    m_log(what + ": " + std::to_string(bytes.size() - offset) + " bytes sent (14)");
    conn.Send(SubPacket(14));
    // Gives the client up to 10 seconds to take the end packet and close first.
    conn.WaitClientClose(10000);
}
