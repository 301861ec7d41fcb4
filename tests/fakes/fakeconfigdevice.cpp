/*
 * Plays one vehicle's configuration device in memory: a request block comes in, a reply block goes
 * out, and the settings behind them can be read, written, saved and restored. Exchange drives
 * this: Check tests the framing, Find looks up the command, m_blocks is read or changed, and Frame
 * and TransparentBlock wrap the result. Defaults fills m_blocks from the vehicle and its index, so
 * a device starts with the same settings each time. The clock is kept apart, as an offset to the
 * computer's time. The fault switch spoils or withholds answers, and SaveState, LoadLine, ConfFile
 * and ApplyConf carry the state as text.
 */
#include "fakeconfigdevice.h"
#include <windows.h>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include "fakewire.h"

using namespace FakeWire;

namespace {
const uint32_t kMagic = 0xABBA3AA3u;
// A block is a 4-byte length and 1024 data bytes. The frame's head takes 14 of these and its
// checksum 2, which leaves 1008 for the payload; the largest settings block, the alarm inputs with
// 992 bytes, fits.
const size_t kBlockBytes = 1028;
const size_t kDataBytes = 1024;
const size_t kHeadBytes = 14;

// Read commands without a block of their own.
const uint16_t kReset = 0x0200, kTime = 0x0300, kSetTime = 0x0400, kStreams = 0x1700, kInfo = 0x2000, kReboot = 0x2900,
               kRecords = 0x2D00, kPictures = 0x2E00, kScan = 0x5600;
const size_t kRecordEntry = 147, kPictureEntry = 140, kScanEntry = 36;

// Through uint8_t, because a plain char may be signed and 0xA5 would come out negative.
uint8_t Byte(const std::string& s, size_t at) { return static_cast<uint8_t>(s[at]); }

// Bytes no page reads carry 0xA5 plus their offset, so a panel that sends them back changed shows.
std::string Pattern(size_t size)
{
    std::string b(size, '\0');
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<char>((0xA5 + i) & 0xFF);
    return b;
}

// Replaces as many bytes as it brings, so the block keeps its size as long as the field lies
// inside it. A field reaching past the end would make the block grow and shift no error to the
// caller.
void Put(std::string& b, size_t at, const std::string& bytes) { b.replace(at, bytes.size(), bytes); }
void PutText(std::string& b, size_t at, const std::string& text, size_t width)
{
    std::string f;
    FakeWire::PutText(f, text, width);
    Put(b, at, f);
}
void Put8(std::string& b, size_t at, unsigned v) { b[at] = static_cast<char>(v & 0xFF); }
void Put16(std::string& b, size_t at, unsigned v)
{
    std::string f;
    PutU16(f, static_cast<uint16_t>(v));
    Put(b, at, f);
}
void Put32(std::string& b, size_t at, uint32_t v)
{
    std::string f;
    PutU32(f, v);
    Put(b, at, f);
}

std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Text(const char* format, ...)
{
    // Longer results are cut to 255 characters, which vsnprintf still terminates.
    char buffer[256];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

unsigned U(size_t v) { return static_cast<unsigned>(v); }

std::string Hex(uint32_t v)
{
    char text[16];
    // Four digits at least and more when needed: 0x300 prints as 0x0300, 0x12345 in full.
    // SaveState writes block codes this way and LoadLine reads them back.
    snprintf(text, sizeof text, "0x%04X", v);
    return text;
}

// For the frame's own fields, which carry the high byte first; payload fields go through the
// FakeWire helpers instead. Width is at most 4, and the caller has to make sure that the bytes are
// there.
uint32_t BigEndian(const std::string& s, size_t at, size_t width)
{
    uint32_t v = 0;
    for (size_t i = 0; i < width; ++i)
        v = (v << 8) | Byte(s, at + i);
    return v;
}

void PutBig(std::string& s, uint32_t v, size_t width)
{
    // Counts down so that the highest byte is appended first: 0x2000 in four bytes gives 00 00 20
    // 00.
    for (size_t i = width; i-- > 0;)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A time span of a day in seconds, end included.
struct Span {
    uint32_t from, to;
};

// One day of a schedule: four buckets (start h m s, end h m s, preset), the given spans first and the
// rest empty; then the day's enable byte, set when a span is there.
void PutDay(std::string& b, size_t at, const std::vector<Span>& spans, uint8_t preset)
{
    std::string day(29, '\0');
    // Spans after the fourth are dropped. The end second 86399 becomes 23, 59, 59, and empty
    // buckets carry the preset too.
    for (size_t k = 0; k < 4; ++k) {
        const Span s = k < spans.size() ? spans[k] : Span{0, 0};
        const uint8_t bucket[] = {static_cast<uint8_t>(s.from / 3600),
                                  static_cast<uint8_t>(s.from / 60 % 60),
                                  static_cast<uint8_t>(s.from % 60),
                                  static_cast<uint8_t>(s.to / 3600),
                                  static_cast<uint8_t>(s.to / 60 % 60),
                                  static_cast<uint8_t>(s.to % 60),
                                  preset};
        day.replace(7 * k, 7, reinterpret_cast<const char*>(bucket), 7);
    }
    day[28] = spans.empty() ? 0 : 1;
    Put(b, at, day);
}

// One access point of a scan: name [32], security, level, two unused bytes.
std::string ScanEntry(const std::string& name, uint8_t security, uint8_t level)
{
    std::string e;
    FakeWire::PutText(e, name, 32);
    PutU8(e, security);
    PutU8(e, level);
    PutU16(e, 0);
    return e;
}

// Texts a panel must read within their fields (overcount fills them to the brim).
struct TextField {
    uint16_t code;
    uint16_t offset;
    uint16_t width;
};
// Each entry is the read command, the offset and the width of a text, and must match the places
// where Defaults writes them.
const TextField kTexts[] = {{kInfo, 0, 56},   {kInfo, 56, 16},  {kInfo, 72, 32},  {kInfo, 104, 41},
                            {kInfo, 151, 76}, {0x5100, 2, 16},  {0x5100, 20, 17}, {0x5900, 0, 32},
                            {0x0500, 0, 24},  {0x0500, 24, 16}, {0x5700, 0, 24}};

// Wall-clock seconds of a local time, and back: FILETIME arithmetic, no time zones involved.
int64_t LocalSeconds(const SYSTEMTIME& t)
{
    FILETIME f = {};
    if (!SystemTimeToFileTime(&t, &f))
        return 0;
    // FILETIME counts steps of 100 ns, ten million to the second; the division drops the
    // milliseconds.
    return static_cast<int64_t>((static_cast<uint64_t>(f.dwHighDateTime) << 32 | f.dwLowDateTime) / 10000000u);
}

SYSTEMTIME FromSeconds(int64_t seconds)
{
    const uint64_t ticks = static_cast<uint64_t>(seconds) * 10000000u;
    FILETIME f = {static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME t = {};
    FileTimeToSystemTime(&f, &t);
    return t;
}
}

namespace {
// The columns are the read command, the write command, the size of the whole block, the size of a
// write's payload and the number of records. A write command of 0 means there is none. With
// records, a write carries one of them and its first byte is the index: 0x2500 holds 4 x 248 = 992
// bytes and is written 248 at a time. Streams are the exception, as a write brings two records of
// 76.
const CFakeConfigDevice::Command kCommands[] = {
    {0x0300, 0x0400, 7, 7, 0},     {0x0500, 0x0600, 220, 220, 0}, {0x0B00, 0x0C00, 210, 210, 0},
    {0x0F00, 0x1000, 84, 84, 0},   {0x1100, 0x1200, 324, 81, 4},  {0x1300, 0x1400, 456, 456, 0},
    {0x1500, 0, 9, 0, 0},          {0x1700, 0x1800, 608, 152, 4}, {0x1B00, 0x1C00, 9, 9, 0},
    {0x1D00, 0x1E00, 836, 836, 0}, {0x2000, 0x2100, 231, 231, 0}, {0x2500, 0x2600, 992, 248, 4},
    {0x3300, 0x3200, 728, 104, 7}, {0x5100, 0x5200, 38, 38, 0},   {0x5700, 0x5800, 91, 91, 0},
    {0x5900, 0x5A00, 99, 99, 0},   {0x6600, 0x6500, 5, 5, 0},     {0x6800, 0x6700, 136, 136, 0},
    {kReset, 0, 0, 0, 0},          {kReboot, 0, 0, 0, 0},         {kRecords, 0, 0, 0, 0},
    {kPictures, 0, 0, 0, 0},       {kScan, 0, 0, 0, 0},
};
const CFakeConfigDevice::Command* Table(size_t& count)
{
    count = sizeof kCommands / sizeof kCommands[0];
    return kCommands;
}
}

bool CFakeConfigDevice::ParseFault(const std::string& text, FaultSwitch& fault)
{
    std::istringstream in(text);
    std::string word;
    // Stays -1 when the text has no second word, so "slow" alone is turned down below.
    long value = -1;
    in >> word >> value;
    const struct {
        const char* name;
        Fault kind;
        bool value;
    } names[] = {{"normal", Fault::Normal, false},       {"slow", Fault::Slow, true},
                 {"silent", Fault::Silent, false},       {"refuse", Fault::Refuse, true},
                 {"badsum", Fault::BadSum, false},       {"short", Fault::Short, false},
                 {"overcount", Fault::Overcount, false}, {"longlen", Fault::LongLen, false},
                 {"disks127", Fault::ManyDisks, false},  {"upgradefail", Fault::UpgradeFail, true}};
    for (const auto& n : names) {
        if (word != n.name)
            continue;
        // These two carry a result code, which has to fit a byte and must not be 0; "slow" takes 0
        // to 600000 milliseconds.
        const bool code = n.kind == Fault::Refuse || n.kind == Fault::UpgradeFail;
        if (n.value && (value < 0 || (code && (value < 1 || value > 255)) || value > 600000))
            return false;
        // The switch is written on success only, so a caller keeps its old fault after a bad text.
        // A number given to a fault that takes none is dropped.
        fault.kind = n.kind;
        fault.value = n.value ? static_cast<uint32_t>(value) : 0;
        return true;
    }
    return false;
}

// Gives the text that ParseFault reads back into the same switch.
std::string CFakeConfigDevice::FaultName(const FaultSwitch& fault)
{
    switch (fault.kind) {
    case Fault::Normal:
        return "normal";
    case Fault::Slow:
        return "slow " + std::to_string(fault.value);
    case Fault::Silent:
        return "silent";
    case Fault::Refuse:
        return "refuse " + std::to_string(fault.value);
    case Fault::BadSum:
        return "badsum";
    case Fault::Short:
        return "short";
    case Fault::Overcount:
        return "overcount";
    case Fault::LongLen:
        return "longlen";
    case Fault::ManyDisks:
        return "disks127";
    case Fault::UpgradeFail:
        return "upgradefail " + std::to_string(fault.value);
    }
    return "normal";
}

// Without recordings from the caller the device makes and owns a set. That one has to be
// initialised before m_pRecordings, which may point to it. Recordings passed in stay the caller's
// and must outlive the device.
CFakeConfigDevice::CFakeConfigDevice(const CFakeFleet::Vehicle& vehicle, size_t index,
                                     const CFakeRecordings* recordings)
    : m_vehicle(vehicle), m_index(index), m_pOwnRecordings(recordings ? nullptr : new CFakeRecordings),
      m_pRecordings(recordings ? recordings : m_pOwnRecordings.get()), m_nClockOffset(0)
{
    Defaults();
}

// Finds the table entry whose read or write command is the code and tells through isSet which of
// the two it was. Returns null and leaves isSet alone for an unknown code.
const CFakeConfigDevice::Command* CFakeConfigDevice::Find(uint16_t code, bool& isSet)
{
    size_t count = 0;
    const Command* table = Table(count);
    for (size_t i = 0; i < count; ++i) {
        if (table[i].get == code) {
            isSet = false;
            return &table[i];
        }
        // The first test keeps code 0 from matching the entries that have no write command.
        if (table[i].set && table[i].set == code) {
            isSet = true;
            return &table[i];
        }
    }
    return nullptr;
}

// Brings back the settings and the clock offset; the fault switch and the transcript stay as they
// are.
void CFakeConfigDevice::Reset() { Defaults(); }

void CFakeConfigDevice::Defaults()
{
    const size_t i = m_index;
    const int channels = m_vehicle.nChannels;
    // The last two numbers come from the index: 205 gives 1 and 15. The last one runs from 10 to
    // 209, so the gateway's 1 stays free.
    auto address = [i](int a, int b) {
        return Text("%d.%d.%d.%d", a, b, static_cast<int>(i / 200 % 250), static_cast<int>(10 + i % 200));
    };
    // Each interface its own address, the vehicle id in the last three bytes.
    const uint32_t number = VehicleNumber(m_vehicle.idno);
    // An id of 1001 is 0x3E9 and ends in 00 03 E9; the kind keeps the interfaces of one vehicle
    // apart.
    auto mac = [number](unsigned kind) {
        return Text("00:1A:%02X:%02X:%02X:%02X", kind, U(number >> 16 & 0xFF), U(number >> 8 & 0xFF), U(number & 0xFF));
    };
    m_blocks.clear();
    // The device clock lags the computer's by a few minutes until someone sets it.
    m_nClockOffset = -static_cast<int64_t>(120 + 7 * (i % 50));

    std::string info = Pattern(231);
    PutText(info, 0, m_vehicle.name, 56);
    PutText(info, 56, "SN" + m_vehicle.idno + "A", 16);
    PutText(info, 72, Text("HW-M%d-REV%c", channels, static_cast<char>('A' + i % 4)), 32);
    PutText(info, 104, Text("V3.%u.%u build 2013%02u%02u", U(1 + i % 3), U(i % 10), U(1 + i % 12), U(1 + i % 28)), 41);
    // StatusRecord takes its channel count from this byte, and the overcount fault raises the
    // bytes from here to 150 to 255.
    Put8(info, 145, static_cast<unsigned>(channels));
    Put8(info, 146, 1);
    Put8(info, 147, static_cast<unsigned>(channels));
    Put8(info, 148, 1);
    Put8(info, 149, 4);
    Put8(info, 150, 2);
    PutText(info, 151, "Authorized", 76);
    Put8(info, 227, i % 2 ? 1 : 2);
    Put8(info, 228, i % 5 == 4 ? 1 : 0);
    Put8(info, 229, 1);
    Put8(info, 230, i % 3 == 0 ? 1 : 0);
    m_blocks[kInfo] = info;

    std::string net = Pattern(220);
    PutText(net, 0, mac(0x2B), 24);
    PutText(net, 24, address(192, 168), 16);
    PutText(net, 40, "255.255.255.0", 16);
    PutText(net, 56, Text("192.168.%d.1", static_cast<int>(i / 200 % 250)), 16);
    // Some devices leave the address mode at 0; the page writes 1 back.
    Put8(net, 88, i % 3 == 2 ? 0 : 1);
    PutText(net, 182, Text("192.168.%d.1", static_cast<int>(i / 200 % 250)), 16);
    PutText(net, 198, "8.8.8.8", 16);
    Put16(net, 218, 80);
    m_blocks[0x0500] = net;

    std::string serial = Pattern(210);
    // The last camera on an RS485 bus speaks a protocol the page does not list.
    const size_t buses = static_cast<size_t>(std::max(1, std::min(channels, 4)));
    const struct {
        const char* name;
        uint32_t baud;  // index: 4 = 2400, 5 = 4800, 6 = 9600
    } protocols[] = {{"PELCO-D", 4}, {"PELCO-P", 5}, {"Sony EVI-D100/P", 6}, {"Custom-7", 6}};
    for (size_t e = 0; e < 5; ++e) {
        const size_t at = 42 * e;
        const bool bus = e < 4;
        // The last bus is the lowest of the channel count and 4, but at least 1. With four
        // channels the buses get protocols 0, 1, 2 and 3; with two, bus 0 gets 0 and bus 1 gets 3,
        // while the buses after it go on with e % 3. The fifth record is no bus and has an empty
        // name.
        const auto& p = !bus ? protocols[0] : e == buses - 1 ? protocols[3] : protocols[e % 3];
        Put8(serial, at, static_cast<unsigned>(e));
        PutText(serial, at + 1, bus ? p.name : "", 32);
        Put32(serial, at + 33, bus ? p.baud : 6);
        Put8(serial, at + 37, 3);
        Put8(serial, at + 38, 1);
        Put8(serial, at + 39, bus && e == 2 ? 2 : 0);
        Put8(serial, at + 40, bus ? static_cast<unsigned>(e + 1) : 0);
    }
    m_blocks[0x0B00] = serial;

    std::string ntp = Pattern(84);
    Put8(ntp, 0, 1);
    PutText(ntp, 3, "pool.ntp.org", 81);
    m_blocks[0x0F00] = ntp;

    std::string osd = Pattern(324);
    for (size_t c = 0; c < 4; ++c) {
        const size_t at = 81 * c;
        Put8(osd, at, static_cast<unsigned>(c));
        Put8(osd, at + 1, 1);
        Put16(osd, at + 5, 1);
        Put16(osd, at + 7, 1);
        Put8(osd, at + 9, 1);
        Put16(osd, at + 13, 1);
        Put16(osd, at + 15, 558);
        PutText(osd, at + 17, c < m_vehicle.channelNames.size() ? m_vehicle.channelNames[c] : "", 64);
    }
    m_blocks[0x1100] = osd;

    std::string mail = Pattern(456);
    Put32(mail, 0, 0);
    PutText(mail, 4, "smtp.example.invalid", 64);
    Put32(mail, 68, 25);
    PutText(mail, 72, "bus" + m_vehicle.idno, 64);
    PutText(mail, 136, Text("m%04X-%s", U(number & 0xFFFF), m_vehicle.idno.c_str()), 32);
    PutText(mail, 168, "bus" + m_vehicle.idno + "@example.invalid", 32);
    PutText(mail, 200, m_vehicle.name + " alarm", 64);
    PutText(mail, 264, "depot@example.invalid", 64);
    PutText(mail, 328, "", 64);
    PutText(mail, 392, "", 64);
    m_blocks[0x1300] = mail;

    std::string audio = Pattern(9);
    Put8(audio, 0, 1);
    Put8(audio, 7, 0);
    m_blocks[0x1500] = audio;

    // D1 main streams at 1024 kbit/s named after their cameras, CIF sub streams at 256.
    std::string streams = Pattern(608);
    // Records 0 to 3 are the main streams and 4 to 7 the sub streams of the same channels, 76
    // bytes each. Channel index 1 therefore lies at 76 and 380, which the stream write in Exchange
    // relies on. Sub streams have no name, so their name field keeps the pattern.
    for (size_t c = 0; c < 8; ++c) {
        const bool main = c < 4;
        const size_t ch = c % 4;
        const size_t at = 76 * c;
        Put8(streams, at, static_cast<unsigned>(ch));
        if (main)
            PutText(streams, at + 1, ch < m_vehicle.channelNames.size() ? m_vehicle.channelNames[ch] : "", 65);
        Put8(streams, at + 66, main ? 4 : 1);
        Put8(streams, at + 67, main ? 0 : 1);
        Put8(streams, at + 68, main ? 25 : 15);
        Put16(streams, at + 69, main ? 50 : 30);
        Put16(streams, at + 73, main ? 1024 : 256);
    }
    m_blocks[kStreams] = streams;

    std::string maintain = Pattern(9);
    Put8(maintain, 0, 1);
    Put32(maintain, 1, 7);
    Put32(maintain, 5, 3 * 3600);
    m_blocks[0x1B00] = maintain;

    // Channels 1 and 2 record on weekdays from 08:00 to 18:00 with preset 1; the first uploads after.
    std::string schedule = Pattern(836);
    // A channel takes 205 bytes: its index, seven days of 29 and one byte left as pattern. The
    // upload flags stand apart, from 832 on.
    for (size_t c = 0; c < 4; ++c) {
        const bool records = c < 2 && c < static_cast<size_t>(channels);
        Put8(schedule, 205 * c, static_cast<unsigned>(c));
        for (size_t d = 0; d < 7; ++d) {
            // Day 0 is Sunday, so 1 to 5 are Monday to Friday.
            const bool weekday = d >= 1 && d <= 5;
            PutDay(schedule, 205 * c + 1 + 29 * d,
                   records && weekday ? std::vector<Span>{{8 * 3600, 18 * 3600}} : std::vector<Span>(), 1);
        }
        Put8(schedule, 832 + c, c == 0 ? 1 : 0);
    }
    m_blocks[0x1D00] = schedule;

    // The doors watched outside service hours, the panic button and the smoke detector always; each
    // switches outputs (the panic button also a fifth one the page does not offer) and takes pictures
    // and recordings of the cameras that see it.
    const uint32_t cameras = channels >= 32 ? 0xFFFFFFFFu : (1u << channels) - 1;
    // Two spans are needed because a bucket cannot run past midnight: 00:00 to 07:00 and 18:00 to
    // 23:59:59.
    const std::vector<Span> offHours = {{0, 7 * 3600}, {18 * 3600, 86399}}, always = {{0, 86399}};
    const struct {
        const char* name;
        bool enabled;
        uint8_t closed;
        const std::vector<Span>* week;
        uint32_t outputs, pictures, records;
        uint8_t outputTime, pictureCount, recordTime, buzzer, scan;
    } inputs[] = {{"Front door", true, 1, &offHours, 0x1, 0x1, 0x3, 10, 3, 30, 0, 2},
                  {"Rear door", true, 1, &offHours, 0x2, 0x4, 0x4, 10, 3, 30, 0, 2},
                  {"Panic button", true, 0, &always, 0x17, 0xF, 0xF, 30, 5, 120, 1, 1},
                  {"Smoke detector", false, 1, &always, 0xF, 0x3, 0x3, 60, 2, 60, 1, 5}};
    std::string alarms = Pattern(992);
    // A record is 248 bytes: the head and name take 20, the week 7 x 29 = 203, and the actions
    // start at 223.
    for (size_t a = 0; a < 4; ++a) {
        const size_t at = 248 * a;
        const auto& in = inputs[a];
        Put8(alarms, at, static_cast<unsigned>(a));
        Put8(alarms, at + 1, in.enabled);
        PutText(alarms, at + 2, in.name, 18);
        for (size_t d = 0; d < 7; ++d)
            PutDay(alarms, at + 20 + 29 * d, *in.week, 0);
        Put32(alarms, at + 223, in.outputs);
        Put8(alarms, at + 227, in.outputTime);
        // Drops cameras the vehicle lacks: the panic button's 0xF becomes 0x3 with two channels.
        // The outputs above are not cut down in this way.
        Put32(alarms, at + 228, in.pictures & cameras);
        Put8(alarms, at + 232, in.pictureCount);
        Put32(alarms, at + 233, in.records & cameras);
        Put8(alarms, at + 237, in.recordTime);
        Put8(alarms, at + 238, in.buzzer);
        Put8(alarms, at + 240, 0);
        Put8(alarms, at + 245, in.closed);
        Put8(alarms, at + 246, in.enabled);
        Put8(alarms, at + 247, in.scan);
    }
    m_blocks[0x2500] = alarms;

    std::string centres = Pattern(728);
    // Two centres in use, the first over TCP with data upload, the second over UDP.
    for (size_t d = 0; d < 7; ++d) {
        // Unused centres keep their record index but have port 0 and empty texts.
        const size_t at = 104 * d;
        const bool used = d < 2;
        Put8(centres, at, static_cast<unsigned>(d));
        Put8(centres, at + 1, used);
        Put8(centres, at + 2, d == 1 ? 1 : 0);
        Put16(centres, at + 3, used ? 6608 + d : 0);
        PutText(centres, at + 5, used ? Text("10.0.0.%u", U(20 + d)) : "", 20);
        PutText(centres, at + 25,
                used ? Text("dc%u-%s-%04X", U(d + 1), m_vehicle.idno.c_str(), U(number * 7 & 0xFFFF)) : "", 76);
        // Wrapped because the field has 16 bits.
        Put16(centres, at + 101, static_cast<unsigned>(used ? (1000 + i) % 65536 : 0));
        Put8(centres, at + 103, d == 0);
    }
    m_blocks[0x3300] = centres;

    std::string mobile = Pattern(38);
    Put8(mobile, 0, 1);
    Put8(mobile, 1, i % 4 != 3);
    PutText(mobile, 2, address(10, 64), 16);
    Put8(mobile, 18, static_cast<unsigned>(1 + i % 5));
    PutText(mobile, 20, i % 2 ? "MU609" : "EM770W", 17);
    Put8(mobile, 37, i % 3 == 2 ? 2 : 0);
    m_blocks[0x5100] = mobile;

    std::string wifiNet = Pattern(91);
    PutText(wifiNet, 0, mac(0x2C), 24);
    PutText(wifiNet, 24, address(172, 16), 16);
    PutText(wifiNet, 40, "255.255.0.0", 16);
    PutText(wifiNet, 56, "172.16.0.1", 16);
    Put8(wifiNet, 88, 1);
    Put8(wifiNet, 89, 1);
    Put8(wifiNet, 90, 0);
    m_blocks[0x5700] = wifiNet;

    // Linked to the first network of the scan, with its security and level.
    const AccessPoint home = AccessPoints(m_vehicle, i).front();
    // The first access point exists for any vehicle, since AccessPoints returns at least three,
    // and it comes out the same in a later scan.
    std::string wifiLink = Pattern(99);
    PutText(wifiLink, 0, home.name, 32);
    PutText(wifiLink, 32, Text("Bus%s-%04X", m_vehicle.idno.c_str(), U(number * 31 & 0xFFFF)), 64);
    Put8(wifiLink, 96, i % 6 == 5 ? 0 : 1);
    Put8(wifiLink, 97, home.level);
    Put8(wifiLink, 98, home.security);
    m_blocks[0x5900] = wifiLink;

    std::string power = Pattern(5);
    Put8(power, 0, i % 2);
    Put8(power, 1, 1);
    Put8(power, 2, 0);
    Put8(power, 3, 1);
    Put8(power, 4, 1);
    m_blocks[0x6600] = power;

    // Starts from zeros and not from the pattern, as the fields below fill all 136 bytes: two
    // ports, three lists of 16 with two ports between the second and third, and four lists of 4.
    std::string ports(136, '\0');
    Put16(ports, 0, 6605);
    Put16(ports, 2, 6606);
    for (size_t c = 0; c < 16; ++c) {
        const bool has = c < static_cast<size_t>(channels);
        // Channels the vehicle does not have get port 0.
        Put16(ports, 4 + 2 * c, has ? 7000 + c : 0);
        Put16(ports, 36 + 2 * c, has ? 7100 + c : 0);
        Put16(ports, 72 + 2 * c, has ? 7300 + c : 0);
    }
    Put16(ports, 68, 7200);
    Put16(ports, 70, 7201);
    for (size_t s = 0; s < 4; ++s) {
        Put16(ports, 104 + 2 * s, 7400 + s);
        Put16(ports, 112 + 2 * s, 7410 + s);
        Put16(ports, 120 + 2 * s, 7420 + s);
        Put16(ports, 128 + 2 * s, 7430 + s);
    }
    m_blocks[0x6800] = ports;
}

// Seven bytes, in the same order as a clock write brings them. They are worked out at each call
// from the computer's time and the offset, so the device clock runs on after it was set.
std::string CFakeConfigDevice::Now() const
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    const SYSTEMTIME t = FromSeconds(LocalSeconds(now) + m_nClockOffset);
    std::string b;
    PutU16(b, t.wYear);
    PutU8(b, static_cast<uint8_t>(t.wMonth));
    PutU8(b, static_cast<uint8_t>(t.wDay));
    PutU8(b, static_cast<uint8_t>(t.wHour));
    PutU8(b, static_cast<uint8_t>(t.wMinute));
    PutU8(b, static_cast<uint8_t>(t.wSecond));
    return b;
}

std::string CFakeConfigDevice::Block(uint16_t getCommand) const
{
    // The time is not kept in m_blocks, so it has to be caught before the lookup. Other codes
    // without a block give an empty string.
    if (getCommand == kTime)
        return Now();
    auto it = m_blocks.find(getCommand);
    return it == m_blocks.end() ? std::string() : it->second;
}

uint16_t CFakeConfigDevice::Checksum(const std::string& bytes)
{
    uint32_t sum = 0;
    // Summed as unsigned bytes; a signed char would subtract for values from 0x80 up.
    for (char c : bytes)
        sum += static_cast<uint8_t>(c);
    return static_cast<uint16_t>(sum & 0xFFFF);
}

// Builds the head of 14 bytes, the payload and the checksum over both. The reply to a reset has no
// payload: its bytes add up to 583, so the frame is 16 bytes long and ends in 02 47. The payload's
// length has two bytes.
std::string CFakeConfigDevice::Frame(uint32_t command, const std::string& payload)
{
    std::string f;
    PutBig(f, kMagic, 4);
    PutBig(f, 1, 1);
    PutBig(f, 1, 2);
    PutBig(f, command, 4);
    PutBig(f, 1, 1);
    PutBig(f, static_cast<uint32_t>(payload.size()), 2);
    f += payload;
    PutBig(f, Checksum(f), 2);
    return f;
}

// The length is passed in and not taken from the frame, so that the longlen fault can announce
// more than the block holds. Data after 1024 bytes is cut, and the rest is filled with zeros.
std::string CFakeConfigDevice::TransparentBlock(const std::string& frame, uint32_t lengthField)
{
    std::string b;
    PutU32(b, lengthField);
    b += frame.substr(0, kDataBytes);
    b.resize(kBlockBytes, '\0');
    return b;
}

// Lists what is wrong with a request block; an empty list means that Exchange may act on it. It
// returns early where the later reads would leave the frame and otherwise goes on, so one request
// can show several mistakes. Exchange depends on the sizes and indexes tested here and does not
// test them again.
std::vector<std::string> CFakeConfigDevice::Check(uint32_t value, const std::string& block) const
{
    std::vector<std::string> bad;
    if (block.size() != kBlockBytes) {
        bad.push_back("block size " + std::to_string(block.size()));
        return bad;
    }
    const uint32_t length = GetU32(block, 0);
    // A frame without payload has 16 bytes, head and checksum; anything shorter has no complete
    // head to read.
    if (length < kHeadBytes + 2 || length > kDataBytes) {
        bad.push_back("length " + std::to_string(length));
        return bad;
    }
    const std::string f = block.substr(4, length);
    if (BigEndian(f, 0, 4) != kMagic)
        bad.push_back("magic");
    if (Byte(f, 4) != 1)
        bad.push_back("header byte 4");
    if (BigEndian(f, 5, 2) != 1)
        bad.push_back("header word 5");
    if (Byte(f, 11) != 1)
        bad.push_back("header byte 11");
    const uint32_t n = BigEndian(f, 12, 2);
    // The head and the checksum take 16 bytes. Once this holds, the checksum at 14 + n is known to
    // lie inside the frame.
    if (n != length - 16) {
        bad.push_back("payload length " + std::to_string(n) + " for " + std::to_string(length) + " bytes");
        return bad;
    }
    if (BigEndian(f, 14 + n, 2) != Checksum(f.substr(0, 14 + n)))
        bad.push_back("checksum");
    // The length field comes first, so the unused part starts at 4 + length and must be zero.
    if (block.find_first_not_of('\0', 4 + length) != std::string::npos)
        bad.push_back("bytes after the frame");
    const uint32_t command = BigEndian(f, 7, 4);
    bool isSet = false;
    const Command* c = command <= 0xFFFF ? Find(static_cast<uint16_t>(command), isSet) : nullptr;
    if (!c)
        return bad;  // an unknown command is the device's answer, not a broken frame
    const int32_t mode = static_cast<int32_t>(value);
    // The value that comes with the block must be -1 for a write and 0 for a read.
    if (mode != (isSet ? -1 : 0))
        bad.push_back("mode " + std::to_string(mode));
    const std::string payload = f.substr(14, n);
    if (isSet) {
        // This size and the record index below keep a write inside its block: alarm record 3
        // starts at 744 and ends at 992.
        if (n != c->setSize) {
            bad.push_back("payload size " + std::to_string(n));
        } else if (c->records && Byte(payload, 0) >= c->records) {
            bad.push_back("record index " + std::to_string(Byte(payload, 0)));
        } else if (c->set == kSetTime) {
            const unsigned month = Byte(payload, 2), day = Byte(payload, 3);
            // The day is tested against 31 whatever the month is.
            if (month < 1 || month > 12 || day < 1 || day > 31 || Byte(payload, 4) > 23 || Byte(payload, 5) > 59 ||
                Byte(payload, 6) > 59)
                bad.push_back("time");
        }
        return bad;
    }
    const uint16_t get = c->get;
    // The payload size a read should have. A search needs its 20 bytes of criteria, streams take
    // nothing or 2 bytes, other reads nothing or 1. An odd size is held against the nearest rule:
    // 1 byte for streams is wanted as 2, 3 bytes for another read as 0, and both are reported.
    size_t want = 0;
    if (get == kRecords || get == kPictures)
        want = 20;
    else if (get == kStreams)
        want = n == 0 ? 0 : 2;
    else
        want = n == 1 ? 1 : 0;
    if (n != want) {
        bad.push_back("payload size " + std::to_string(n));
    } else if (n && get != kRecords && get != kPictures &&
               Byte(payload, 0) >= static_cast<unsigned>(m_vehicle.nChannels)) {
        // Channels count from 0 in the request and from 1 in the messages.
        bad.push_back("channel " + std::to_string(Byte(payload, 0) + 1));
    } else if (want == 20) {
        const uint8_t kind = Byte(payload, 1);
        if (kind != (get == kRecords ? 0x7F : 0x1F))
            bad.push_back("search kind " + std::to_string(kind));
        if (Byte(payload, 0) >= static_cast<unsigned>(m_vehicle.nChannels))
            bad.push_back("channel " + std::to_string(Byte(payload, 0) + 1));
        // Entries are counted from 1, so the first page asks for 1.
        if (GetU32(payload, 16) == 0)
            bad.push_back("first entry 0");
    }
    return bad;
}

// Takes one request through to its answer. Broken requests are turned down first, whatever the
// fault, so they show in the log; then silent and refuse return before anything is carried out.
// The other faults spoil the reply alone: a write is done even if its answer has a bad sum. The
// body is filled only when the end is reached.
CFakeConfigDevice::Answer CFakeConfigDevice::Exchange(uint32_t value, const std::string& block)
{
    Answer a;
    const std::string who = "device " + m_vehicle.idno;
    const std::vector<std::string> bad = Check(value, block);
    uint32_t length = block.size() == kBlockBytes ? GetU32(block, 0) : 0;
    uint32_t command = 0;
    std::string payload;
    // The transcript also keeps broken requests, as long as their length leaves room for a head.
    if (length >= 16 && length <= kDataBytes) {
        const std::string f = block.substr(4, length);
        command = BigEndian(f, 7, 4);
        const size_t n = BigEndian(f, 12, 2);
        // A broken frame may announce more payload than it has, so the count is cut to what is
        // there.
        payload = f.substr(14, std::min(n, f.size() - 14));
        m_transcript.push_back({static_cast<int32_t>(value), command, payload});
    }
    if (!bad.empty()) {
        std::string line = who + " broken request " + Hex(command) + ":";
        for (const auto& b : bad)
            line += " " + b + ";";
        a.log.push_back(line);
        a.cResult = kBadRequest;
        return a;
    }
    switch (m_fault.kind) {
    case Fault::Silent:
        a.bSilent = true;
        a.log.push_back(who + " " + Hex(command) + " left unanswered (silent)");
        return a;
    case Fault::Refuse:
        a.cResult = static_cast<uint8_t>(m_fault.value);
        a.log.push_back(who + " " + Hex(command) + " refused with " + std::to_string(m_fault.value));
        return a;
    case Fault::Slow:
        // The delay is only noted in the answer; the request is then carried out as usual.
        a.dwDelayMs = m_fault.value;
        break;
    default:
        break;
    }
    bool isSet = false;
    const Command* c = Find(static_cast<uint16_t>(command), isSet);
    if (!c) {
        a.log.push_back(who + " " + Hex(command) + ": no such command, result " + std::to_string(kUnknownCommand));
        a.cResult = kUnknownCommand;
        return a;
    }
    std::string reply;
    if (isSet) {
        if (c->set == kSetTime) {
            SYSTEMTIME now, to = {};
            GetLocalTime(&now);
            to.wYear = GetU16(payload, 0);
            to.wMonth = Byte(payload, 2);
            to.wDay = Byte(payload, 3);
            to.wHour = Byte(payload, 4);
            to.wMinute = Byte(payload, 5);
            to.wSecond = Byte(payload, 6);
            // Only the distance to the computer's clock is kept. Set to 12:05:00 when the computer
            // says 12:00:00, it is 300, and Now adds it from then on.
            m_nClockOffset = LocalSeconds(to) - LocalSeconds(now);
            a.log.push_back(
                who + " clock set to " +
                Text("%04u-%02u-%02u %02u:%02u:%02u", to.wYear, to.wMonth, to.wDay, to.wHour, to.wMinute, to.wSecond) +
                " " + Hex(command));
        } else {
            // The block exists already: Defaults makes one for each entry that has a write
            // command, the clock aside.
            std::string& b = m_blocks[c->get];
            // A stream write has 152 bytes but a record only 76, so the index counts in steps of
            // 76 here. In the other blocks the payload is one record.
            const size_t record = c->get == kStreams ? 76 : c->setSize;
            const size_t at = c->records ? static_cast<size_t>(Byte(payload, 0)) * record : 0;
            if (c->get == kStreams) {
                // The main record of the channel, then its sub-stream record four records on.
                Put(b, at, payload.substr(0, 76));
                // Channel index 2 goes to 152 and its sub stream to 456, the layout that Defaults
                // lays out.
                Put(b, at + 4 * 76, payload.substr(76, 76));
            } else {
                Put(b, at, payload);
            }
            a.log.push_back(who + " set " + Hex(command) + " " + std::to_string(payload.size()) + " bytes" +
                            (c->records ? " at record " + std::to_string(Byte(payload, 0)) : std::string()));
        }
        // Tells the caller that the settings or the clock differ from before; a reset does so too.
        a.bChanged = true;
    } else {
        reply = ReplyPayload(c->get, payload, a.log);
        if (c->get == kReset) {
            a.bChanged = true;
        } else if (c->get == kReboot) {
            a.bReboot = true;
        }
        // Done before framing, so the length and checksum of a shortened or overfilled payload are
        // right and only the content is odd.
        ApplyFaultToPayload(c->get, payload, reply);
    }
    std::string frame = Frame(command, reply);
    // One more in the low byte is enough: even 0xFF, which wraps to 0, differs from the true sum.
    if (m_fault.kind == Fault::BadSum)
        frame[frame.size() - 1] = static_cast<char>(frame[frame.size() - 1] + 1);
    // 1100 is more than the 1024 data bytes a block can hold.
    const uint32_t field = m_fault.kind == Fault::LongLen ? 1100 : static_cast<uint32_t>(frame.size());
    a.body = TransparentBlock(frame, field);
    // The two faults left out here do not touch this exchange; the disk count shows in
    // StatusRecord.
    if (m_fault.kind != Fault::Normal && m_fault.kind != Fault::ManyDisks && m_fault.kind != Fault::UpgradeFail)
        a.log.push_back(who + " " + Hex(command) + " answered " + FaultName(m_fault));
    return a;
}

// Carries out a read command and returns its payload. A reset is done right here, while a reboot
// is only logged and left to the caller through bReboot.
std::string CFakeConfigDevice::ReplyPayload(uint16_t code, const std::string& payload, std::vector<std::string>& log)
{
    const std::string who = "device " + m_vehicle.idno;
    switch (code) {
    case kReset:
        Defaults();
        log.push_back(who + " restored its defaults " + Hex(code));
        return std::string();
    case kReboot:
        log.push_back(who + " reboots " + Hex(code));
        return std::string();
    case kRecords:
    case kPictures:
        return Search(code == kPictures, payload);
    case kScan:
        log.push_back(who + " scanned for access points " + Hex(code));
        return Scan();
    default:
        log.push_back(who + " read " + Hex(code) +
                      (payload.empty() ? std::string() : " channel " + std::to_string(Byte(payload, 0) + 1)));
        // A channel in the request changes the log line only; the whole block is sent.
        return Block(code);
    }
}

void CFakeConfigDevice::ApplyFaultToPayload(uint16_t code, const std::string& request, std::string& payload) const
{
    if (m_fault.kind == Fault::Short && !payload.empty()) {
        // The 231 bytes of the device information become 115.
        payload.resize(payload.size() / 2);
    } else if (m_fault.kind == Fault::Overcount) {
        // The six count bytes, the channel count among them, all claim 255.
        if (code == kInfo)
            for (size_t at = 145; at <= 150; ++at)
                Put8(payload, at, 255);
        // Fills the zeros of each text with "Z" so that no terminator is left; a reader that
        // trusts one to be there runs into the next field.
        for (const TextField& t : kTexts)
            if (t.code == code && payload.size() >= t.offset + t.width)
                for (size_t k = 0; k < t.width; ++k)
                    if (payload[t.offset + k] == '\0')
                        payload[t.offset + k] = 'Z';
        if (code == kScan) {
            // Levels out of range, a name that fills its field, and a part entry at the end.
            const struct {
                std::string name;
                uint8_t security, level;
            } odd[] = {{std::string(32, 'W'), 1, 0}, {"far-away-ap", 9, 7}};
            for (const auto& o : odd)
                payload += ScanEntry(o.name, o.security, o.level);
            payload += std::string(17, 'S');
        }
        // A total no device holds; the first batch counts more entries than it carries, the later
        // ones carry none.
        if ((code == kRecords || code == kPictures) && payload.size() >= 8) {
            // The entry asked for tells the batches apart: 1 is the first.
            const bool first = GetU32(request, 16) == 1;
            Put32(payload, 0, 4000000000u);
            Put32(payload, 4, first ? GetU32(payload, 4) + 5 : 0);
            if (!first)
                payload.resize(8);
        }
    }
}

// The recordings (or pictures) of a channel and day that the criteria's time range touches, as the
// platform's device search lists them, a page of at most six (seven) from the first entry wanted.
std::string CFakeConfigDevice::Search(bool pictures, const std::string& criteria) const
{
    // Relies on Check for the 20 bytes. They hold the channel, the kind, the start as date and
    // time and, at 13 to 15, the time of the end. Bytes 9 to 12 are not read, so a search stays
    // within the day of its start.
    const int channel = Byte(criteria, 0);
    const int year = GetU16(criteria, 2), month = Byte(criteria, 4), day = Byte(criteria, 5);
    const uint32_t from = Byte(criteria, 6) * 3600u + Byte(criteria, 7) * 60u + Byte(criteria, 8);
    const uint32_t to = Byte(criteria, 13) * 3600u + Byte(criteria, 14) * 60u + Byte(criteria, 15);
    const uint32_t first = GetU32(criteria, 16);
    const std::vector<CFakeRecordings::File> files =
        channel < m_vehicle.nChannels
            ? m_pRecordings->Search(m_vehicle, year, month, day, true, pictures ? 1 : 2, channel, -1, from, to)
            : std::vector<CFakeRecordings::File>();
    auto stamp = [&](std::string& e, uint32_t second) {
        PutU16(e, static_cast<uint16_t>(year));
        PutU8(e, static_cast<uint8_t>(month));
        PutU8(e, static_cast<uint8_t>(day));
        PutU8(e, static_cast<uint8_t>(second / 3600));
        PutU8(e, static_cast<uint8_t>(second / 60 % 60));
        PutU8(e, static_cast<uint8_t>(second % 60));
    };
    // As many as one frame takes: 6 recordings of 147 bytes with the two counts, head and checksum
    // make 906 bytes, while a seventh would give 1053. Pictures have no end time and take 140, so
    // 7 make 1004.
    const size_t most = pictures ? 7 : 6;
    std::string list;
    uint32_t n = 0;
    // Turns the entry wanted into an index, and the test for 0 keeps the subtraction from
    // wrapping. Of 8 recordings, a request from 1 gets six and one from 7 gets two; from 9 on the
    // page is empty.
    for (size_t k = first ? first - 1 : 0; k < files.size() && n < most; ++k, ++n) {
        const CFakeRecordings::File& f = files[k];
        std::string e;
        FakeWire::PutText(e, f.name, 128);
        stamp(e, f.start);
        if (!pictures)
            stamp(e, f.end);
        PutU32(e, f.size);
        PutU8(e, static_cast<uint8_t>(f.type));
        list += e;
    }
    std::string reply;
    // The total of all matches comes first, then the number on this page, so a client can tell
    // whether to ask again.
    PutU32(reply, static_cast<uint32_t>(files.size()));
    PutU32(reply, n);
    return reply + list;
}

// A number that stands for the vehicle in addresses and generated texts. An id made of digits
// gives its own value, so "7" and "007" share one; other ids, the empty one too, are hashed.
uint32_t CFakeConfigDevice::VehicleNumber(const std::string& idno)
{
    char* end = nullptr;
    const unsigned long n = strtoul(idno.c_str(), &end, 10);
    if (!idno.empty() && end && !*end)
        return static_cast<uint32_t>(n);
    // FNV-1a over the bytes, the same for an id on each run.
    uint32_t h = 2166136261u;
    for (char c : idno)
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

std::vector<CFakeConfigDevice::AccessPoint> CFakeConfigDevice::AccessPoints(const CFakeFleet::Vehicle& vehicle,
                                                                            size_t index)
{
    static const char* const kNames[] = {"Harbour-Guest", "bus-yard",     "fleet-office", "CityFree WiFi",
                                         "cafe-corner",   "workshop-5G",  "ticket-hall",  "station-north",
                                         "HomeNet-24",    "kiosk-paywall"};
    const size_t names = sizeof kNames / sizeof kNames[0];
    // The multiplication comes before the shift and spreads neighbouring ids apart. For id 1001 h
    // is 10939093, which gives 3 + 1 = 4 points.
    const uint32_t h = VehicleNumber(vehicle.idno) * 2654435761u >> 8;
    const size_t count = 3 + h % 6;
    std::vector<AccessPoint> points;
    // Types cycle from WPA-PSK, so four or more points show every one; the first five levels differ.
    for (size_t k = 0; k < count; ++k) {
        AccessPoint p;
        // The seven names at most that follow the depot are neighbours in a list of ten, so none
        // comes twice in a scan.
        p.name = k == 0 ? Text("depot-%u", U(1 + index % 7)) : kNames[(h / 8 + k - 1) % names];
        p.security = static_cast<uint8_t>((3 + k) % 4);
        // Steps of 2 modulo 5 visit all five levels before one repeats; id 1001 gets 4, 1, 3 and
        // 5.
        p.level = static_cast<uint8_t>(1 + (h + 2 * k) % 5);
        points.push_back(p);
    }
    return points;
}

std::string CFakeConfigDevice::Scan() const
{
    std::string s;
    for (const AccessPoint& p : AccessPoints(m_vehicle, m_index))
        s += ScanEntry(p.name, p.security, p.level);
    return s;
}

// The clock offset first, then a line for each block in the order of the codes, in the form that
// LoadLine reads. The fault switch and the transcript are not saved.
std::vector<std::string> CFakeConfigDevice::SaveState() const
{
    std::vector<std::string> lines;
    lines.push_back("clock " + std::to_string(m_nClockOffset));
    for (const auto& b : m_blocks) {
        std::string hex;
        for (char c : b.second)
            hex += Text("%02X", static_cast<uint8_t>(c));
        lines.push_back("block " + Hex(b.first) + " " + hex);
    }
    return lines;
}

// Takes over one line of SaveState. A line that is not accepted gives false and changes nothing.
bool CFakeConfigDevice::LoadLine(const std::string& line)
{
    std::istringstream in(line);
    std::string word, code, hex;
    in >> word;
    if (word == "clock") {
        long long offset = 0;
        if (!(in >> offset))
            return false;
        m_nClockOffset = offset;
        return true;
    }
    if (word != "block" || !(in >> code >> hex))
        return false;
    // Base 16 accepts the "0x" that SaveState puts in front.
    const unsigned long get = strtoul(code.c_str(), nullptr, 16);
    auto it = m_blocks.find(static_cast<uint16_t>(get));
    // Only blocks the device has, at their own size: a damaged file cannot change the layout.
    if (it == m_blocks.end() || hex.size() != 2 * it->second.size())
        return false;
    std::string bytes;
    for (size_t k = 0; k < hex.size(); k += 2) {
        char* end = nullptr;
        const std::string pair = hex.substr(k, 2);
        const unsigned long v = strtoul(pair.c_str(), &end, 16);
        // A character that is no hex digit stops the conversion before the end of the pair. The
        // bytes are gathered apart and stored after the loop, so a bad pair halfway leaves the
        // block whole.
        if (*end)
            return false;
        bytes += static_cast<char>(v);
    }
    it->second = bytes;
    return true;
}

std::string CFakeConfigDevice::ConfFile() const
{
    // Named fields first (what a panel shows for editing), then every block as its hex line.
    std::string text = "device=" + m_vehicle.idno + "\nclock=" + std::to_string(m_nClockOffset) + "\n";
    // The clock line of SaveState is passed over, as the clock stands above as a named field.
    for (const std::string& line : SaveState())
        if (line.compare(0, 6, "block ") == 0)
            text += line + "\n";
    return text;
}

// Takes a file over completely or not at all. Lines act on the device as they are read, so the old
// blocks and clock are put aside first and put back if a line is bad or no device line fits. That
// is why the device line may stand anywhere in the file.
bool CFakeConfigDevice::ApplyConf(const std::string& text)
{
    const std::map<uint16_t, std::string> blocks = m_blocks;
    const int64_t clock = m_nClockOffset;
    std::istringstream in(text);
    std::string line;
    bool sound = true, named = false, anyDevice = false;
    while (sound && std::getline(in, line)) {
        // Files with Windows line ends leave a carriage return, which would spoil the hex and the
        // id.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            // Block lines have no "=", which is how they are told from the named fields.
            sound = line.compare(0, 6, "block ") == 0 && LoadLine(line);
            continue;
        }
        const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "device") {
            // "*" fits any device; another value must be this vehicle's id, or the file is
            // refused.
            anyDevice = value == "*";
            named = anyDevice || value == m_vehicle.idno;
            sound = named;
        } else if (key == "clock") {
            sound = LoadLine("clock " + value);
        } else {
            // An unknown field refuses the whole file, so a misspelt name does not pass unnoticed.
            sound = false;
        }
    }
    if (sound && named) {
        // A file for several devices leaves each its own identity: name, serial, hardware, version.
        if (anyDevice)
            m_blocks[kInfo] = blocks.at(kInfo);
        return true;
    }
    m_blocks = blocks;
    m_nClockOffset = clock;
    return false;
}

// Builds the 380 bytes of status from the index and the information block. Version and channel
// count come from the block, so a write to it shows here, while Check goes on testing channels
// against the vehicle. Fields that are not set stay zero.
std::string CFakeConfigDevice::StatusRecord() const
{
    std::string r(380, '\0');
    const std::string info = Block(kInfo);
    const size_t i = m_index;
    if (info.size() >= 146) {
        const std::string version = info.substr(104, 41);
        // Cut at the terminator, because substr also brings the zeros that fill the field.
        PutText(r, 0, version.substr(0, version.find('\0')), 128);
    }
    const unsigned channels = info.size() > 145 ? static_cast<uint8_t>(info[145]) : 0;
    Put16(r, 128, 1);
    Put8(r, 132, m_fault.kind == Fault::ManyDisks ? 127 : 2);
    Put8(r, 133, channels);
    Put32(r, 172, 1);
    Put32(r, 176, static_cast<uint32_t>(i % 5));
    PutText(r, 184, Text("10.64.%u.%u", U(i / 250 % 250), U(i % 250 + 2)), 32);
    Put32(r, 216, i % 2 ? 1 : 0);
    if (i % 2)
        PutText(r, 256, Text("192.168.43.%u", U(i % 250 + 2)), 32);
    Put32(r, 288, 3200);  // the SD card: 32.00, of which 12.34 free
    Put32(r, 292, 1234);
    Put32(r, 296, 50000 + static_cast<uint32_t>(i % 7) * 100);
    Put32(r, 300, 6789);
    // A shift by 32 is undefined in C++, so 32 channels or more are given as all bits; 4 channels
    // give 0xF.
    const uint32_t all = channels >= 32 ? 0xFFFFFFFFu : (1u << channels) - 1;
    // Every other channel, the first on even indexes and the second on odd ones: with 4 channels
    // 0x5 or 0xA. The pattern covers 16 channels.
    Put32(r, 352, all & static_cast<uint32_t>(0x5555 >> (i % 2)));
    Put32(r, 356, all);
    Put32(r, 360, static_cast<uint32_t>(i % 7));
    return r;
}

void CFakeConfigDevice::SetSoftwareVersion(const std::string& version)
{
    auto it = m_blocks.find(kInfo);
    if (it == m_blocks.end() || it->second.size() < 145)
        return;
    // 40 characters at most, so the field of 41 keeps a terminating zero.
    PutText(it->second, 104, version.substr(0, 40), 41);
}

// Reads what SetSoftwareVersion, a write or a loaded file last left in the block. A field without
// a terminator is returned at its full 41 bytes.
std::string CFakeConfigDevice::SoftwareVersion() const
{
    const std::string info = Block(kInfo);
    if (info.size() < 145)
        return std::string();
    const std::string version = info.substr(104, 41);
    return version.substr(0, version.find('\0'));
}
