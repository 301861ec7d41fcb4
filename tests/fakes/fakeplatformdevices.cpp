// The fake platform's devices: the configurable devices behind the transparent channel, their files
// through the data server, their fault switches and saved state; a device's running status, position
// report interval, traffic block, motion blocks and fuel calibration records.
#include <sstream>
#include "fakeplatform.h"
#include "fakeplatformparts.h"

using namespace FakePlatformParts;
using namespace FakeWire;

// Answers device requests from values kept per device number, most of them seeded from the
// vehicle's place in the fleet until something is stored. A request datagram has a 48-byte header,
// the number in 32 bytes, then its values from offset 80. Traffic, motion, fuel and interval
// values live in maps under m_mutex. The configurable devices live in m_devices under
// m_deviceMutex and are made on first use by Device(), which takes m_mutex itself, so
// m_deviceMutex is always taken first. Device state is loaded before the fault switches are
// applied and saved after a change.
void CFakePlatform::AnswerDeviceQueries()
{
    for (auto tc : {std::make_pair(6, 38), std::make_pair(6, 40), std::make_pair(6, 27), std::make_pair(2, 29)}) {
        const uint8_t type = static_cast<uint8_t>(tc.first);
        const uint16_t command = static_cast<uint16_t>(tc.second);
        // The pair is captured by value because the answerer runs long after this loop's variables
        // are gone.
        m_session.SetAnswerer(type, command,
                              [this, type, command](const std::string& d) { return OnNetFlow(type, command, d); });
    }
    // Motion detection of a channel: number [32], channel, and for the set the 44-byte block.
    for (uint16_t command : {uint16_t(19), uint16_t(21)})
        m_session.SetAnswerer(2, command, [this, command](const std::string& d) { return OnMotion(command, d); });
    // A device's running status: number [32]; the 380-byte record of an online device.
    m_session.SetAnswerer(2, 11, [this](const std::string& d) { return OnDeviceStatus(d); });
    // The position report interval: number [32], then four values; the third is the interval.
    m_session.SetAnswerer(2, 15, [this](const std::string& d) { return OnGpsInterval(d); });
}

// An unknown number and an offline vehicle are refused with different codes, so the fleet lookup
// keeps both the position and the online flag.
std::pair<uint8_t, std::string> CFakePlatform::OnDeviceStatus(const std::string& d)
{
    const std::string idno = FieldText(d, 48, 32);
    bool online = false;
    int at;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        at = m_fleet->Find(idno);
        online = at >= 0 && m_fleet->Vehicles()[static_cast<size_t>(at)].bOnline;
    }
    if (!online) {
        Write("device status of " + idno + (at < 0 ? ": no such device" : ": offline"));
        return {at < 0 ? kUnknownDevice : kDeviceOffline, std::string()};
    }
    // m_mutex has to be released by now: Device() locks it again, and a std::mutex must not be
    // locked twice by one thread.
    std::lock_guard<std::mutex> g(m_deviceMutex);
    CFakeConfigDevice* device = Device(idno);
    Write("device status of " + idno);
    return {0, device ? device->StatusRecord() : std::string(380, '\0')};
}

// Stores the interval without asking the fleet, so a number it does not list is kept as well.
std::pair<uint8_t, std::string> CFakePlatform::OnGpsInterval(const std::string& d)
{
    const std::string device = FieldText(d, 48, 32);
    // 96 is the 48-byte header, the 32-byte number and four 4-byte values.
    if (d.size() < 96) {
        Write("gps interval " + device + ": too short");
        return {1, std::string()};
    }
    std::ostringstream line;
    line << "gps interval " << device;
    for (int i = 0; i < 4; ++i)
        line << " " << GetU32(d, 80 + 4 * i);
    {
        std::lock_guard<std::mutex> g(m_mutex);
        // Offset 88 is the third value: 80 + 2 * 4. GpsInterval() reads it back.
        m_gpsIntervals[device] = GetU32(d, 88);
    }
    Write(line.str() + ": kept");
    return {0, std::string()};
}

