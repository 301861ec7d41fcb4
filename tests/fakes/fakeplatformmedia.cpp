// The fake platform's live media: the RTSP servers that loop the clips, the media addresses the
// message centre gives, the cameras' PTZ and colour requests, the voice server, the snapshots and the
// address service's device calls.
#include <sstream>
#include "fakeplatform.h"
#include "fakeplatformparts.h"

using namespace FakePlatformParts;
using namespace FakeWire;

namespace {
// Appends to what the string already holds, so callers pass an empty one. A file that can't be
// opened and an empty file both give false.
bool ReadBytes(const std::string& path, std::string& bytes)
{
    FILE* f = OpenUtf8(path, L"rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    fclose(f);
    return !bytes.empty();
}

// Accepts both kinds of slash, so "clips/front.264" gives "front.264"; a path without a slash
// comes back whole.
std::string BaseName(const std::string& path)
{
    size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? path : path.substr(at + 1);
}
}

// Drops the result of ReadBytes: a file that can't be read gives an empty string, not an error.
std::string CFakePlatform::ReadClip(const std::string& path)
{
    std::string clip;
    ReadBytes(path, clip);
    return clip;
}

// Starts one server per clip and stops at the first failure with the reason in m_error. m_rtsp and
// m_clipNames grow together, because OnMediaAddress uses one index for both.
bool CFakePlatform::StartClips()
{
    for (const std::string& path : m_options.clips) {
        std::string clip;
        if (!ReadBytes(path, clip)) {
            m_error = "cannot read the clip " + path;
            return false;
        }
        FakeRtspScript script;
        // About a thousand million rounds: even a clip of one second would play for some 34 years.
        script.loops = 1 << 30;
        script.frameIntervalMs = 40;  // 25 pictures a second
        std::unique_ptr<CFakeRtspServer> rtsp(new CFakeRtspServer);
        if (!rtsp->Start(clip, script)) {
            m_error = "no port for an RTSP server";
            return false;
        }
        m_rtsp.push_back(std::move(rtsp));
        m_clipNames.push_back(BaseName(path));
    }
    return true;
}

// The snapshots of the clips' key frames, the address service and the voice server.
bool CFakePlatform::StartMedia()
{
    // One entry per configured clip, in the same order, with an empty string for a clip that can't
    // be read.
    std::vector<std::string> clipBytes;
    for (const std::string& path : m_options.clips)
        clipBytes.push_back(ReadClip(path));
    if (!m_snapshots.Start(
            clipBytes, [this](const std::string& idno, CFakeFleet::Vehicle& v) { return FindVehicle(idno, v); },
            [this](const std::string& line) { Write(line); })) {
        m_error = "no port for the snapshot server";
        return false;
    }
    m_addrService.SetResolver([this](const std::string& idno, const std::string& phone) {
        // Starts as 2, the reply for a vehicle the fleet doesn't hold.
        int code = 2;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            const int at = m_fleet->Find(idno);
            if (at >= 0) {
                const CFakeFleet::Vehicle& v = m_fleet->Vehicles()[static_cast<size_t>(at)];
                // Being offline is tested first, so an offline vehicle asked for without a phone
                // gives 1, not 3. An online vehicle gives 3 without a phone and 0 with one.
                code = !v.bOnline ? 1 : phone.empty() ? 3 : 0;
            }
        }
        Write("devicecall " + idno + " phone '" + phone + "' -> " + std::to_string(code));
        return code;
    });
    if (!m_addrService.Start()) {
        m_error = "no port for the address service";
        return false;
    }
    auto vehicleAt = [this](const std::string& idno, size_t& index, bool& online) {
        return VehicleAt(idno, index, online);
    };
    if (!m_voice.Start(m_options.voiceCodec, vehicleAt, [this](const std::string& line) { Write(line); })) {
        m_error = "no port for the voice server";
        return false;
    }
    return true;
}

// A live channel asks where to go: the RTSP servers in turn. The body: u32 request kind, then
// the channel block (u32 kind, device id [32], ...).
std::pair<uint8_t, std::string> CFakePlatform::OnMediaAddress(const std::string& datagram)
{
    // The kind takes bytes 52 to 55. A shorter datagram counts as kind 0, which can't reach the
    // live branch below because that takes only kind 1.
    const uint32_t kind = datagram.size() >= 56 ? GetU32(datagram, 52) : 0;
    const std::string device = FieldText(datagram, 56, 32);
    uint8_t result = 0;
    std::string answer;
    // The config files, voice, records and snapshot servers are asked in this order. The first to
    // return true has filled in result and answer, and the later ones aren't asked.
    if (m_configFiles.AnswerAddress(datagram.size() >= 52 ? GetU32(datagram, 48) : 0, kind, result, answer))
        return {result, answer};
    if (m_voice.AnswerAddress(datagram.size() >= 52 ? GetU32(datagram, 48) : 0, kind, result, answer)) {
        Write("voice " + device + " kind " + std::to_string(kind) + " " + Numbers(3, 1));
        return {result, answer};
    }
    if (m_records.AnswerAddress(kind, device, result, answer))
        return {result, answer};
    if (m_snapshots.AnswerAddress(datagram.size() >= 52 ? GetU32(datagram, 48) : 0, kind, device, result, answer))
        return {result, answer};
    // The test for an empty m_rtsp also protects the modulo below from dividing by zero.
    if (kind != 1 || m_rtsp.empty()) {
        Write("media address for " + device + " kind " + std::to_string(kind) + ": refused " + Numbers(3, 1));
        return {1, std::string()};
    }
    size_t which;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        // The turn doesn't depend on the device: with three servers the requests get 0, 1, 2, 0,
        // and a device that asks again moves on to the next clip.
        which = m_nextClip++ % m_rtsp.size();
    }
    Write("live " + device + " -> " + m_clipNames[which] + " " + Numbers(3, 1));
    // The address given is the loopback one, so the client has to run on the same machine as the
    // fake.
    std::string body = ServerRecord("", "127.0.0.1", "", m_rtsp[which]->Port());
    PutU32(body, 0);
    return {0, body};
}