// The saved state, then the fault switches the options give.
bool CFakePlatform::StartDevices()
{
    LoadDeviceState();
    // An entry is a number or "all", then the switch, such as "all slow 500". Entries apply in
    // order, and a later "all" wipes the single switches before it. The first bad one stops the
    // start with m_error set.
    for (const std::string& fault : m_options.deviceFaults) {
        std::istringstream in(fault);
        std::string who, rest;
        in >> who;
        // The rest of the line is taken whole, since a switch can have a value after a space.
        std::getline(in >> std::ws, rest);
        if (!SetDeviceFault(who, rest)) {
            m_error = "bad device switch " + fault;
            return false;
        }
    }
    return true;
}

// Builds the 108-byte traffic block from the fleet position alone, so the same vehicle gets the
// same bytes each time. Position 3 gives a day limit of 103.5 at offset 12, a month limit of 500
// at 16, thresholds 80 and 90 at 20 and 24, settling day 4 at 28, and usage of 15.25 and 120.25 at
// 64 and 68.
std::string CFakePlatform::SeedNetFlowBlock(size_t index)
{
    // Copies the float's bit pattern; passing the float to PutU32 directly would convert 100.5 to
    // the integer 100.
    auto f32 = [](float v) {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        return bits;
    };
    std::string b;
    PutU32(b, 1);
    PutU32(b, index % 2);
    PutU32(b, 1);
    PutU32(b, f32(100.5f + static_cast<float>(index)));
    PutU32(b, f32(500.0f));
    PutU32(b, 80);
    PutU32(b, 90);
    PutU32(b, static_cast<uint32_t>(1 + index % 28));
    // Filler that differs by byte and by vehicle: position 3 starts 3, 10, 17. It fills offsets 32
    // to 63 and puts the usage at 64.
    for (int k = 0; k < 32; ++k)
        b.push_back(static_cast<char>((k * 7 + index) & 0xFF));
    PutU32(b, f32(12.25f + static_cast<float>(index)));
    PutU32(b, f32(120.25f));
    for (int k = 0; k < 36; ++k)
        b.push_back(static_cast<char>((k * 13 + 5 + index) & 0xFF));
    return b;
}

// A stored block wins over the seed. An empty string means only that the fleet lacks the number,
// as a seed is 108 bytes long. Takes m_mutex, so a caller must not hold it.
std::string CFakePlatform::NetFlowBlock(const std::string& idno)
{
    std::lock_guard<std::mutex> g(m_mutex);
    const int at = m_fleet->Find(idno);
    if (at < 0)
        return std::string();
    auto found = m_netFlow.find(idno);
    return found != m_netFlow.end() ? found->second : SeedNetFlowBlock(static_cast<size_t>(at));
}

// Every third vehicle gets calibration lists, the others 30 seconds, 2 litres and empty lists.
// Position 6 gives 70 seconds, 5 litres, scales "16,26,36,46" and volumes "13,25,37,49".
std::string CFakePlatform::SeedFuelRecord(size_t index, const std::string& idno)
{
    // Number [32], statistics time, threshold, scale list [512], volume list [512].
    std::string r(1064, '\0');
    // At most 31 bytes are copied, so the 32-byte field keeps a closing zero. Each replace here
    // puts in as many bytes as it takes out, which keeps the record at 1064 bytes and the later
    // offsets right.
    r.replace(0, std::min<size_t>(idno.size(), 31), idno.substr(0, 31));
    std::string scales, volumes;
    uint32_t seconds = 30, litres = 2;
    if (index % 3 == 0) {
        seconds = static_cast<uint32_t>(60 + index % 5 * 10);
        litres = static_cast<uint32_t>(3 + index % 4);
        for (size_t k = 1; k <= 4; ++k) {
            scales += (k > 1 ? "," : "") + std::to_string(k * 10 + index % 7);
            volumes += (k > 1 ? "," : "") + std::to_string(k * 12 + index % 5);
        }
    }
    std::string settings;
    PutU32(settings, seconds);
    PutU32(settings, litres);
    r.replace(32, 8, settings);
    r.replace(40, scales.size(), scales);
    r.replace(552, volumes.size(), volumes);
    return r;
}

// Gives the uploaded record if there is one, else the seed, and an empty string for an unknown
// number. Takes m_mutex, so a caller must not hold it.
std::string CFakePlatform::FuelRecord(const std::string& idno)
{
    std::lock_guard<std::mutex> g(m_mutex);
    const int at = m_fleet->Find(idno);
    if (at < 0)
        return std::string();
    auto found = m_fuel.find(idno);
    return found != m_fuel.end() ? found->second : SeedFuelRecord(static_cast<size_t>(at), idno);
}

// Returns a copy with one list of numbers per accepted upload, in order of arrival. Numbers the
// fleet does not know are in the lists too.
std::vector<std::vector<std::string>> CFakePlatform::FuelSets()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_fuelSets;
}

// Takes a u32 count and that many 1064-byte records. The length is checked before anything is
// stored, so a short body changes nothing.
void CFakePlatform::AnswerFuelSet(CFakeDirTcpConn& conn)
{
    const std::string& b = conn.body;
    const uint32_t count = b.size() >= 4 ? GetU32(b, 0) : 0;
    // Dividing the length avoids a product of count and 1064 that could wrap in 32 bits. A body of
    // 2132 bytes holds (2132 - 4) / 1064 = 2 records, so a count of 3 is refused. The size test
    // comes first because size() - 4 would wrap on a shorter body.
    if (b.size() < 4 || (b.size() - 4) / 1064 < count) {
        Write("fuel tables set: a body shorter than its count");
        conn.Answer(1);
        return;
    }
    std::vector<std::string> numbers;
    std::ostringstream line;
    line << "fuel tables set: " << count << " records";
    {
        std::lock_guard<std::mutex> g(m_mutex);
        for (uint32_t i = 0; i < count; ++i) {
            const std::string record = b.substr(4 + static_cast<size_t>(i) * 1064, 1064);
            const std::string idno = FieldText(record, 0, 32);
            numbers.push_back(idno);
            // A record for an unknown number is logged and listed in m_fuelSets but not kept, and
            // the upload is still answered with 0.
            if (m_fleet->Find(idno) >= 0)
                m_fuel[idno] = record;
            line << " " << idno << " (" << FieldText(record, 40, 512) << " / " << FieldText(record, 552, 512) << ")";
        }
        m_fuelSets.push_back(numbers);
    }
    Write(line.str());
    conn.Answer(0);
}

// Each command works on a copy of the block, which is stored at the end; a request that is too
// short returns before that and leaves the stored block as it was. Only the read sends the block
// back.
std::pair<uint8_t, std::string> CFakePlatform::OnNetFlow(uint8_t type, uint16_t command, const std::string& d)
{
    const std::string device = FieldText(d, 48, 32);
    std::string block = NetFlowBlock(device);
    const std::string name = Numbers(type, command);
    if (block.empty()) {
        Write("netflow " + name + " " + device + ": no such vehicle");
        return {1, std::string()};
    }
    std::string answer;
    if (type == 6 && command == 38) {
        answer = block;
        Write("netflow read " + device + " " + name);
    } else if (type == 6 && command == 40) {
        if (d.size() < 80 + 108) {
            Write("netflow set " + device + ": too short");
            return {1, std::string()};
        }
        // The set replaces all 108 bytes, the usage at 64 and 68 included.
        block = d.substr(80, 108);
        std::ostringstream line;
        line << "netflow set " << device << " monitor " << GetU32(block, 0) << " day limit " << FloatAt(block, 12)
             << " month limit " << FloatAt(block, 16) << " thresholds " << GetU32(block, 20) << "/" << GetU32(block, 24)
             << " settle " << GetU32(block, 28) << ": kept";
        Write(line.str());
    } else if (type == 6 && command == 27) {
        // Zeroes both usage floats, offsets 64 to 71; all-zero bits are 0.0 as a float. Limits and
        // thresholds stay.
        std::fill(block.begin() + 64, block.begin() + 72, '\0');
        Write("netflow clear " + device + ": usage cleared");
    } else {
        // Only 2/29 is left of the four registered pairs. It needs the header, the number and one
        // u32, 84 bytes in all.
        if (d.size() < 84) {
            Write("netflow month " + device + ": too short");
            return {1, std::string()};
        }
        // The request carries the month's usage as an integer while the block holds a float: 250
        // is converted to 250.0, then its bits go to offset 68.
        const float used = static_cast<float>(GetU32(d, 80));
        uint32_t bits;
        memcpy(&bits, &used, 4);
        std::string value;
        PutU32(value, bits);
        block.replace(68, 4, value);
        Write("netflow month " + device + " used " + std::to_string(GetU32(d, 80)) + ": kept");
    }
    // Locked only here because NetFlowBlock() above takes the same mutex.
    std::lock_guard<std::mutex> g(m_mutex);
    m_netFlow[device] = block;
    return {0, answer};
}