// PTZ: device id [32], channel, command, speed, value. Colour: device id [32], channel, then exposure,
// brightness, contrast, hue and saturation (signed).
std::pair<uint8_t, std::string> CFakePlatform::OnCameraRequest(uint16_t command, const std::string& datagram)
{
    // Every command but PTZ is read as colour; AnswerMessageCentre registers this handler for
    // those two alone.
    const bool ptz = command == kPtzCommand;
    const size_t fields = ptz ? 4 : 6;
    const std::string device = FieldText(datagram, 48, 32);
    std::ostringstream line;
    line << (ptz ? "ptz " : "colour ") << device;
    // The fields start at byte 80, after 48 bytes of head and 32 of device id, so PTZ needs 96
    // bytes and colour 104.
    if (datagram.size() < 80 + 4 * fields) {
        // The size logged leaves out the head. The min keeps the unsigned subtraction from
        // wrapping: a datagram of 40 bytes is logged as 0.
        line << ": " << datagram.size() - std::min<size_t>(datagram.size(), 48) << " bytes, too short";
        Write(line.str());
        return {1, std::string()};
    }
    static const char* const kPtzNames[] = {"channel", "command", "speed", "value"};
    static const char* const kColorNames[] = {"channel", "exposure", "brightness", "contrast", "hue", "saturation"};
    for (size_t i = 0; i < fields; ++i) {
        const uint32_t v = GetU32(datagram, 80 + 4 * i);
        line << " " << (ptz ? kPtzNames[i] : kColorNames[i]) << " ";
        // Just the colour values after the channel are signed: 0xFFFFFFFF as brightness is logged
        // as -1, but as a PTZ value it is 4294967295.
        if (i > 0 && !ptz)
            line << static_cast<int32_t>(v);
        else
            line << v;
    }
    uint8_t result;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        // Matched by the id text in the datagram, so SetCameraFailing has to be given the same
        // spelling.
        result = m_cameraFailing.count(device) ? 1 : 0;
    }
    line << ": answered " << static_cast<int>(result) << " " << Numbers(2, command);
    Write(line.str());
    return {result, std::string()};
}

// Gives 0 for an unknown vehicle or while there is no fleet. The overload taking a position is
// called with m_mutex held, so it must not lock it again.
int CFakePlatform::VoiceToneHz(const std::string& idno)
{
    std::lock_guard<std::mutex> g(m_mutex);
    const int at = m_fleet ? m_fleet->Find(idno) : -1;
    return at < 0 ? 0 : VoiceToneHz(static_cast<size_t>(at));
}

void CFakePlatform::SetCameraFailing(const std::string& idno, bool failing)
{
    std::lock_guard<std::mutex> g(m_mutex);
    if (failing)
        m_cameraFailing.insert(idno);
    else
        m_cameraFailing.erase(idno);
}

// Strips the 48-byte head. A datagram with nothing after it still gives an empty entry, so the
// list keeps one entry per request.
std::vector<std::string> CFakePlatform::CameraBodies(uint16_t command)
{
    std::vector<std::string> bodies;
    for (const auto& d : m_session.All(2, command))
        bodies.push_back(d.bytes.size() > 48 ? d.bytes.substr(48) : std::string());
    return bodies;
}

// False means the word isn't one of these. Wrong arguments still return true, with the usage text
// in answer.
bool CFakePlatform::ConsoleMedia(const std::string& word, const std::string& arg, std::istream&, std::string& answer)
{
    if (word == "snapshots") {
        if (arg == "last-first" || arg == "in-order")
            m_snapshots.SetReversed(arg == "last-first");
        else
            answer = "snapshots last-first | in-order";
    } else if (word == "camerafail" || word == "cameraok") {
        int at = ConsoleVehicle(arg);
        // An empty number is refused whatever ConsoleVehicle makes of it, because SetCameraFailing
        // stores the argument itself.
        if (at < 0 || arg.empty())
            answer = word + " NUMBER";
        else
            SetCameraFailing(arg, word == "camerafail");
    } else if (word == "busy" || word == "free") {
        if (arg.empty() || ConsoleVehicle(arg) < 0)
            answer = word + " NUMBER";
        else
            SetVoiceBusy(arg, word == "busy");
    } else if (word == "voice") {
        std::ostringstream out;
        for (const VoiceSession& s : VoiceSessions()) {
            out << s.kind;
            for (const std::string& d : s.devices)
                out << " " << d;
            out << (s.ended ? " ended" : " running") << ", refused " << s.refused << ", heard " << s.seconds
                << " s, loudest " << s.loudestHz << " Hz\n";
        }
        // Cuts the last line's newline; the test for empty text comes first, so the size minus one
        // can't wrap.
        answer = out.str().empty() ? "no voice sessions" : out.str().substr(0, out.str().size() - 1);
    } else if (word == "call") {
        if (!m_addrService.SetShapeByName(arg))
            answer = std::string("call SHAPE: the device call's reply, one of ") + CFakeAddrService::ShapeNames();
        else
            Write("devicecall replies " + arg);
    } else {
        return false;
    }
    return true;
}