// Builds 44 bytes: a tag word, seven row masks from offset 4, a second tag word at 32, enabled at
// 36 and sensitivity at 40. Both the area and the sensitivity follow from the position plus the
// channel.
std::string CFakePlatform::SeedMotionBlock(size_t index, uint32_t channel)
{
    // Odd pairs hold an area that is no rectangle (rows 3 and 5 at column 5), even ones rows 2 to 4 at
    // columns 3 to 5.
    const bool odd = (index + channel) % 2 != 0;
    // rows[0] is row 1 of the comment above. 224 sets bits 5 to 7, 32 sets bit 5 alone.
    const uint32_t rows[7] = {0, odd ? 0u : 224u, odd ? 32u : 224u, odd ? 0u : 224u, odd ? 32u : 0u, 0, 0};
    std::string b;
    PutU32(b, 0x5A5A0000u | static_cast<uint32_t>(index & 0xFFFF));
    for (uint32_t row : rows)
        PutU32(b, row);
    // The two tag words tell whose block this is: position 2, channel 1 gives 0x5A5A0002 at offset
    // 0 and 0xA5000201 here. The masks keep the position and channel out of the fixed top bits.
    PutU32(b, 0xA5000000u | static_cast<uint32_t>((index & 0xFFFF) << 8) | (channel & 0xFF));
    PutU32(b, 1);
    PutU32(b, static_cast<uint32_t>((index + channel) % 3));
    return b;
}

// Blocks are stored under "number/channel", so each channel has its own. Empty means an unknown
// vehicle; the channel itself is not checked against the vehicle.
std::string CFakePlatform::MotionBlock(const std::string& idno, uint32_t channel)
{
    std::lock_guard<std::mutex> g(m_mutex);
    const int at = m_fleet->Find(idno);
    if (at < 0)
        return std::string();
    auto found = m_motion.find(idno + "/" + std::to_string(channel));
    return found != m_motion.end() ? found->second : SeedMotionBlock(static_cast<size_t>(at), channel);
}

std::pair<uint8_t, std::string> CFakePlatform::OnMotion(uint16_t command, const std::string& d)
{
    const std::string device = FieldText(d, 48, 32);
    const std::string what = command == 19 ? "read" : "set";
    // A read needs the channel at offset 80, so 84 bytes; a set needs the 44-byte block after it,
    // so 128.
    if (d.size() < (command == 19 ? 84u : 128u)) {
        Write("motion " + what + " " + device + ": too short");
        return {1, std::string()};
    }
    const uint32_t channel = GetU32(d, 80);
    // For a set this lookup only tells whether the vehicle exists; the block is then overwritten
    // by the one sent.
    std::string block = MotionBlock(device, channel);
    std::ostringstream line;
    line << "motion " << what << " " << device << " channel " << channel;
    if (block.empty()) {
        Write(line.str() + ": no such vehicle");
        return {1, std::string()};
    }
    if (command == 19) {
        Write(line.str());
        return {0, block};
    }
    block = d.substr(84, 44);
    line << " rows";
    for (int r = 0; r < 7; ++r)
        line << " " << GetU32(block, 4 + 4 * r);
    line << " enabled " << GetU32(block, 36) << " sensitivity " << GetU32(block, 40) << ": kept";
    Write(line.str());
    std::lock_guard<std::mutex> g(m_mutex);
    m_motion[device + "/" + std::to_string(channel)] = block;
    return {0, std::string()};
}

// Returns -1 when no interval has been set for the number.
int CFakePlatform::GpsInterval(const std::string& idno)
{
    std::lock_guard<std::mutex> g(m_mutex);
    auto found = m_gpsIntervals.find(idno);
    return found == m_gpsIntervals.end() ? -1 : static_cast<int>(found->second);
}

// Every vehicle's fuel calibration record (6/56).
void CFakePlatform::AnswerFuelTables(CFakeDirTcpConn& c)
{
    // The numbers are copied first and the lock is dropped, because FuelRecord() locks m_mutex for
    // each record.
    std::vector<std::string> numbers;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        for (const CFakeFleet::Vehicle& v : m_fleet->Vehicles())
            numbers.push_back(v.idno);
    }
    std::string body;
    PutU32(body, static_cast<uint32_t>(numbers.size()));
    for (const std::string& idno : numbers)
        body += FuelRecord(idno);
    Write("fuel tables downloaded: " + std::to_string(numbers.size()) + " records");
    c.Answer(0, body);
}

// Finds or makes the configurable device of a number; null if the fleet lacks it, and then nothing
// is stored. The caller must hold m_deviceMutex, and keep it while using the pointer, but must not
// hold m_mutex, which is taken here.
CFakeConfigDevice* CFakePlatform::Device(const std::string& idno)
{
    auto it = m_devices.find(idno);
    if (it != m_devices.end())
        return it->second.get();
    // The vehicle is copied out so that the device can be built after m_mutex is released.
    CFakeFleet::Vehicle vehicle;
    int at;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        at = m_fleet->Find(idno);
        if (at >= 0)
            vehicle = m_fleet->Vehicles()[static_cast<size_t>(at)];
    }
    if (at < 0)
        return nullptr;
    std::unique_ptr<CFakeConfigDevice> device(
        new CFakeConfigDevice(vehicle, static_cast<size_t>(at), &m_records.Recordings()));
    // A device made late still gets the switch set for it earlier, or else the one set for all.
    auto fault = m_deviceFaults.find(idno);
    device->SetFault(fault == m_deviceFaults.end() ? m_allDevicesFault : fault->second);
    return (m_devices[idno] = std::move(device)).get();
}

// Returns false for text that does not parse or for an unknown number, with no switch changed in
// either case.
bool CFakePlatform::SetDeviceFault(const std::string& who, const std::string& text)
{
    CFakeConfigDevice::FaultSwitch fault;
    if (!CFakeConfigDevice::ParseFault(text, fault))
        return false;
    {
        std::lock_guard<std::mutex> g(m_deviceMutex);
        if (who == "all") {
            m_allDevicesFault = fault;
            // "all" overrides the earlier single switches: without the clear, a device made later
            // would take its old one. Devices not made yet get the new switch from
            // m_allDevicesFault in Device().
            m_deviceFaults.clear();
            for (auto& d : m_devices)
                d.second->SetFault(fault);
        } else {
            CFakeConfigDevice* device = Device(who);
            if (!device)
                return false;
            // Recorded only after Device() has found the number, so m_deviceFaults gets no entry
            // for an unknown one.
            m_deviceFaults[who] = fault;
            device->SetFault(fault);
        }
    }
    Write("device " + who + " " + CFakeConfigDevice::FaultName(fault));
    return true;
}

// Looks in m_devices directly, so asking makes no device. A device not used yet and an unknown
// number both give an empty list.
std::vector<CFakeConfigDevice::Request> CFakePlatform::DeviceTranscript(const std::string& idno)
{
    std::lock_guard<std::mutex> g(m_deviceMutex);
    auto it = m_devices.find(idno);
    return it == m_devices.end() ? std::vector<CFakeConfigDevice::Request>() : it->second->Transcript();
}

std::string CFakePlatform::DeviceBlock(const std::string& idno, uint16_t getCommand)
{
    std::lock_guard<std::mutex> g(m_deviceMutex);
    CFakeConfigDevice* device = Device(idno);
    return device ? device->Block(getCommand) : std::string();
}

// Answered on the session server's thread, or later on m_later's, so a slow device never holds up
// the other answers.
void CFakePlatform::OnTransparent(const CFakeSessionServer::Datagram& d)
{
    const std::string idno = FieldText(d.bytes, 48, 32);
    const uint16_t sequence = d.head.wSequence;
    const sockaddr_in from = d.from;
    // Echoes the request's sequence number. Sequence and address are captured by value because a
    // slow device's reply goes out when the datagram is gone.
    auto send = [this, sequence, from](uint8_t result, const std::string& body) {
        m_session.SendRaw(
            Head(2, kTransparentCommand + 1, result, static_cast<uint32_t>(48 + body.size()), sequence) + body, from);
    };
    // The size must match exactly; a longer datagram is refused like a shorter one.
    if (d.bytes.size() != 48 + kTransparentBody) {
        Write("transparent " + idno + ": " + std::to_string(d.bytes.size()) + " bytes " +
              Numbers(2, kTransparentCommand));
        send(CFakeConfigDevice::kBadRequest, std::string());
        return;
    }
    bool online = false;
    int at;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        at = m_fleet->Find(idno);
        online = at >= 0 && m_fleet->Vehicles()[static_cast<size_t>(at)].bOnline;
    }
    if (at < 0 || !online) {
        Write("transparent " + idno + (at < 0 ? ": no such device" : ": offline") + " " +
              Numbers(2, kTransparentCommand));
        send(at < 0 ? kUnknownDevice : kDeviceOffline, std::string());
        return;
    }
    // A zero length word at offset 84 means an empty block. It is answered with the text reply,
    // itself a u32 length and then the text, and never reaches the device or its fault switch.
    if (GetU32(d.bytes, 84) == 0) {
        const std::string reply = TextDataReply(idno);
        Write("transparent " + idno + ": empty block, answered '" + reply.substr(4, GetU32(reply, 0)) + "' " +
              Numbers(2, kTransparentCommand));
        send(0, reply);
        return;
    }
    CFakeConfigDevice::Answer answer;
    {
        // The lock covers only the exchange. Saving below takes the same mutex again, so it has to
        // come after this block.
        std::lock_guard<std::mutex> g(m_deviceMutex);
        CFakeConfigDevice* device = Device(idno);
        if (device)
            answer = device->Exchange(GetU32(d.bytes, 80), d.bytes.substr(84, 1028));
    }
    for (const std::string& line : answer.log)
        Write(line);
    // Saved before the silent check, so a change is kept even when the device gives no answer.
    if (answer.bChanged)
        SaveDeviceState();
    // A silent answer also skips the reboot below.
    if (answer.bSilent)
        return;
    // A refusal goes out as a bare header with its result code.
    const std::string body = answer.cResult ? std::string() : answer.body;
    if (answer.dwDelayMs)
        m_later.After(answer.dwDelayMs, [send, answer, body] { send(answer.cResult, body); });
    else
        send(answer.cResult, body);
    if (answer.bReboot) {
        // The position is looked up again when the timer fires, so a vehicle gone from the fleet
        // by then is left alone.
        auto turn = [this, idno](bool on) {
            int index;
            {
                std::lock_guard<std::mutex> g(m_mutex);
                index = m_fleet->Find(idno);
            }
            if (index >= 0)
                SetOnline(static_cast<size_t>(index), on);
        };
        // Both turns are timed from now and do not wait for a delayed answer.
        m_later.After(kRebootOfflineMs, [turn] { turn(false); });
        m_later.After(kRebootOnlineMs, [turn] { turn(true); });
    }
}

// "device NUMBER" starts a device's lines; unknown devices and broken lines are skipped.
void CFakePlatform::LoadDeviceState()
{
    if (m_options.deviceState.empty())
        return;
    // A file that cannot be opened is not an error: the devices then start without saved state.
    FILE* f = OpenUtf8(m_options.deviceState, L"rb");
    if (!f)
        return;
    std::string text, line;
    char buffer[8192];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    fclose(f);
    std::istringstream in(text);
    std::lock_guard<std::mutex> g(m_deviceMutex);
    CFakeConfigDevice* device = nullptr;
    int devices = 0;
    while (std::getline(in, line)) {
        // The file is read in binary mode, so a line that ends in CR LF still has its CR here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, 7, "device ") == 0) {
            // An unknown number sets device to null, which skips the lines up to the next "device
            // " line.
            device = Device(line.substr(7));
            devices += device != nullptr;
        } else if (device) {
            device->LoadLine(line);
        }
    }
    Write("device state of " + std::to_string(devices) + " devices from " + m_options.deviceState);
}

// Writes every device made so far, which includes those loaded at the start. The text is gathered
// under m_deviceMutex and written after its release, so callers must not hold that mutex.
void CFakePlatform::SaveDeviceState()
{
    if (m_options.deviceState.empty())
        return;
    std::string text;
    {
        std::lock_guard<std::mutex> g(m_deviceMutex);
        for (const auto& d : m_devices) {
            text += "device " + d.first + "\n";
            for (const std::string& line : d.second->SaveState())
                text += line + "\n";
        }
    }
    // The state goes to a second file that replaces the real one only when complete, so a failed
    // write leaves the last good state in place.
    const std::string temporary = m_options.deviceState + ".new";
    FILE* f = OpenUtf8(temporary, L"wb");
    if (!f) {
        Write("cannot write " + temporary);
        return;
    }
    const bool written = fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose is tested first so that the file is closed even after a short write; it also reports
    // data that could not be flushed. The move runs only if both succeeded.
    if (fclose(f) != 0 || !written ||
        !MoveFileExW(WideOfUtf8(temporary).c_str(), WideOfUtf8(m_options.deviceState).c_str(),
                     MOVEFILE_REPLACE_EXISTING))
        Write("cannot save the device state to " + m_options.deviceState);
}

std::string CFakePlatform::DeviceConf(const std::string& idno)
{
    std::lock_guard<std::mutex> g(m_deviceMutex);
    CFakeConfigDevice* device = Device(idno);
    return device ? device->ConfFile() : std::string();
}

// A device's configuration goes out and comes back whole through the data server; an offline vehicle
// answers neither, as on the transparent channel, and a device switched to refuse refuses both with its code.
std::string CFakePlatform::UploadSwitch(const std::string& arg, std::istream& in)
{
    long code = 0;
    // Normal lifts both the refusal and the break; setting one of them leaves the other as it is.
    // An empty return means done, otherwise the text is the usage.
    if (arg == "normal") {
        m_configFiles.RefuseUploads(0);
        m_configFiles.BreakUploadOnce(0);
    } else if (arg == "refuse" && (in >> code) && code > 0 && code < 256) {
        m_configFiles.RefuseUploads(static_cast<uint8_t>(code));
    } else if (arg == "break" && (in >> code) && code > 0 && code <= 0x7FFFFFFF) {
        m_configFiles.BreakUploadOnce(static_cast<uint32_t>(code));
    } else {
        return "upload refuse CODE | break OFFSET | normal";
    }
    Write("upload " + arg + (code ? " " + std::to_string(code) : std::string()));
    return std::string();
}

// The next configuration download sends half the file and drops its connection; the client connects
// again and reads it whole.
std::string CFakePlatform::DownloadSwitch(const std::string& arg)
{
    if (arg == "break")
        m_configFiles.BreakDownloads(1);
    else if (arg == "normal")
        m_configFiles.BreakDownloads(0);
    else
        return "download break | normal";
    Write("download " + arg);
    return std::string();
}

bool CFakePlatform::StartConfigFiles()
{
    CFakeConfigFiles::Hooks hooks;
    // Fills in the code even for an online vehicle, so it counts only when the result is false.
    // m_mutex is free again on return, before the hooks take m_deviceMutex.
    auto online = [this](const std::string& idno, uint8_t& code) {
        std::lock_guard<std::mutex> g(m_mutex);
        const int at = m_fleet->Find(idno);
        code = at < 0 ? kUnknownDevice : kDeviceOffline;
        return at >= 0 && m_fleet->Vehicles()[static_cast<size_t>(at)].bOnline;
    };
    // The hooks hold their own copy of the lambda, as they are called after this function has
    // returned. A nonzero return is the refusal code and leaves conf untouched.
    hooks.read = [this, online](const std::string& idno, std::string& conf) -> uint8_t {
        uint8_t code = 0;
        if (!online(idno, code))
            return code;
        std::lock_guard<std::mutex> g(m_deviceMutex);
        CFakeConfigDevice* device = Device(idno);
        if (!device)
            return kUnknownDevice;
        if (device->GetFault().kind == CFakeConfigDevice::Fault::Refuse)
            return static_cast<uint8_t>(device->GetFault().value);
        conf = device->ConfFile();
        return 0;
    };
    hooks.apply = [this, online](const std::string& idno, const std::string& conf) -> uint32_t {
        uint8_t code = 0;
        if (!online(idno, code))
            return code;
        bool applied;
        {
            // The scope ends before SaveDeviceState(), which locks m_deviceMutex itself.
            std::lock_guard<std::mutex> g(m_deviceMutex);
            CFakeConfigDevice* device = Device(idno);
            if (device && device->GetFault().kind == CFakeConfigDevice::Fault::Refuse)
                return device->GetFault().value;
            // A silent device gives kNoAnswer instead of a result code, and the configuration is
            // not applied.
            if (device && device->GetFault().kind == CFakeConfigDevice::Fault::Silent)
                return CFakeConfigFiles::kNoAnswer;
            applied = device && device->ApplyConf(conf);
        }
        if (!applied)
            return CFakeConfigDevice::kBadRequest;
        SaveDeviceState();
        return 0;
    };
    hooks.log = [this](const std::string& line) { Write(line); };
    hooks.upgrade = [this](const std::string& idno, uint32_t kind, const std::string& name) {
        return UpgradeDevice(idno, kind, name);
    };
    return m_configFiles.Start(hooks);
}

// Returns false only for a word that is not handled here. A known word with a bad argument returns
// true and puts the usage in answer.
bool CFakePlatform::ConsoleDevices(const std::string& word, const std::string& arg, std::istream& in,
                                   std::string& answer)
{
    if (word == "device") {
        std::string fault;
        std::getline(in >> std::ws, fault);
        if (arg.empty() || !SetDeviceFault(arg, fault))
            answer =
                "device NUMBER|all normal|silent|badsum|short|overcount|longlen|slow MS|refuse "
                "CODE|disks127|upgradefail CODE";
    } else if (word == "upload") {
        answer = UploadSwitch(arg, in);
    } else if (word == "download") {
        answer = DownloadSwitch(arg);
    } else if (word == "fuel") {
        // Upload 6/54 is then refused with 1 before AnswerFuelSet() runs, so nothing is stored or
        // listed; 0 lifts the refusal.
        if (arg == "fail" || arg == "ok")
            Refuse(6, 54, arg == "fail" ? 1 : 0);
        else
            answer = "fuel fail | ok";
    } else {
        return false;
    }
    return true;
}
