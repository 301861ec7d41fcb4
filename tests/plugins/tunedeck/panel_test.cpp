// The panel library loaded by a test host, as the client loads it, with a device that answers inline:
// its blocks are written here by hand from the device's tables and it keeps a transcript of what the
// panel sent. Pages are read back through their controls.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <commdlg.h>
#include <string.h>
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "tempfolder.h"
#include "tunedeck.h"
#include "waitfor.h"
#include "windowtext.h"

namespace {
// Tree labels of the pages.
const wchar_t kNormalPage[] = L"Normal Settings";
const wchar_t kNetworkPage[] = L"Network Settings";
const wchar_t k3gPage[] = L"Mobile Network";
const wchar_t kAudioPage[] = L"Audio Encoding";
const wchar_t kRecordPage[] = L"Record Schedule";
const wchar_t kPowerPage[] = L"Power Saving";

typedef std::vector<uint8_t> Bytes;

// --- The inline device -------------------------------------------------------------------------

struct Sent {
    int mode;
    uint32_t command;
    Bytes payload;
};

class CInlineDevice {
public:
    CInlineDevice() { Reset(); }

    void Reset()
    {
        m_blocks.clear();
        m_sent.clear();
        // Device information, 231 bytes: texts, then the counts; bytes no page reads hold 0xA5 + offset.
        Bytes info(231);
        for (size_t i = 0; i < info.size(); ++i)
            info[i] = static_cast<uint8_t>(0xA5 + i);
        Put(info, 0, "Coach 7");
        Put(info, 56, "SN0042AB77CD901");  // 15 characters and its zero
        Put(info, 72, "HW-3.1");
        Put(info, 104, "V2.4.18 build 7");
        const uint8_t counts[6] = {6, 1, 6, 1, 4, 2};
        memcpy(&info[145], counts, 6);
        Put(info, 151, "Licensed to 2030");
        info[227] = 2;
        info[228] = 1;
        info[229] = 1;
        info[230] = 2;
        m_blocks[0x2000] = info;
        m_blocks[0x0300] = {0xE1, 0x07, 3, 14, 9, 26, 53};  // 2017-03-14 09:26:53
        Bytes mobile(38, 0);
        mobile[0] = 1;
        mobile[1] = 1;
        Put(mobile, 2, "10.64.7.21");
        mobile[18] = 3;
        mobile[19] = 0x5A;
        Put(mobile, 20, "EM770W");
        mobile[37] = 2;
        m_blocks[0x5100] = mobile;
        m_blocks[0x6600] = {1, 1, 0, 1, 0};
        m_blocks[0x1500] = {1, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0, 0xAD};
        // Wired network: bytes the page does not use hold 0x30 + offset; the address mode is DHCP (0);
        // the gateway is no dotted address.
        Bytes net(220);
        for (size_t i = 0; i < net.size(); ++i)
            net[i] = static_cast<uint8_t>(0x30 + i);
        Put(net, 0, "00:1A:2B:3C:4D:5E");
        Put(net, 24, "10.1.2.3");
        Put(net, 40, "255.255.255.0");
        Put(net, 56, "999.1.1.1");
        net[88] = 0;
        Put(net, 182, "192.168.1.1");
        Put(net, 198, "8.8.4.4");
        net[218] = 0x90;  // 8080
        net[219] = 0x1F;
        m_blocks[0x0500] = net;
        // Mail: a server name that fills its field without a zero, a password, port 25.
        Bytes mail(456, 0);
        mail[0] = 1;
        memset(&mail[4], 'm', 64);
        mail[68] = 25;
        Put(mail, 72, "fleet");
        Put(mail, 136, "s3cret");
        Put(mail, 168, "bus@depot");
        Put(mail, 200, "Alarm");
        Put(mail, 264, "ops@depot");
        m_blocks[0x1300] = mail;
        // Time server: enabled, the name 80 characters long.
        Bytes ntp(84, 0);
        ntp[0] = 1;
        ntp[1] = 0x77;
        ntp[2] = 0x66;
        memset(&ntp[3], 'n', 80);
        m_blocks[0x0F00] = ntp;
        // Record schedule, 836 bytes: per channel its index, seven days of four 7-byte buckets and an
        // enable byte, one spare; then 12 spare bytes and four upload switches.
        Bytes record(836, 0);
        for (int c = 0; c < 4; ++c) {
            record[205 * c] = uint8_t(c);
            record[205 * c + 204] = uint8_t(0xC0 + c);
        }
        for (int day = 1; day <= 5; ++day) {  // channel 1, Monday to Friday, 08:00-18:00, preset 1
            const uint8_t bucket[7] = {8, 0, 0, 18, 0, 0, 1};
            memcpy(&record[1 + 29 * day], bucket, 7);
            record[1 + 29 * day + 28] = 1;
        }
        const uint8_t sunday[7] = {22, 0, 0, 23, 30, 0, 7};  // channel 2, Sunday, second bucket
        memcpy(&record[205 + 1 + 7], sunday, 7);
        record[205 + 1 + 28] = 1;
        for (int i = 0; i < 12; ++i)
            record[820 + i] = uint8_t(0xE0 + i);
        record[832] = 1;
        record[834] = 1;
        m_blocks[0x1D00] = record;
        // Serial ports, 210 bytes: the RS485 entries of channels 1 to 4, then the RS232 port. Channel 1 stores
        // stop bits 0; channel 2 a protocol the list lacks; channel 3 a wrong channel number, a name that
        // fills its field without a zero and a baud index past the list; the spare byte 41 of each entry
        // holds 0xF0 + entry.
        Bytes serial(210, 0);
        const struct {
            uint8_t channel;
            const char* protocol;
            uint8_t baud, dataBits, stopBits, parity, address;
        } ports[5] = {{0, "PELCO-D", 4, 3, 0, 0, 1},
                      {1, "Bosch-X", 6, 2, 2, 2, 17},
                      {7, nullptr, 12, 3, 1, 1, 255},
                      {3, "Sony EVI-D100/P", 10, 0, 1, 0, 30},
                      {0x99, "", 6, 3, 1, 0, 0x77}};
        for (int e = 0; e < 5; ++e) {
            uint8_t* at = &serial[42 * e];
            at[0] = ports[e].channel;
            if (ports[e].protocol)
                memcpy(at + 1, ports[e].protocol, strlen(ports[e].protocol) + 1);
            else
                memset(at + 1, 'Q', 32);
            at[33] = ports[e].baud;
            at[37] = ports[e].dataBits;
            at[38] = ports[e].stopBits;
            at[39] = ports[e].parity;
            at[40] = ports[e].address;
            at[41] = uint8_t(0xF0 + e);
        }
        m_blocks[0x0B00] = serial;
        // Data centres, seven of 104 bytes: centre 1 on TCP with a password followed by other bytes in its
        // field; centre 2 off on UDP; centre 3 with an address that is no dotted address; centre 5 with
        // a wrong number, the longest password and the highest user number. Spare bytes hold 0xC0 + centre.
        Bytes centres(728, 0);
        const struct {
            uint8_t number, enable, transport;
            uint16_t port;
            const char* address;
            const char* password;
            uint16_t user;
            uint8_t upload;
        } servers[7] = {{0, 1, 0, 6608, "10.0.0.20", "pa55word", 1001, 1},
                        {1, 0, 1, 6609, "10.0.0.21", "", 1002, 0},
                        {2, 1, 0, 7000, "centre.example", "x", 3, 0},
                        {3, 0, 0, 0, "", "", 0, 0},
                        {0x44, 1, 1, 9000, "192.168.10.5", nullptr, 65535, 1},
                        {5, 0, 0, 0, "", "", 0, 0},
                        {6, 0, 0, 0, "", "", 0, 0}};
        for (int c = 0; c < 7; ++c) {
            uint8_t* at = &centres[104 * c];
            memset(at, 0xC0 + c, 104);
            at[0] = servers[c].number;
            at[1] = servers[c].enable;
            at[2] = servers[c].transport;
            at[3] = uint8_t(servers[c].port);
            at[4] = uint8_t(servers[c].port >> 8);
            memcpy(at + 5, servers[c].address, strlen(servers[c].address) + 1);
            if (servers[c].password) {
                memcpy(at + 25, servers[c].password, strlen(servers[c].password) + 1);
            } else {
                memset(at + 25, 'p', 75);
                at[100] = 0;
            }
            at[101] = uint8_t(servers[c].user);
            at[102] = uint8_t(servers[c].user >> 8);
            at[103] = servers[c].upload;
        }
        m_blocks[0x3300] = centres;
        // Video encoding, 608 bytes: four main-stream records of 76 bytes, then four sub-stream records.
        // Each: channel, name (65), resolution, bitrate mode, frame rate, I-frame interval (2), two spare
        // bytes, bitrate (2), one spare. Main streams D1, constant, 25 fps, 1024 kbit/s; sub streams CIF,
        // variable, 15 fps, 256 kbit/s. Channel 2's main stream holds the code 2.
        Bytes streams(608, 0);
        for (int r = 0; r < 8; ++r) {
            uint8_t* at = &streams[76 * r];
            const bool main = r < 4;
            at[0] = uint8_t(r % 4);
            if (main)
                Put(streams, 76 * r + 1, ("Camera " + std::to_string(r + 1)).c_str());
            at[66] = main ? 4 : 1;
            at[67] = main ? 1 : 0;
            at[68] = main ? 25 : 15;
            at[69] = main ? 25 : 50;
            at[71] = uint8_t(0xB0 + r);
            at[72] = uint8_t(0xB8 + r);
            const int rate = main ? 1024 : 256;
            at[73] = uint8_t(rate & 0xFF);
            at[74] = uint8_t(rate >> 8);
            at[75] = uint8_t(0xC8 + r);
        }
        streams[76 + 66] = 2;
        m_blocks[0x1700] = streams;
        // On-screen display, four 81-byte records: channel, show time, three spare, time x and y, show
        // title, three spare, title x and y, title (64). Time top left; the title "Bus 7" bottom right of
        // a D1 picture (704 - 8 x 5 = 664, 558).
        Bytes osd(324, 0);
        for (int c = 0; c < 4; ++c) {
            uint8_t* at = &osd[81 * c];
            at[0] = uint8_t(c);
            at[1] = 1;
            at[2] = at[3] = at[4] = uint8_t(0xD0 + c);
            at[5] = 1;
            at[7] = 1;
            at[9] = 1;
            at[10] = at[11] = at[12] = uint8_t(0xE0 + c);
            at[13] = uint8_t(664 & 0xFF);
            at[14] = uint8_t(664 >> 8);
            at[15] = uint8_t(558 & 0xFF);
            at[16] = uint8_t(558 >> 8);
            Put(osd, 81 * c + 17, "Bus 7");
        }
        m_blocks[0x1100] = osd;
        // Alarm inputs, four 248-byte records: input, enabled, name (18), seven days of four 7-byte
        // buckets and an enable byte, output mask (4), output time, snapshot mask (4), snapshots, record
        // mask (4), recording time, buzzer, spare, mail, four spare, contact type, armed, scan interval.
        // The masks carry bits beyond the four the page owns; the buckets' preset bytes are not used.
        Bytes alarm(992, 0);
        for (int i = 0; i < 4; ++i) {
            const size_t at = 248 * size_t(i);
            alarm[at] = uint8_t(i);
            alarm[at + 1] = 1;
            Put(alarm, at + 2, ("Door " + std::to_string(i + 1)).c_str());
            for (int day = 0; day < 7; ++day) {
                for (int k = 0; k < 4; ++k)
                    alarm[at + 20 + 29 * day + 7 * k + 6] = uint8_t(0x70 + k);
            }
            alarm[at + 223] = 0x02;  // output 2, and bit 20
            alarm[at + 225] = 0x10;
            alarm[at + 227] = 20;
            alarm[at + 228] = 0x03;  // channels 1 and 2, and bit 21
            alarm[at + 230] = 0x20;
            alarm[at + 232] = 2;
            alarm[at + 233] = 0x0A;  // channels 2 and 4, and bit 8
            alarm[at + 234] = 0x01;
            alarm[at + 237] = 60;
            alarm[at + 238] = 1;
            alarm[at + 239] = 0x9C;
            for (int k = 0; k < 4; ++k)
                alarm[at + 241 + k] = uint8_t(0x90 + k);
            alarm[at + 245] = uint8_t(i % 2);
            alarm[at + 247] = 5;
        }
        const uint8_t monday[6] = {8, 0, 0, 18, 0, 0};  // input 1, Monday 08:00-18:00
        memcpy(&alarm[20 + 29], monday, 6);
        alarm[20 + 29 + 28] = 1;
        m_blocks[0x2500] = alarm;
        ResetWifiAndPorts();
        m_blocks[0x1B00] = {1, 7, 0, 0, 0, 0x18, 0x15, 0, 0};  // every day at 5400 s
    }
    Bytes& Block(uint32_t get) { return m_blocks[get]; }
    // The device then does not answer that read.
    void Forget(uint32_t get) { m_blocks.erase(get); }
    const std::vector<Sent>& Transcript() const { return m_sent; }
    std::vector<Sent> Sets() const
    {
        std::vector<Sent> sets;
        for (const Sent& s : m_sent) {
            if (s.mode == -1)
                sets.push_back(s);
        }
        return sets;
    }
    void ClearTranscript() { m_sent.clear(); }
    // What the file callback was handed: direction and path.
    std::vector<std::pair<int, std::string>> m_files;
    static int __stdcall File(int direction, const char* path, void* user)
    {
        static_cast<CInlineDevice*>(user)->m_files.push_back({direction, path});
        return 1;
    }

    // Search lists: what a search of 0x2D00 or 0x2E00 finds, paged as the device pages them (six records
    // or seven pictures a reply, from the entry the criteria ask for). A fault may change a reply's total,
    // count and entries; after kSearchLimit searches the device stops answering them, so a panel that
    // kept asking ends. Each search request notes where the panel's stack stood.
    struct SearchReply {
        uint32_t first, total, count;
        std::vector<Bytes> entries;
    };
    static const int kSearchLimit = 120;
    std::vector<Bytes>& SearchList(uint32_t command) { return m_searchLists[command]; }
    std::function<void(SearchReply&)> m_searchFault;
    std::vector<uintptr_t> m_searchStack;
    int Searches(uint32_t command) const
    {
        int n = 0;
        for (const Sent& s : m_sent)
            n += s.command == command;
        return n;
    }

    static int __stdcall Exchange(int mode, TransparentData* in, TransparentData* out, void* user)
    {
        return static_cast<CInlineDevice*>(user)->Answer(mode, in, out);
    }

private:
    static void Put(Bytes& block, size_t at, const char* text) { memcpy(&block[at], text, strlen(text) + 1); }
    // Bytes that hold first + their offset, so that a byte sent back from elsewhere shows.
    static Bytes Counting(size_t size, uint8_t first)
    {
        Bytes bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(first + i);
        return bytes;
    }

    // Wi-Fi address and link blocks (bytes the page does not use hold 0x40 + offset), a scan of three
    // access points, and port bindings numbered by their place.
    void ResetWifiAndPorts()
    {
        Bytes wifiNet = Counting(91, 0x40);
        Put(wifiNet, 0, "00:1A:2B:3C:4D:60");
        Put(wifiNet, 24, "192.168.8.20");
        Put(wifiNet, 40, "255.255.255.0");
        Put(wifiNet, 56, "192.168.8.1");
        wifiNet[88] = 0;  // static
        wifiNet[89] = 1;
        wifiNet[90] = 0;
        m_blocks[0x5700] = wifiNet;
        Bytes link = Counting(99, 0x40);
        Put(link, 0, "Depot-AP");
        Put(link, 32, "k3y-Depot-77");
        link[96] = 1;
        link[97] = 4;
        link[98] = 3;
        m_blocks[0x5900] = link;
        const struct {
            const char* name;
            uint8_t security, level;
        } points[3] = {{"Yard guest", 0, 1}, {"Depot-AP", 3, 4}, {"Workshop", 1, 5}};
        Bytes scan;
        for (const auto& point : points) {
            Bytes entry(36, 0);
            Put(entry, 0, point.name);
            entry[32] = point.security;
            entry[33] = point.level;
            scan.insert(scan.end(), entry.begin(), entry.end());
        }
        m_blocks[0x5600] = scan;
        Bytes ports(136);
        auto port = [&ports](size_t at, unsigned value) {
            ports[at] = uint8_t(value);
            ports[at + 1] = uint8_t(value >> 8);
        };
        port(0, 6000);
        port(2, 6001);
        port(68, 6002);
        port(70, 6003);
        for (unsigned c = 0; c < 16; ++c) {
            port(4 + 2 * c, 7000 + c);
            port(36 + 2 * c, 7100 + c);
            port(72 + 2 * c, 7200 + c);
        }
        for (unsigned s = 0; s < 4; ++s) {
            port(104 + 2 * s, 8000 + s);
            port(112 + 2 * s, 8100 + s);
            port(120 + 2 * s, 8200 + s);
            port(128 + 2 * s, 8300 + s);
        }
        m_blocks[0x6800] = ports;
    }

    int Answer(int mode, TransparentData* in, TransparentData* out)
    {
        const uint8_t* f = in->data;
        uint32_t n = in->nLength;
        if (n < 16 || n > 1024 || f[0] != 0xAB || f[1] != 0xBA || f[2] != 0x3A || f[3] != 0xA3)
            return 0;
        uint32_t command = (uint32_t(f[7]) << 24) | (uint32_t(f[8]) << 16) | (uint32_t(f[9]) << 8) | f[10];
        size_t length = size_t(f[12]) << 8 | f[13];
        if (length + 16 != n)
            return 0;
        m_sent.push_back({mode, command, Bytes(f + 14, f + 14 + length)});
        if (mode == -1) {
            // Writes merge into the block their read code names.
            static const std::map<uint32_t, uint32_t> kReadOf = {
                {0x2100, 0x2000}, {0x0400, 0x0300}, {0x5200, 0x5100}, {0x6500, 0x6600},
                {0x0600, 0x0500}, {0x1000, 0x0F00}, {0x1400, 0x1300}, {0x1E00, 0x1D00},
                {0x0C00, 0x0B00},
                {0x5800, 0x5700}, {0x5A00, 0x5900}, {0x6700, 0x6800}, {0x1C00, 0x1B00}};
            auto read = kReadOf.find(command);
            if (read != kReadOf.end())
                m_blocks[read->second] = Bytes(f + 14, f + 14 + length);
            // Writes of one channel's or input's records, which name it in their first byte.
            const uint8_t* payload = f + 14;
            auto merge = [this](uint32_t get, size_t at, const uint8_t* bytes, size_t count) {
                Bytes& block = m_blocks[get];
                if (at + count <= block.size())
                    memcpy(&block[at], bytes, count);
            };
            if (command == 0x1800 && length == 152) {
                merge(0x1700, 76 * size_t(payload[0]), payload, 76);
                merge(0x1700, 76 * (size_t(payload[0]) + 4), payload + 76, 76);
            }
            if (command == 0x1200 && length == 81)
                merge(0x1100, 81 * size_t(payload[0]), payload, 81);
            if (command == 0x2600 && length == 248)
                merge(0x2500, 248 * size_t(payload[0]), payload, 248);
            // A data centre's entry lands on the record its first byte names.
            if (command == 0x3200 && length == 104 && f[14] < 7)
                memcpy(&m_blocks[0x3300][104 * f[14]], f + 14, 104);
            return 1;
        }
        if (command == 0x0200) {  // factory settings: every block as it came, the transcript kept
            std::vector<Sent> sent = m_sent;
            Reset();
            m_sent = sent;
            m_blocks[0x0200] = {};
        }
        Bytes found;
        if (command == 0x2D00 || command == 0x2E00) {
            volatile char mark = 0;
            m_searchStack.push_back(reinterpret_cast<uintptr_t>(&mark));
            if (Searches(command) > kSearchLimit || length != 20)
                return 0;
            found = SearchPage(command, f + 14);
        } else {
            auto block = m_blocks.find(command);
            if (block == m_blocks.end())
                return 0;
            found = block->second;
        }
        const Bytes& payload = found;
        Bytes reply = {0xAB,
                       0xBA,
                       0x3A,
                       0xA3,
                       1,
                       0,
                       1,
                       f[7],
                       f[8],
                       f[9],
                       f[10],
                       1,
                       uint8_t(payload.size() >> 8),
                       uint8_t(payload.size())};
        reply.insert(reply.end(), payload.begin(), payload.end());
        unsigned sum = 0;
        for (uint8_t b : reply)
            sum += b;
        reply.push_back(uint8_t(sum >> 8));
        reply.push_back(uint8_t(sum));
        memcpy(out->data, reply.data(), reply.size());
        out->nLength = static_cast<uint32_t>(reply.size());
        return 1;
    }

    Bytes SearchPage(uint32_t command, const uint8_t* criteria)
    {
        const std::vector<Bytes>& list = m_searchLists[command];
        SearchReply r;
        memcpy(&r.first, criteria + 16, 4);
        const size_t most = command == 0x2D00 ? 6 : 7;
        for (size_t k = r.first ? r.first - 1 : 0; k < list.size() && r.entries.size() < most; ++k)
            r.entries.push_back(list[k]);
        r.total = uint32_t(list.size());
        r.count = uint32_t(r.entries.size());
        if (m_searchFault)
            m_searchFault(r);
        Bytes payload(8);
        memcpy(&payload[0], &r.total, 4);
        memcpy(&payload[4], &r.count, 4);
        for (const Bytes& e : r.entries)
            payload.insert(payload.end(), e.begin(), e.end());
        return payload;
    }

    std::map<uint32_t, Bytes> m_blocks;
    std::vector<Sent> m_sent;
    std::map<uint32_t, std::vector<Bytes>> m_searchLists;
};

// --- The host ------------------------------------------------------------------------------------

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.rfind(L'\\') + 1);
}

std::string Narrow(const std::wstring& text)
{
    char buffer[MAX_PATH * 2] = {};
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buffer, sizeof(buffer), nullptr, nullptr);
    return buffer;
}

std::wstring TextOf(HWND window)
{
    return ::WindowText(window);
}

class TunedeckPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_module = LoadLibraryW(L"tunedeck_5.dll");
        ASSERT_NE(m_module, nullptr);
        m_display = Bind<HWND(__stdcall*)(HWND, const char*)>("MDVR_DisplayConfig");
        m_setLang = Bind<int(__stdcall*)(const char*)>("MDVR_SetLangPath");
        m_setConfig = Bind<int(__stdcall*)(ConfigExchangeCallback, ConfigFileCallback, void*)>(
            "MDVR_SetConfigFunction");
        m_preTranslate = Bind<int(__stdcall*)(MSG*)>("MDVR_DllPreTranslateMessage");
        ASSERT_TRUE(m_display && m_setLang && m_setConfig && m_preTranslate);

        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TunedeckTestHost";
        RegisterClassW(&wc);
        RECT frame = {0, 0, TUNEDECK_DISPLAY_WIDTH, TUNEDECK_DISPLAY_HEIGHT};
        AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
        m_host = CreateWindowW(L"TunedeckTestHost", L"host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 10, 10,
                               frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, wc.hInstance,
                               nullptr);
        ASSERT_NE(m_host, nullptr);
        ShowWindow(m_host, SW_SHOW);
    }
    void TearDown() override
    {
        if (m_host)
            DestroyWindow(m_host);
        if (m_module)
            FreeLibrary(m_module);
    }
    template <typename Fn>
    Fn Bind(const char* name)
    {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m_module, name)));
    }

    // Language file, callbacks, panel: the host's order.
    HWND Open(bool withDevice = true, const std::string& langPath = InstalledLanguage())
    {
        if (!langPath.empty())
            m_setLang(langPath.c_str());
        if (withDevice)
            m_setConfig(CInlineDevice::Exchange, CInlineDevice::File, &m_device);
        m_panel = m_display(m_host, "");
        return m_panel;
    }
    static std::string InstalledLanguage() { return Narrow(ProgramFolder() + L"MDVRConfig\\5\\english"); }

    HWND Tree() const { return GetDlgItem(m_panel, 2000); }
    std::vector<HTREEITEM> PageItems() const
    {
        std::vector<HTREEITEM> items;
        HTREEITEM root = TreeView_GetRoot(Tree());
        for (HTREEITEM item = TreeView_GetChild(Tree(), root); item; item = TreeView_GetNextSibling(Tree(), item))
            items.push_back(item);
        return items;
    }
    std::wstring ItemText(HTREEITEM item) const
    {
        wchar_t text[256] = {};
        TVITEMW tv = {};
        tv.mask = TVIF_TEXT;
        tv.hItem = item;
        tv.pszText = text;
        tv.cchTextMax = 256;
        SendMessageW(Tree(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
        return text;
    }
    // Shows the page of a slot of the page table, wherever its item stands in the tree.
    void SelectSlot(int slot)
    {
        for (HTREEITEM item : PageItems()) {
            TVITEMW tv = {};
            tv.mask = TVIF_PARAM;
            tv.hItem = item;
            SendMessageW(Tree(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
            // Each item's record starts with its page's slot.
            if (tv.lParam && *reinterpret_cast<const int*>(tv.lParam) == slot) {
                TreeView_SelectItem(Tree(), item);
                return;
            }
        }
        FAIL() << "no tree item for slot " << slot;
    }
    // Shows the page of this tree label, as a click on it would: pages come and go in the tree, so
    // none is found by its position.
    void SelectPage(const std::wstring& label)
    {
        for (HTREEITEM item : PageItems()) {
            if (ItemText(item) == label) {
                TreeView_SelectItem(Tree(), item);
                return;
            }
        }
        FAIL() << "no page labelled " << std::string(label.begin(), label.end());
    }
    // The panel opened and shown on one page by `show`; expects exactly these reads from the showing, in order,
    // and gives the page that holds `controlId`, or null (with a failure) when either is not so.
    HWND OpenShowing(const std::function<void()>& show, std::initializer_list<uint32_t> reads, int controlId)
    {
        if (!Open()) {
            ADD_FAILURE() << "no panel";
            return nullptr;
        }
        m_device.ClearTranscript();
        show();
        const std::vector<Sent>& sent = m_device.Transcript();
        if (sent.size() != reads.size()) {
            ADD_FAILURE() << sent.size() << " reads instead of " << reads.size();
            return nullptr;
        }
        size_t at = 0;
        for (uint32_t command : reads) {
            EXPECT_EQ(sent[at].command, command) << "read " << at;
            ++at;
        }
        HWND page = PageWith(controlId);
        EXPECT_NE(page, nullptr) << "no page with control " << controlId;
        return page;
    }
    HWND OpenOnPage(const std::wstring& label, std::initializer_list<uint32_t> reads, int controlId)
    {
        return OpenShowing([&] { SelectPage(label); }, reads, controlId);
    }
    HWND OpenOnSlot(int slot, std::initializer_list<uint32_t> reads, int controlId)
    {
        return OpenShowing([&] { SelectSlot(slot); }, reads, controlId);
    }
    // The page window that holds a control; the shown page first, as pages share control ids.
    HWND PageWith(int controlId) const
    {
        HWND any = nullptr;
        for (HWND child = GetWindow(m_panel, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (!GetDlgItem(child, controlId))
                continue;
            if (IsWindowVisible(child))
                return child;
            if (!any)
                any = child;
        }
        return any;
    }
    HWND Control(int id) const
    {
        HWND page = PageWith(id);
        return page ? GetDlgItem(page, id) : nullptr;
    }
    void Click(HWND parent, int id)
    {
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(parent, id)));
    }
    void PressSet() { Click(m_panel, 2001); }
    void PressRefresh() { Click(m_panel, 1004); }
    // A cell of a list: the information page's unless another is named.
    std::wstring ListCell(int row, int column, HWND list = nullptr) const
    {
        wchar_t text[256] = {};
        LVITEMW item = {};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 256;
        SendMessageW(list ? list : Control(1003), LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
        return text;
    }
    RECT ChildRect(HWND child) const
    {
        RECT r = {};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, m_panel, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    HMODULE m_module = nullptr;
    HWND m_host = nullptr;
    HWND m_panel = nullptr;
    CInlineDevice m_device;
    HWND(__stdcall* m_display)(HWND, const char*) = nullptr;
    int(__stdcall* m_setLang)(const char*) = nullptr;
    int(__stdcall* m_setConfig)(ConfigExchangeCallback, ConfigFileCallback, void*) = nullptr;
    int(__stdcall* m_preTranslate)(MSG*) = nullptr;
};

void ExpectRect(const RECT& r, int x, int y, int w, int h, const char* what)
{
    EXPECT_EQ(r.left, x) << what;
    EXPECT_EQ(r.top, y) << what;
    EXPECT_EQ(r.right - r.left, w) << what;
    EXPECT_EQ(r.bottom - r.top, h) << what;
}

TEST_F(TunedeckPanel, OpensOnTheInformationPageWithTheTreeAndLayout)
{
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(GetParent(m_panel), m_host);
    EXPECT_TRUE(IsWindowVisible(m_panel));
    RECT client = {};
    GetClientRect(m_panel, &client);
    EXPECT_EQ(client.right, 800 - 2 * GetSystemMetrics(SM_CXBORDER));

    // The first exchange is the information read, before the panel came back.
    ASSERT_FALSE(m_device.Transcript().empty());
    EXPECT_EQ(m_device.Transcript()[0].command, 0x2000u);
    EXPECT_EQ(m_device.Transcript().size(), 1u);

    HTREEITEM root = TreeView_GetRoot(Tree());
    EXPECT_EQ(ItemText(root), L"Control Panel");
    EXPECT_EQ(TreeView_GetItemState(Tree(), root, TVIS_EXPANDED) & TVIS_EXPANDED, UINT(TVIS_EXPANDED));
    std::vector<std::wstring> labels;
    for (HTREEITEM item : PageItems())
        labels.push_back(ItemText(item));
    const std::vector<std::wstring> expected = {
        L"Device Information", L"Normal Settings", L"Network Settings", L"Wi-Fi",
        L"Mobile Network",     L"Port Binding", L"Video Encoding", L"Audio Encoding",
        L"Record Schedule",    L"Alarm Input",     L"Serial Ports",     L"Data Centres",
        L"Power Saving", L"Maintenance",     L"Record Search",    L"Snapshot Search"};
    EXPECT_EQ(labels, expected);

    // Laid out for the client area the panel got.
    MoveWindow(m_panel, 0, 0, 800, 570, TRUE);
    GetClientRect(m_panel, &client);
    const int cx = client.right, cy = client.bottom;
    ExpectRect(ChildRect(Tree()), 5, 10, 180, cy - 46, "tree");
    ExpectRect(ChildRect(PageWith(1003)), 180, 10, cx - 185, cy - 46, "page");
    ExpectRect(ChildRect(GetDlgItem(m_panel, 1004)), cx / 2 - 130, cy - 31, 100, 26, "refresh");
    ExpectRect(ChildRect(GetDlgItem(m_panel, 2001)), cx / 2 + 30, cy - 31, 100, 26, "set");
    EXPECT_EQ(TextOf(GetDlgItem(m_panel, 1004)), L"Refresh");
    EXPECT_EQ(TextOf(GetDlgItem(m_panel, 2001)), L"Set");
}

TEST_F(TunedeckPanel, EveryPageKeepsItsControlsWithinItsWidth)
{
    ASSERT_NE(Open(), nullptr);
    const std::vector<HTREEITEM> items = PageItems();
    ASSERT_EQ(items.size(), 16u);
    for (HTREEITEM item : items) {
        const std::wstring label = ItemText(item);
        SCOPED_TRACE(Narrow(label));
        TreeView_SelectItem(Tree(), item);
        // The page shown: the visible child that is neither the tree nor one of the panel's buttons.
        HWND page = nullptr;
        for (HWND child = GetWindow(m_panel, GW_CHILD); child && !page; child = GetWindow(child, GW_HWNDNEXT))
            if (child != Tree() && GetDlgCtrlID(child) != 1004 && GetDlgCtrlID(child) != 2001 &&
                IsWindowVisible(child))
                page = child;
        ASSERT_NE(page, nullptr);
        RECT area = {};
        GetClientRect(page, &area);
        for (HWND control = GetWindow(page, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
            if (!(GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE))
                continue;
            RECT r = {};
            GetWindowRect(control, &r);
            MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
            EXPECT_LE(r.right, area.right) << "control " << GetDlgCtrlID(control) << " of " << area.right;
        }
    }
}

// With the English file the client installs, the tree, both buttons and every text of every page are
// English: nothing is left to draw as boxes.
TEST_F(TunedeckPanel, EveryTextOfThePanelIsEnglish)
{
    ASSERT_NE(Open(), nullptr);
    auto english = [](const std::wstring& text) {
        for (wchar_t c : text) {
            if (c >= 0x80)
                return false;
        }
        return true;
    };
    HTREEITEM root = TreeView_GetRoot(Tree());
    EXPECT_EQ(ItemText(root), L"Control Panel");
    const std::vector<HTREEITEM> items = PageItems();
    ASSERT_EQ(items.size(), 16u);
    for (HTREEITEM item : items) {
        const std::wstring label = ItemText(item);
        EXPECT_TRUE(!label.empty() && english(label)) << Narrow(label);
        TreeView_SelectItem(Tree(), item);
        for (int button : {1004, 2001}) {
            const std::wstring text = TextOf(GetDlgItem(m_panel, button));
            EXPECT_TRUE(!text.empty() && english(text)) << Narrow(label) << " button " << button;
        }
        EXPECT_NE(TextOf(GetDlgItem(m_panel, 1004)), TextOf(GetDlgItem(m_panel, 2001))) << Narrow(label);
        HWND page = nullptr;
        for (HWND child = GetWindow(m_panel, GW_CHILD); child && !page; child = GetWindow(child, GW_HWNDNEXT))
            if (child != Tree() && GetDlgCtrlID(child) != 1004 && GetDlgCtrlID(child) != 2001 &&
                IsWindowVisible(child))
                page = child;
        ASSERT_NE(page, nullptr) << Narrow(label);
        for (HWND control = GetWindow(page, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
            const LONG style = GetWindowLongW(control, GWL_STYLE);
            if (!(style & WS_VISIBLE))
                continue;
            wchar_t className[32] = {};
            GetClassNameW(control, className, 31);
            // A picture's window text names its image, not a text.
            const bool picture = _wcsicmp(className, L"Static") == 0 &&
                                 ((style & SS_TYPEMASK) == SS_ICON || (style & SS_TYPEMASK) == SS_BITMAP);
            EXPECT_TRUE(picture || english(TextOf(control))) << Narrow(label) << " control " << GetDlgCtrlID(control);
            if (_wcsicmp(className, L"ComboBox") != 0)
                continue;
            const int count = static_cast<int>(SendMessageW(control, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                wchar_t entry[256] = {};
                if (SendMessageW(control, CB_GETLBTEXTLEN, i, 0) < 255)
                    SendMessageW(control, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry));
                EXPECT_TRUE(english(entry)) << Narrow(label) << " control " << GetDlgCtrlID(control) << " entry " << i;
            }
        }
    }
}

TEST_F(TunedeckPanel, InformationRowsAsTheDeviceHoldsThem)
{
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(SendMessageW(Control(1003), LVM_GETITEMCOUNT, 0, 0), 13);
    const wchar_t* rows[13][2] = {
        {L"Device Name", L"Coach 7"},
        {L"Serial Number", L"SN0042AB77CD901"},
        {L"Software Version", L"V2.4.18 build 7"},
        {L"Hardware Version", L"HW-3.1"},
        {L"Video Inputs", L"6"},
        {L"Video Outputs", L"1"},
        {L"Audio Inputs", L"6"},
        {L"Audio Outputs", L"1"},
        {L"Alarm Inputs", L"4"},
        {L"Alarm Outputs", L"2"},
        {L"SD Cards", L"1"},
        {L"Hard Disks", L"2"},
        {L"Authorization", L"Licensed to 2030"},
    };
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(ListCell(i, 0), rows[i][0]) << i;
        EXPECT_EQ(ListCell(i, 1), rows[i][1]) << i;
    }
    // Set on this page sends nothing; Refresh reads again.
    m_device.ClearTranscript();
    PressSet();
    EXPECT_TRUE(m_device.Transcript().empty());
    PressRefresh();
    ASSERT_EQ(m_device.Transcript().size(), 1u);
    EXPECT_EQ(m_device.Transcript()[0].command, 0x2000u);
}

TEST_F(TunedeckPanel, DeviceTextsThatFillTheirFieldStayInIt)
{
    Bytes& info = m_device.Block(0x2000);
    memset(&info[0], 'N', 56);    // name without its zero, followed by the serial
    memset(&info[56], 'S', 16);   // serial without its zero, followed by the hardware version
    memset(&info[151], 'T', 76);  // status without its zero, followed by the language byte
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(ListCell(0, 1), std::wstring(56, L'N'));
    EXPECT_EQ(ListCell(1, 1), std::wstring(16, L'S'));
    EXPECT_EQ(ListCell(12, 1), std::wstring(76, L'T'));
    // Written back untouched by the normal page's Set.
    const Bytes original = m_device.Block(0x2000);
    SelectPage(kNormalPage);
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].payload, original);
}

TEST_F(TunedeckPanel, NoCallbackShowsZerosAndSendsNothing)
{
    ASSERT_NE(Open(false), nullptr);
    EXPECT_TRUE(m_device.Transcript().empty());
    EXPECT_EQ(ListCell(0, 0), L"Device Name");
    EXPECT_EQ(ListCell(0, 1), L"");
    for (int i = 4; i < 12; ++i)
        EXPECT_EQ(ListCell(i, 1), L"0") << i;
    SelectPage(kNormalPage);
    EXPECT_EQ(TextOf(Control(1456)), L"");
    PressSet();
    EXPECT_TRUE(m_device.Transcript().empty());
}

TEST_F(TunedeckPanel, NormalSetWritesTheBlockBackWithOnlyTheEditsChanged)
{
    const Bytes original = m_device.Block(0x2000);
    ASSERT_NE(OpenOnPage(kNormalPage, {0x0300, 0x2000}, 1456), nullptr);
    EXPECT_EQ(TextOf(Control(1456)), L"Coach 7");
    EXPECT_EQ(SendMessageW(Control(1013), CB_GETCURSEL, 0, 0), 0);  // language 2: Chinese
    EXPECT_EQ(SendMessageW(Control(1015), CB_GETCURSEL, 0, 0), 1);  // NTSC
    SYSTEMTIME shown = {};
    SendMessageW(Control(1006), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shown));
    EXPECT_EQ(shown.wYear, 2017);
    EXPECT_EQ(shown.wMonth, 3);
    EXPECT_EQ(shown.wDay, 14);

    SetWindowTextW(Control(1456), L"Depot bus 42");
    SendMessageW(Control(1013), CB_SETCURSEL, 1, 0);
    SendMessageW(Control(1015), CB_SETCURSEL, 0, 0);
    m_device.ClearTranscript();
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].command, 0x2100u);
    Bytes expected = original;
    memcpy(&expected[0], "Depot bus 42", 13);
    expected[227] = 1;
    expected[228] = 0;
    EXPECT_EQ(sets[0].payload, expected);
}

TEST_F(TunedeckPanel, NormalSetMapsTheLanguageTheDeviceReported)
{
    struct Case {
        uint8_t reported;
        int shown;
        uint8_t written;
    } cases[] = {{0, 0, 2}, {1, 1, 1}, {2, 0, 2}, {3, 0, 2}};
    for (const Case& c : cases) {
        m_device.Reset();
        m_device.Block(0x2000)[227] = c.reported;
        if (m_panel)
            DestroyWindow(m_panel);
        ASSERT_NE(Open(), nullptr);
        SelectPage(kNormalPage);
        EXPECT_EQ(SendMessageW(Control(1013), CB_GETCURSEL, 0, 0), c.shown) << int(c.reported);
        m_device.ClearTranscript();
        PressSet();
        ASSERT_EQ(m_device.Sets().size(), 1u);
        EXPECT_EQ(m_device.Sets()[0].payload[227], c.written) << int(c.reported);
    }
}

TEST_F(TunedeckPanel, PcSyncSendsTheComputersTimeWithinABracket)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kNormalPage);
    m_device.ClearTranscript();
    auto seconds = [](const SYSTEMTIME& t) {
        FILETIME f = {};
        SystemTimeToFileTime(&t, &f);
        return ((ULONGLONG(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000000ULL;
    };
    SYSTEMTIME before = {}, after = {};
    GetLocalTime(&before);
    Click(PageWith(1009), 1009);
    GetLocalTime(&after);
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].command, 0x0400u);
    ASSERT_EQ(sets[0].payload.size(), 7u);
    SYSTEMTIME sent = {};
    sent.wYear = static_cast<WORD>(sets[0].payload[0] | sets[0].payload[1] << 8);
    sent.wMonth = sets[0].payload[2];
    sent.wDay = sets[0].payload[3];
    sent.wHour = sets[0].payload[4];
    sent.wMinute = sets[0].payload[5];
    sent.wSecond = sets[0].payload[6];
    EXPECT_GE(seconds(sent), seconds(before));
    EXPECT_LE(seconds(sent), seconds(after));
    // The page's own clock block is not the computer's.
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].command, 0x2100u);
}

TEST_F(TunedeckPanel, MobilePageSendsItsStateFieldsBack)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(k3gPage);
    EXPECT_EQ(TextOf(Control(1805)), L"Connected");
    EXPECT_EQ(TextOf(Control(1807)), L"10.64.7.21");
    EXPECT_EQ(TextOf(Control(1814)), L"EM770W");
    EXPECT_EQ(TextOf(Control(1809)), L"60%");
    HWND list = Control(2036);
    int selected = static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
    EXPECT_EQ(SendMessageW(list, CB_GETITEMDATA, selected, 0), 2);
    m_device.ClearTranscript();
    const Bytes read = m_device.Block(0x5100);
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].command, 0x5200u);
    EXPECT_EQ(m_device.Sets()[0].payload, read);

    // The signal icon follows the level: levels 1 to 5 each their own, any other the crossed one.
    std::vector<HICON> icons;
    for (uint8_t level : {3, 5, 0, 9}) {
        m_device.Block(0x5100)[18] = level;
        PressRefresh();
        icons.push_back(reinterpret_cast<HICON>(SendMessageW(Control(2028), STM_GETICON, 0, 0)));
        EXPECT_NE(icons.back(), nullptr) << int(level);
    }
    EXPECT_EQ(TextOf(Control(1809)), L"180%");
    EXPECT_NE(icons[0], icons[1]);
    EXPECT_NE(icons[0], icons[2]);
    EXPECT_EQ(icons[2], icons[3]);
}

TEST_F(TunedeckPanel, MobileOperatorTheListLacksIsKeptUnlessPicked)
{
    m_device.Block(0x5100)[37] = 1;
    m_device.Block(0x5100)[1] = 0;
    m_device.Block(0x5100)[18] = 0;
    ASSERT_NE(Open(), nullptr);
    SelectPage(k3gPage);
    EXPECT_EQ(TextOf(Control(1805)), L"Disconnected");
    EXPECT_EQ(TextOf(Control(1809)), L"0%");
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].payload[37], 1);
    // Picking an entry writes its code.
    HWND list = Control(2036);
    int wcdma = -1;
    for (int i = 0; i < 2; ++i) {
        if (SendMessageW(list, CB_GETITEMDATA, i, 0) == 0)
            wcdma = i;
    }
    ASSERT_GE(wcdma, 0);
    SendMessageW(list, CB_SETCURSEL, wcdma, 0);
    SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(2036, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].payload[37], 0);
}

TEST_F(TunedeckPanel, PowerPageShowsAndWritesItsBlock)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kPowerPage);
    HWND page = PageWith(2212);
    EXPECT_EQ(IsDlgButtonChecked(page, 2212), UINT(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(page, 2213), UINT(BST_CHECKED));
    const int checks[4] = {2214, 2015, 2016, 1542};
    const uint8_t expectedChecks[4] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(IsDlgButtonChecked(page, checks[i]), UINT(expectedChecks[i])) << checks[i];

    struct Case {
        const char* name;
        int normal, low;
        int audioOn;
        Bytes written;
    } cases[] = {
        {"as read", BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED, {1, 1, 0, 1, 0}},
        {"normal, audio on", BST_CHECKED, BST_UNCHECKED, BST_CHECKED, {0, 1, 0, 1, 1}},
        {"no radio: the mode read", BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED, {0, 1, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        CheckDlgButton(page, 2212, c.normal);
        CheckDlgButton(page, 2213, c.low);
        CheckDlgButton(page, 1542, c.audioOn);
        m_device.ClearTranscript();
        PressSet();
        ASSERT_EQ(m_device.Sets().size(), 1u) << c.name;
        EXPECT_EQ(m_device.Sets()[0].command, 0x6500u) << c.name;
        EXPECT_EQ(m_device.Sets()[0].payload, c.written) << c.name;
    }
}

TEST_F(TunedeckPanel, AudioPageFollowsItsSwitchAndSendsNothing)
{
    struct Case {
        uint8_t on;
        uint8_t type;
        BOOL enabled;
        int typeSelection;
    } cases[] = {{1, 0, TRUE, 0}, {0, 0, FALSE, 0}, {1, 1, TRUE, -1}};
    for (const Case& c : cases) {
        m_device.Reset();
        m_device.Block(0x1500)[0] = c.on;
        m_device.Block(0x1500)[7] = c.type;
        if (m_panel)
            DestroyWindow(m_panel);
        ASSERT_NE(Open(), nullptr);
        SelectPage(kAudioPage);
        for (int id : {1391, 1019, 1396})
            EXPECT_EQ(IsWindowEnabled(Control(id)), c.enabled) << id;
        EXPECT_EQ(SendMessageW(Control(1019), CB_GETCURSEL, 0, 0), c.typeSelection);
        m_device.ClearTranscript();
        PressSet();
        EXPECT_TRUE(m_device.Transcript().empty());
    }
    // Each list has its one entry.
    const struct {
        int id;
        const wchar_t* entry;
    } lists[] = {{1391, L"8k"}, {1019, L"g726_40K"}, {1396, L"16"}};
    for (const auto& list : lists) {
        ASSERT_EQ(SendMessageW(Control(list.id), CB_GETCOUNT, 0, 0), 1) << list.id;
        wchar_t text[32] = {};
        SendMessageW(Control(list.id), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, list.entry);
    }
    // The switch enables the lists when clicked.
    HWND page = PageWith(2002);
    CheckDlgButton(page, 2002, BST_UNCHECKED);
    Click(page, 2002);
    EXPECT_FALSE(IsWindowEnabled(Control(1019)));
}

TEST_F(TunedeckPanel, OnlyTabReachesThePanelsKeyHandling)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kNormalPage);
    HWND edit = Control(1456);
    SetFocus(edit);
    MSG enter = {edit, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_EQ(m_preTranslate(&enter), 0);
    MSG letter = {edit, WM_CHAR, 'a', 0, 0, {0, 0}};
    EXPECT_EQ(m_preTranslate(&letter), 0);
    MSG tab = {edit, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_NE(m_preTranslate(&tab), 0);
    EXPECT_NE(GetFocus(), edit);
    // The host's own windows are not the panel's.
    MSG hostTab = {m_host, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_EQ(m_preTranslate(&hostTab), 0);
    MSG paint = {m_host, WM_TIMER, 1, 0, 0, {0, 0}};
    EXPECT_EQ(m_preTranslate(&paint), 0);
}

TEST_F(TunedeckPanel, LanguageFileEdgeCases)
{
    TempFolder folder;
    const std::string body = "137=" + std::string(40, 'T') +
                             "\r\n"  // cut to 31 bytes
                             "1457=Name on the coach\r\n"
                             "1456=\r\n"  // leaves the edit as it is
                             "1020=\r\n"
                             "2017=Mode group\r\n";  // the power page is translated too
    TempFolder::WriteFile(folder.File(L"english"), body);
    ASSERT_NE(Open(true, folder.PathA() + "english"), nullptr);
    std::vector<HTREEITEM> items = PageItems();
    ASSERT_EQ(items.size(), 16u);
    EXPECT_EQ(ItemText(items[0]), std::wstring(31, L'T'));
    EXPECT_EQ(ItemText(items[13]), L"");                         // no key 152
    EXPECT_EQ(ItemText(items[1]), L"");                          // no key 138
    EXPECT_EQ(ItemText(items[12]), L"\x7701\x7535\x6A21\x5F0F");  // the table's label: the file has none
    EXPECT_EQ(ItemText(items[14]), L"");                         // no key 178
    EXPECT_EQ(ItemText(items[15]), L"");                         // no key 179
    TreeView_SelectItem(Tree(), items[1]);
    EXPECT_EQ(TextOf(Control(1457)), L"Name on the coach");
    EXPECT_EQ(TextOf(Control(1456)), L"Coach 7");
    EXPECT_EQ(TextOf(Control(1020)), L"Time");
    EXPECT_EQ(TextOf(GetDlgItem(PageWith(2015), 2017)), L"Mode group");
}

TEST_F(TunedeckPanel, WithoutALanguagePathTheFileBesideTheProgramServes)
{
    const std::wstring beside = ProgramFolder() + L"Chinese.txt";
    TempFolder::WriteFile(beside, "137=Beside the program\r\n52838=Field\r\n");
    HWND panel = Open(true, "");
    DeleteFileW(beside.c_str());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(ItemText(PageItems()[0]), L"Beside the program");
    wchar_t heading[64] = {};
    HDITEMW column = {};
    column.mask = HDI_TEXT;
    column.pszText = heading;
    column.cchTextMax = 64;
    SendMessageW(ListView_GetHeader(Control(1003)), HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&column));
    EXPECT_STREQ(heading, L"Field");
}

TEST_F(TunedeckPanel, EachOpeningMakesANewPanelAndClosingTheHostEndsIt)
{
    for (int i = 0; i < 3; ++i) {
        HWND panel = Open();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(ListCell(0, 1), L"Coach 7");
        DestroyWindow(panel);
        EXPECT_FALSE(IsWindow(panel));
    }
    // A panel still open when the library goes is ended with it.
    HWND last = Open();
    ASSERT_NE(last, nullptr);
    FreeLibrary(m_module);
    m_module = nullptr;
    EXPECT_FALSE(IsWindow(last));
}

}  // namespace

namespace {

TEST_F(TunedeckPanel, APanelThatCannotBeMadeGivesZero)
{
    HWND gone = CreateWindowW(L"TunedeckTestHost", L"gone", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(gone, nullptr);
    DestroyWindow(gone);
    m_setConfig(CInlineDevice::Exchange, nullptr, &m_device);
    EXPECT_EQ(m_display(gone, ""), nullptr);
    EXPECT_TRUE(m_device.Transcript().empty());
    EXPECT_NE(Open(), nullptr);
}

TEST_F(TunedeckPanel, AnEarlierPanelStillWorksBesideANewerOne)
{
    HWND first = Open();
    ASSERT_NE(first, nullptr);
    HWND otherHost = CreateWindowW(L"TunedeckTestHost", L"second", WS_OVERLAPPEDWINDOW, 0, 0, 820, 610, nullptr,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
    HWND second = m_display(otherHost, "");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    m_device.ClearTranscript();
    Click(first, 1004);
    ASSERT_EQ(m_device.Transcript().size(), 1u);
    EXPECT_EQ(m_device.Transcript()[0].command, 0x2000u);
    DestroyWindow(otherHost);
    EXPECT_FALSE(IsWindow(second));
    EXPECT_TRUE(IsWindow(first));
}

// Answers the panel's message boxes (caption "提示") of one thread with OK, keeping their texts.
class CPromptCloser {
public:
    explicit CPromptCloser(DWORD thread) : m_thread(thread), m_stop(false), m_worker([this] { Run(); }) {}
    ~CPromptCloser()
    {
        m_stop = true;
        m_worker.join();
    }
    std::vector<std::wstring> Texts()
    {
        std::vector<std::wstring> texts;
        std::lock_guard<std::mutex> hold(m_lock);
        std::swap(texts, m_texts);
        return texts;
    }

private:
    void Run()
    {
        while (!m_stop) {
            EnumThreadWindows(m_thread, Close, reinterpret_cast<LPARAM>(this));
            Sleep(10);
        }
    }
    // Read without messages: the test thread may be busy or waiting for this one.
    static std::wstring QuietText(HWND window)
    {
        wchar_t text[512] = {};
        InternalGetWindowText(window, text, 512);
        return text;
    }
    static BOOL CALLBACK Close(HWND window, LPARAM self)
    {
        if (IsWindowVisible(window) && QuietText(window) == L"Note") {
            CPromptCloser* closer = static_cast<CPromptCloser*>(reinterpret_cast<void*>(self));
            {
                std::lock_guard<std::mutex> hold(closer->m_lock);
                closer->m_texts.push_back(QuietText(GetDlgItem(window, 0xFFFF)));
            }
            PostMessageW(window, WM_COMMAND, IDOK, 0);
            // Not seen again once closed: wait until it is gone.
            while (IsWindow(window) && IsWindowVisible(window))
                Sleep(5);
        }
        return TRUE;
    }
    DWORD m_thread;
    std::atomic<bool> m_stop;
    std::mutex m_lock;
    std::vector<std::wstring> m_texts;
    std::thread m_worker;
};

DWORD Address(HWND control)
{
    DWORD address = 0;
    SendMessageW(control, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
    return address;
}

TEST_F(TunedeckPanel, NetworkPageShowsItsBlocksAndSendsThemBack)
{
    const Bytes net = m_device.Block(0x0500), mail = m_device.Block(0x1300), ntp = m_device.Block(0x0F00);
    ASSERT_NE(OpenOnPage(kNetworkPage, {0x0500, 0x1300, 0x0F00}, 1067), nullptr);

    EXPECT_EQ(Address(Control(1067)), DWORD(MAKEIPADDRESS(10, 1, 2, 3)));
    EXPECT_EQ(Address(Control(1068)), DWORD(MAKEIPADDRESS(255, 255, 255, 0)));
    EXPECT_TRUE(SendMessageW(Control(1069), IPM_ISBLANK, 0, 0));  // "999.1.1.1"
    EXPECT_EQ(Address(Control(1072)), DWORD(MAKEIPADDRESS(192, 168, 1, 1)));
    EXPECT_EQ(TextOf(Control(1501)), L"00:1A:2B:3C:4D:5E");
    EXPECT_EQ(TextOf(Control(1076)), L"8080");
    EXPECT_EQ(IsDlgButtonChecked(PageWith(1066), 1066), UINT(BST_CHECKED));
    EXPECT_EQ(TextOf(Control(1118)).size(), 80u);
    EXPECT_TRUE(IsWindowEnabled(Control(1118)));
    EXPECT_FALSE(IsWindowVisible(Control(1109)));

    // Untouched: everything goes back as read, but for the address mode.
    m_device.ClearTranscript();
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[0].command, 0x0600u);
    EXPECT_EQ(sets[1].command, 0x1000u);
    EXPECT_EQ(sets[2].command, 0x1400u);
    Bytes wantNet = net;
    wantNet[88] = 1;
    EXPECT_EQ(sets[0].payload, wantNet);
    EXPECT_EQ(sets[1].payload, ntp);  // the 80 characters whole, byte 83 its zero
    EXPECT_EQ(sets[2].payload, mail);

    // A typed address replaces the field.
    SendMessageW(Control(1069), IPM_SETADDRESS, 0, MAKEIPADDRESS(10, 1, 2, 254));
    SetWindowTextW(Control(1067), L"");
    SendMessageW(Control(1067), IPM_SETADDRESS, 0, MAKEIPADDRESS(10, 1, 2, 9));
    m_device.ClearTranscript();
    PressSet();
    sets = m_device.Sets();
    ASSERT_FALSE(sets.empty());
    EXPECT_STREQ(reinterpret_cast<const char*>(&sets[0].payload[56]), "10.1.2.254");
    EXPECT_STREQ(reinterpret_cast<const char*>(&sets[0].payload[24]), "10.1.2.9");
}

TEST_F(TunedeckPanel, NetworkPageChecksItsTwoPortsApart)
{
    struct Case {
        const wchar_t* http;
        const wchar_t* mail;
        std::vector<uint32_t> sent;
        size_t messages;
    } cases[] = {
        {L"0", L"65535", {0x0600, 0x1000, 0x1400}, 0},
        {L"65536", L"25", {0x1400}, 1},
        {L"80", L"99999", {0x0600, 0x1000}, 1},
        {L"99999", L"65536", {}, 2},
    };
    ASSERT_NE(Open(), nullptr);
    SelectPage(kNetworkPage);
    CPromptCloser closer(GetCurrentThreadId());
    for (const Case& c : cases) {
        SetWindowTextW(Control(1076), c.http);
        SetWindowTextW(Control(1110), c.mail);
        m_device.ClearTranscript();
        PressSet();
        std::vector<uint32_t> sent;
        for (const Sent& s : m_device.Sets())
            sent.push_back(s.command);
        EXPECT_EQ(sent, c.sent) << c.http << " " << c.mail;
        std::vector<std::wstring> texts = closer.Texts();
        EXPECT_EQ(texts.size(), c.messages) << c.http << " " << c.mail;
        for (const std::wstring& text : texts)
            EXPECT_EQ(text, L"Please enter a port number from 1 to 65535");
        if (!sent.empty() && sent[0] == 0x0600) {
            const Bytes payload = m_device.Sets()[0].payload;
            EXPECT_EQ(payload[88], 1);
            EXPECT_EQ(payload[218] | payload[219] << 8, _wtoi(c.http));
        }
    }
}

// The device's own mail port outside the range (its "none"), on hidden controls the operator cannot
// correct: a Set sends every block, the mail port as it was read, without a message.
TEST_F(TunedeckPanel, ADevicesOutOfRangeMailPortGoesBackAsRead)
{
    Bytes& mail = m_device.Block(0x1300);
    ASSERT_GE(mail.size(), 72u);
    for (size_t i = 68; i < 72; ++i)
        mail[i] = 0xFF;
    ASSERT_NE(Open(), nullptr);
    SelectPage(kNetworkPage);
    CPromptCloser closer(GetCurrentThreadId());
    m_device.ClearTranscript();
    PressSet();
    std::vector<uint32_t> sent;
    for (const Sent& s : m_device.Sets())
        sent.push_back(s.command);
    EXPECT_EQ(sent, (std::vector<uint32_t>{0x0600, 0x1000, 0x1400}));
    EXPECT_TRUE(closer.Texts().empty());
    ASSERT_EQ(m_device.Sets().size(), 3u);
    const Bytes payload = m_device.Sets()[2].payload;
    ASSERT_GE(payload.size(), 72u);
    EXPECT_EQ(Bytes(payload.begin() + 68, payload.begin() + 72), Bytes(4, 0xFF));
}

}  // namespace

// --- The record schedule page ---

namespace {

// A window shown modally on the panel's thread, driven from a second thread through its messages: the
// first window of the thread that match accepts is handed to act.
class CModalDriver {
public:
    CModalDriver(std::function<bool(HWND)> match, std::function<void(HWND)> act) : m_uiThread(GetCurrentThreadId())
    {
        m_thread = std::thread([this, match, act] {
            HWND window = nullptr;
            m_found = WaitFor([&] { return (window = Find(match)) != nullptr; });
            if (m_found)
                act(window);
        });
    }
    // True when the window was found and handed on.
    bool Finish()
    {
        m_thread.join();
        return m_found;
    }

private:
    HWND Find(const std::function<bool(HWND)>& match) const
    {
        struct Search {
            const std::function<bool(HWND)>* match;
            HWND found;
        } search = {&match, nullptr};
        EnumThreadWindows(
            m_uiThread,
            [](HWND window, LPARAM param) -> BOOL {
                auto* s = reinterpret_cast<Search*>(param);
                if (IsWindowVisible(window) && (*s->match)(window)) {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    DWORD m_uiThread;
    bool m_found = false;
    std::thread m_thread;
};

// The week editor: found, changed by act, confirmed with OK.
class CEditorDriver : public CModalDriver {
public:
    CEditorDriver(std::function<void(HWND)> act)
        : CModalDriver([](HWND window) { return GetDlgItem(window, 1194) && GetDlgItem(window, 1204); },
                       [act](HWND editor) {
        act(editor);
        SendMessageW(editor, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(editor, IDOK)));
          })
    {
    }
    static void SetTime(HWND editor, int id, int hour, int minute, int second)
    {
        SYSTEMTIME time = {};
        GetLocalTime(&time);
        time.wHour = WORD(hour);
        time.wMinute = WORD(minute);
        time.wSecond = WORD(second);
        time.wMilliseconds = 0;
        SendDlgItemMessageW(editor, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    }
};


// The client area of a bar as it paints itself, and the x of a time on it.
class CBarCapture {
public:
    explicit CBarCapture(HWND bar)
    {
        GetClientRect(bar, &m_client);
        HDC screen = GetDC(nullptr);
        m_dc = CreateCompatibleDC(screen);
        m_bitmap = CreateCompatibleBitmap(screen, m_client.right, m_client.bottom);
        ReleaseDC(nullptr, screen);
        m_old = SelectObject(m_dc, m_bitmap);
        SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_dc), PRF_CLIENT);
    }
    ~CBarCapture()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    int X(int hour) const { return int(double(m_client.right) * hour * 3600 / 86400); }
    // The segment colour in the bar's lowest filled row.
    bool FilledAt(int x) const { return GetPixel(m_dc, x, m_client.bottom - 2) == 0x578B2E; }

private:
    RECT m_client = {};
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
};

// Picks a channel in the record page's list as the user does.
void PickChannel(HWND page, int index)
{
    SendDlgItemMessageW(page, 1030, CB_SETCURSEL, index, 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(1030, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, 1030)));
}

TEST_F(TunedeckPanel, RecordPageListsFourChannelsAndSendsTheBlockWhole)
{
    const Bytes original = m_device.Block(0x1D00);
    HWND page = OpenOnPage(kRecordPage, {0x1D00}, 1030);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(m_device.Transcript()[0].payload.empty());
    // Six inputs reported, four in the block.
    ASSERT_EQ(SendDlgItemMessageW(page, 1030, CB_GETCOUNT, 0, 0), 4);
    wchar_t item[32] = {};
    SendDlgItemMessageW(page, 1030, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, L"Channel 4");
    EXPECT_EQ(SendDlgItemMessageW(page, 1030, CB_GETCURSEL, 0, 0), 0);
    // Channel 1 records on weekdays.
    for (int day = 0; day < 7; ++day) {
        CBarCapture bar(GetDlgItem(page, 1405 + day));
        EXPECT_EQ(bar.FilledAt(bar.X(13)), day >= 1 && day <= 5) << day;
        EXPECT_FALSE(bar.FilledAt(bar.X(7))) << day;
    }
    const UINT uploads[4] = {BST_CHECKED, BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(IsDlgButtonChecked(page, 2250 + i), uploads[i]) << i;

    // Another channel: the bars are redrawn from the block, nothing is asked, the uploads stay.
    m_device.ClearTranscript();
    PickChannel(page, 1);
    EXPECT_TRUE(m_device.Transcript().empty());
    EXPECT_EQ(IsDlgButtonChecked(page, 2250), UINT(BST_CHECKED));

    CheckDlgButton(page, 2251, BST_CHECKED);
    CheckDlgButton(page, 2252, BST_UNCHECKED);
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].command, 0x1E00u);
    Bytes expected = original;
    expected[833] = 1;
    expected[834] = 0;
    EXPECT_EQ(m_device.Sets()[0].payload, expected);
}

TEST_F(TunedeckPanel, RecordDayEditorWritesTheChannelsDay)
{
    ASSERT_NE(Open(), nullptr);
    const Bytes original = m_device.Block(0x1D00);
    SelectPage(kRecordPage);
    HWND page = PageWith(1030);
    PickChannel(page, 1);

    CEditorDriver driver([](HWND editor) {
        CEditorDriver::SetTime(editor, 1204, 8, 0, 0);
        CEditorDriver::SetTime(editor, 1205, 18, 0, 0);
        SendDlgItemMessageW(editor, 2030, CB_SETCURSEL, 2, 0);
    });
    Click(page, 2232);  // Tuesday
    ASSERT_TRUE(driver.Finish());
    CBarCapture tuesday(GetDlgItem(page, 1407));
    EXPECT_TRUE(tuesday.FilledAt(tuesday.X(8) + 1));
    EXPECT_TRUE(tuesday.FilledAt(tuesday.X(18) - 1));
    EXPECT_FALSE(tuesday.FilledAt(tuesday.X(8) - 1));
    EXPECT_FALSE(tuesday.FilledAt(tuesday.X(18) + 1));
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    Bytes expected = original;
    const uint8_t bucket[7] = {8, 0, 0, 18, 0, 0, 3};
    memcpy(&expected[264], bucket, 7);
    expected[292] = 1;
    expected[205] = 1;
    EXPECT_EQ(m_device.Sets()[0].payload, expected);
}

TEST_F(TunedeckPanel, RecordWholeWeekFillsEveryDayOfTheChannel)
{
    ASSERT_NE(Open(), nullptr);
    const Bytes original = m_device.Block(0x1D00);
    SelectPage(kRecordPage);
    HWND page = PageWith(1030);
    CEditorDriver driver([](HWND editor) {
        SendMessageW(editor, WM_COMMAND, MAKEWPARAM(1194, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(editor, 1194)));
    });
    Click(page, 2029);
    ASSERT_TRUE(driver.Finish());
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    const Bytes sent = m_device.Sets()[0].payload;
    ASSERT_EQ(sent.size(), 836u);
    const Bytes full = {0, 0, 0, 23, 59, 59, 1};
    for (int day = 0; day < 7; ++day) {
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(Bytes(&sent[1 + 29 * day + 7 * k], &sent[1 + 29 * day + 7 * k + 7]), full) << day << k;
        EXPECT_EQ(sent[1 + 29 * day + 28], 1) << day;
    }
    // The other channels as read.
    EXPECT_EQ(Bytes(sent.begin() + 204, sent.end()), Bytes(original.begin() + 204, original.end()));
}

TEST_F(TunedeckPanel, RecordPageWithoutChannelsShowsAndSendsNothing)
{
    m_device.Block(0x2000)[145] = 0;
    ASSERT_NE(Open(), nullptr);
    SelectPage(kRecordPage);
    HWND page = PageWith(1030);
    EXPECT_EQ(SendDlgItemMessageW(page, 1030, CB_GETCOUNT, 0, 0), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(IsDlgButtonChecked(page, 2250 + i), UINT(BST_UNCHECKED)) << i;
    m_device.ClearTranscript();
    PressSet();
    EXPECT_TRUE(m_device.Transcript().empty());
}

// --- The maintenance page ---

std::wstring ComboText(HWND page, int id)
{
    wchar_t text[64] = {};
    int selected = int(SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0));
    if (selected >= 0)
        SendDlgItemMessageW(page, id, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(text));
    return text;
}

// The panel's confirmation box ("提示") with OK and Cancel; its message texts joined.
bool IsConfirmation(HWND window)
{
    return ::WindowText(window) == L"Note" && GetDlgItem(window, IDOK) && GetDlgItem(window, IDCANCEL);
}
std::wstring MessageOf(HWND box)
{
    std::wstring all;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        GetClassNameW(child, name, 16);
        const std::wstring text = ::WindowText(child);
        if (lstrcmpiW(name, L"Static") == 0)
            all += text;
    }
    return all;
}

// The system's file dialog with the recent folders below its own controls.
bool IsFileDialog(HWND window)
{
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgItem(child, 1002) && GetDlgItem(child, 1001))
            return true;
    }
    return false;
}
// Types the name into the file dialog and confirms it.
std::function<void(HWND)> ChooseFile(const std::wstring& name)
{
    return [name](HWND dialog) {
        const int nameId = GetDlgItem(dialog, 1148) ? 1148 : 1152;
        SendMessageW(dialog, CDM_SETCONTROLTEXT, nameId, reinterpret_cast<LPARAM>(name.c_str()));
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    };
}
std::function<void(HWND)> Answer(int button, std::wstring* message = nullptr)
{
    return [button, message](HWND box) {
        if (message)
            *message = MessageOf(box);
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
    };
}

TEST_F(TunedeckPanel, MaintenanceShowsTheRestartInWholeHoursAndSendsItBack)
{
    HWND page = OpenOnPage(L"Maintenance", {0x1B00}, 1495);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(IsWindowVisible(page));
    EXPECT_EQ(IsDlgButtonChecked(page, 1435), UINT(BST_CHECKED));
    ASSERT_EQ(SendDlgItemMessageW(page, 1330, CB_GETCOUNT, 0, 0), 8);
    EXPECT_EQ(ComboText(page, 1330), L"Every day");
    ASSERT_EQ(SendDlgItemMessageW(page, 1012, CB_GETCOUNT, 0, 0), 24);
    EXPECT_EQ(ComboText(page, 1012), L"01:00");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1330)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1012)));

    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].command, 0x1C00u);
    EXPECT_EQ(m_device.Sets()[0].payload, Bytes({1, 7, 0, 0, 0, 0x10, 0x0E, 0, 0}));

    // Off, Tuesday, 03:00.
    CheckDlgButton(page, 1435, BST_UNCHECKED);
    Click(page, 1435);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1330)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1012)));
    SendDlgItemMessageW(page, 1330, CB_SETCURSEL, 2, 0);
    SendDlgItemMessageW(page, 1012, CB_SETCURSEL, 3, 0);
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].payload, Bytes({0, 2, 0, 0, 0, 0x30, 0x2A, 0, 0}));
}

TEST_F(TunedeckPanel, MaintenanceSendsBackADayOrHourItCannotShowAsItCame)
{
    m_device.Block(0x1B00) = {1, 9, 0, 0, 0, 0x90, 0x5F, 0x01, 0};  // day 9, 90000 s (25 h)
    ASSERT_NE(Open(), nullptr);
    SelectPage(L"Maintenance");
    HWND page = PageWith(1495);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(SendDlgItemMessageW(page, 1330, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendDlgItemMessageW(page, 1012, CB_GETCURSEL, 0, 0), CB_ERR);
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].payload, Bytes({1, 9, 0, 0, 0, 0x90, 0x5F, 0x01, 0}));
}

TEST_F(TunedeckPanel, MaintenanceResetAndRebootGoOutOnlyAfterOk)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(L"Maintenance");
    HWND page = PageWith(1495);
    ASSERT_NE(page, nullptr);
    // A changed restart hour, which the reset takes back.
    SendDlgItemMessageW(page, 1012, CB_SETCURSEL, 5, 0);
    PressSet();
    ASSERT_EQ(m_device.Block(0x1B00)[5], 0x50);

    struct Case {
        int button;
        const wchar_t* message;
        uint32_t command;
    } cases[] = {{1495, L"This will reset the device to its factory settings. Continue?", 0x0200},
                 {1520, L"This will restart the device. Continue?", 0x2900}};
    for (const Case& c : cases) {
        m_device.ClearTranscript();
        std::wstring message;
        CModalDriver cancel(IsConfirmation, Answer(IDCANCEL, &message));
        Click(page, c.button);
        ASSERT_TRUE(cancel.Finish()) << c.button;
        EXPECT_EQ(message, c.message);
        EXPECT_TRUE(m_device.Transcript().empty()) << c.button;

        CModalDriver ok(IsConfirmation, Answer(IDOK));
        Click(page, c.button);
        ASSERT_TRUE(ok.Finish()) << c.button;
        ASSERT_FALSE(m_device.Transcript().empty()) << c.button;
        EXPECT_EQ(m_device.Transcript()[0].mode, 0);
        EXPECT_EQ(m_device.Transcript()[0].command, c.command);
        EXPECT_TRUE(m_device.Transcript()[0].payload.empty());
        if (c.command == 0x0200) {
            // The reset changed every block: the shown page reads again at once and shows the
            // device's own schedule, so a Set cannot write the old one back.
            ASSERT_GT(m_device.Transcript().size(), 1u);
            EXPECT_EQ(m_device.Transcript()[1].command, 0x1B00u);
            EXPECT_EQ(ComboText(page, 1012), L"01:00");
        } else {
            EXPECT_EQ(m_device.Transcript().size(), 1u);
        }
    }
}

// After a reset every other page reads the device again when it is next shown.
TEST_F(TunedeckPanel, AResetMakesThePagesReadAgain)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(L"Normal Settings");
    SelectPage(L"Maintenance");
    HWND page = PageWith(1495);
    ASSERT_NE(page, nullptr);
    m_device.ClearTranscript();
    SelectPage(L"Normal Settings");
    EXPECT_TRUE(m_device.Transcript().empty()) << "read once only before the reset";
    SelectPage(L"Maintenance");
    CModalDriver ok(IsConfirmation, Answer(IDOK));
    Click(page, 1495);
    ASSERT_TRUE(ok.Finish());
    m_device.ClearTranscript();
    SelectPage(L"Normal Settings");
    EXPECT_FALSE(m_device.Transcript().empty());
    m_device.ClearTranscript();
    SelectPage(L"Maintenance");
    SelectPage(L"Normal Settings");
    EXPECT_TRUE(m_device.Transcript().empty());
}

TEST_F(TunedeckPanel, MaintenanceExportAndImportHandThePathToTheHost)
{
    TempFolder folder;
    const std::string base = folder.PathA();
    TempFolder::WriteFile(folder.File(L"present.conf"), "conf");
    ASSERT_NE(Open(), nullptr);
    SelectPage(L"Maintenance");
    HWND page = PageWith(1495);
    ASSERT_NE(page, nullptr);
    struct Case {
        int button;
        const wchar_t* typed;
        std::string shown;
        int direction;  // -1: the host is not called
    } cases[] = {
        {1332, L"x", base + "x.conf", 0},
        {1332, L"KEEP.CONF", base + "KEEP.CONF", 0},
        {1331, L"missing.conf", base + "missing.conf", -1},
        {1331, L"present.conf", base + "present.conf", 1},
    };
    for (const Case& c : cases) {
        m_device.m_files.clear();
        CModalDriver dialog(IsFileDialog, ChooseFile(folder.Path() + c.typed));
        Click(page, c.button);
        ASSERT_TRUE(dialog.Finish()) << c.shown;
        EXPECT_EQ(Narrow(TextOf(GetDlgItem(page, 1439))), c.shown);
        if (c.direction < 0) {
            EXPECT_TRUE(m_device.m_files.empty()) << c.shown;
        } else {
            ASSERT_EQ(m_device.m_files.size(), 1u) << c.shown;
            EXPECT_EQ(m_device.m_files[0].first, c.direction);
            EXPECT_EQ(m_device.m_files[0].second, c.shown);
        }
    }
    // Without a file callback the path is only shown.
    m_setConfig(CInlineDevice::Exchange, nullptr, &m_device);
    m_device.m_files.clear();
    CModalDriver dialog(IsFileDialog, ChooseFile(folder.Path() + L"alone"));
    Click(page, 1332);
    ASSERT_TRUE(dialog.Finish());
    EXPECT_EQ(Narrow(TextOf(GetDlgItem(page, 1439))), base + "alone.conf");
    EXPECT_TRUE(m_device.m_files.empty());
}

}  // namespace

// --- The serial ports page ---

namespace {

const wchar_t kSerialPage[] = L"Serial Ports";

// Chooses an entry of a page's drop-down list as the user does.
void Pick(HWND page, int id, int index)
{
    SendDlgItemMessageW(page, id, CB_SETCURSEL, index, 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

std::wstring Entry(HWND page, int id, int index)
{
    wchar_t text[128] = {};
    if (SendDlgItemMessageW(page, id, CB_GETLBTEXTLEN, index, 0) < 128)
        SendDlgItemMessageW(page, id, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}

LRESULT Selected(HWND page, int id) { return SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0); }

TEST_F(TunedeckPanel, SerialPageShowsTheChosenChannelAndTheRs232PortAndSendsTheBlockBack)
{
    const Bytes original = m_device.Block(0x0B00);
    HWND page = OpenOnPage(kSerialPage, {0x0B00}, 1216);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(m_device.Transcript()[0].payload.empty());
    EXPECT_TRUE(IsWindowVisible(page));
    // Six inputs, four entries.
    ASSERT_EQ(SendDlgItemMessageW(page, 1216, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(Entry(page, 1216, 0), L"Channel 1");
    EXPECT_EQ(Entry(page, 1216, 3), L"Channel 4");
    EXPECT_EQ(Selected(page, 1216), 0);
    EXPECT_EQ(SendDlgItemMessageW(page, 1235, CB_GETCOUNT, 0, 0), 11);
    EXPECT_EQ(Entry(page, 1235, 10), L"115200");
    EXPECT_EQ(Entry(page, 1236, 0), L"5");

    // Channel 1.
    EXPECT_EQ(SendDlgItemMessageW(page, 1234, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(Entry(page, 1234, Selected(page, 1234)), L"PELCO-D");
    EXPECT_EQ(TextOf(GetDlgItem(page, 1238)), L"1");
    EXPECT_EQ(Entry(page, 1235, Selected(page, 1235)), L"2400");
    EXPECT_EQ(Entry(page, 1236, Selected(page, 1236)), L"8");
    EXPECT_EQ(Entry(page, 1262, Selected(page, 1262)), L"1");  // stored 0
    EXPECT_EQ(Entry(page, 1237, Selected(page, 1237)), L"None");
    // The RS232 port.
    EXPECT_EQ(Entry(page, 1464, Selected(page, 1464)), L"9600");
    EXPECT_EQ(Entry(page, 1465, Selected(page, 1465)), L"8");
    EXPECT_EQ(Entry(page, 1466, Selected(page, 1466)), L"1");
    EXPECT_EQ(Entry(page, 1467, Selected(page, 1467)), L"None");

    // Untouched: the block goes back as read, but for the stop bits the list shows.
    m_device.ClearTranscript();
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].command, 0x0C00u);
    Bytes expected = original;
    expected[38] = 1;
    EXPECT_EQ(sets[0].payload, expected);
}

TEST_F(TunedeckPanel, SerialPageInsertsAProtocolTheListLacksAndDropsAChannelsUnsetChanges)
{
    ASSERT_NE(Open(), nullptr);
    const Bytes original = m_device.Block(0x0B00);
    SelectPage(kSerialPage);
    HWND page = PageWith(1216);
    ASSERT_NE(page, nullptr);

    Pick(page, 1216, 1);
    ASSERT_EQ(SendDlgItemMessageW(page, 1234, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(Entry(page, 1234, 2), L"Bosch-X");
    EXPECT_EQ(Entry(page, 1234, 3), L"Sony EVI-D100/P");
    EXPECT_EQ(Selected(page, 1234), 2);
    EXPECT_EQ(Entry(page, 1262, Selected(page, 1262)), L"2");
    EXPECT_EQ(Entry(page, 1237, Selected(page, 1237)), L"Even");

    // A name that fills its field is read within it; a baud index past the list selects nothing.
    Pick(page, 1216, 2);
    ASSERT_EQ(SendDlgItemMessageW(page, 1234, CB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(Entry(page, 1234, Selected(page, 1234)), std::wstring(32, L'Q'));
    EXPECT_EQ(Selected(page, 1234), 3);
    EXPECT_EQ(Selected(page, 1235), CB_ERR);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1238)), L"255");
    SetWindowTextW(GetDlgItem(page, 1238), L"9");
    SendDlgItemMessageW(page, 1237, CB_SETCURSEL, 0, 0);
    Pick(page, 1216, 3);
    Pick(page, 1216, 2);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1238)), L"255");
    EXPECT_EQ(Entry(page, 1237, Selected(page, 1237)), L"Odd");

    m_device.ClearTranscript();
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 1u);
    Bytes expected = original;
    expected[42 * 2] = 2;  // the entry's own number
    EXPECT_EQ(sets[0].payload, expected);
}

TEST_F(TunedeckPanel, SerialPageRefusesAnAddressAbove255AndKeepsTheRs232Choices)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kSerialPage);
    HWND page = PageWith(1216);
    ASSERT_NE(page, nullptr);
    CPromptCloser closer(GetCurrentThreadId());
    SendDlgItemMessageW(page, 1464, CB_SETCURSEL, 10, 0);
    SendDlgItemMessageW(page, 1466, CB_SETCURSEL, 1, 0);
    SetWindowTextW(GetDlgItem(page, 1238), L"256");
    m_device.ClearTranscript();
    PressSet();
    EXPECT_TRUE(m_device.Sets().empty());
    std::vector<std::wstring> texts = closer.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], L"Please enter an address from 0 to 255");

    // Corrected, the next Set sends the RS232 choices with the channel's.
    SetWindowTextW(GetDlgItem(page, 1238), L"200");
    SendDlgItemMessageW(page, 1234, CB_SETCURSEL, 0, 0);
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 1u);
    const Bytes& sent = sets[0].payload;
    EXPECT_EQ(sent[168 + 33], 10);  // 115200
    EXPECT_EQ(sent[168 + 38], 2);
    EXPECT_EQ(sent[168], 0x99);  // the RS232 port's other bytes as read
    EXPECT_EQ(sent[168 + 40], 0x77);
    EXPECT_EQ(sent[40], 200);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[1]), 32), std::string("PELCO-P") + std::string(25, '\0'));
    EXPECT_TRUE(closer.Texts().empty());

    // Round trip: the device keeps what was set, and a new panel reads it back.
    DestroyWindow(m_panel);
    ASSERT_NE(Open(), nullptr);
    m_device.ClearTranscript();
    SelectPage(kSerialPage);
    ASSERT_EQ(m_device.Transcript().size(), 1u);
    page = PageWith(1216);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1238)), L"200");
    EXPECT_EQ(Entry(page, 1234, Selected(page, 1234)), L"PELCO-P");
    EXPECT_EQ(Entry(page, 1464, Selected(page, 1464)), L"115200");
    EXPECT_EQ(Entry(page, 1466, Selected(page, 1466)), L"2");
}

TEST_F(TunedeckPanel, SerialPageListsAtMostFourChannels)
{
    const struct {
        uint8_t inputs;
        int listed;
    } cases[] = {{8, 4}, {2, 2}, {0, 0}};
    for (const auto& c : cases) {
        m_device.Reset();
        m_device.Block(0x2000)[145] = c.inputs;
        if (m_panel)
            DestroyWindow(m_panel);
        ASSERT_NE(Open(), nullptr);
        SelectPage(kSerialPage);
        HWND page = PageWith(1216);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(SendDlgItemMessageW(page, 1216, CB_GETCOUNT, 0, 0), c.listed) << int(c.inputs);
        // Without a channel the RS232 port is still written.
        SendDlgItemMessageW(page, 1464, CB_SETCURSEL, 3, 0);
        m_device.ClearTranscript();
        PressSet();
        ASSERT_EQ(m_device.Sets().size(), 1u) << int(c.inputs);
        EXPECT_EQ(m_device.Sets()[0].payload[168 + 33], 3) << int(c.inputs);
    }
}

}  // namespace

// --- The data-centre page ---

namespace {

const wchar_t kCentrePage[] = L"Data Centres";
const size_t kCentreBytes = 104;

Bytes CentreOf(const Bytes& block, int centre)
{
    return Bytes(block.begin() + kCentreBytes * centre, block.begin() + kCentreBytes * (centre + 1));
}

void ClickCheck(HWND page, int id)
{
    CheckDlgButton(page, id, IsDlgButtonChecked(page, id) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

const int kCentreInputs[6] = {1658, 1094, 1100, 1080, 1639, 1671};

TEST_F(TunedeckPanel, DataCentrePageShowsTheChosenCentreAndSendsItAlone)
{
    const Bytes original = m_device.Block(0x3300);
    HWND page = OpenOnPage(kCentrePage, {0x3300}, 1933);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(m_device.Transcript()[0].payload.empty());
    ASSERT_EQ(SendDlgItemMessageW(page, 1933, CB_GETCOUNT, 0, 0), 7);
    EXPECT_EQ(Entry(page, 1933, 0), L"Data centre 1");
    EXPECT_EQ(Entry(page, 1933, 6), L"Data centre 7");
    EXPECT_EQ(Selected(page, 1933), 0);

    // Centre 1; its password in a password-style edit.
    EXPECT_EQ(IsDlgButtonChecked(page, 1435), UINT(BST_CHECKED));
    EXPECT_EQ(Address(GetDlgItem(page, 1658)), DWORD(MAKEIPADDRESS(10, 0, 0, 20)));
    EXPECT_EQ(TextOf(GetDlgItem(page, 1094)), L"6608");
    EXPECT_EQ(Entry(page, 1639, Selected(page, 1639)), L"TCP");
    EXPECT_EQ(TextOf(GetDlgItem(page, 1100)), L"1001");
    EXPECT_EQ(IsDlgButtonChecked(page, 1671), UINT(BST_CHECKED));
    HWND password = GetDlgItem(page, 1080);
    EXPECT_TRUE(GetWindowLongW(password, GWL_STYLE) & ES_PASSWORD);
    EXPECT_NE(SendMessageW(password, EM_GETPASSWORDCHAR, 0, 0), 0);
    EXPECT_EQ(TextOf(password), L"pa55word");
    for (int id : kCentreInputs)
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, id))) << id;

    // Untouched, the entry goes back as read, alone.
    m_device.ClearTranscript();
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].command, 0x3200u);
    EXPECT_EQ(sets[0].payload, CentreOf(original, 0));

    // Centre 5: its own number goes first; the longest password whole.
    Pick(page, 1933, 4);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1100)), L"65535");
    EXPECT_EQ(Entry(page, 1639, Selected(page, 1639)), L"UDP");
    EXPECT_EQ(TextOf(password).size(), 75u);
    m_device.ClearTranscript();
    PressSet();
    sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 1u);
    Bytes expected = CentreOf(original, 4);
    expected[0] = 4;
    EXPECT_EQ(sets[0].payload, expected);
}

TEST_F(TunedeckPanel, DataCentreRefreshShowsTheChosenCentreAndAnAddressThatIsNoneStaysAsRead)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kCentrePage);
    HWND page = PageWith(1933);
    ASSERT_NE(page, nullptr);
    Pick(page, 1933, 2);
    EXPECT_TRUE(SendMessageW(GetDlgItem(page, 1658), IPM_ISBLANK, 0, 0));  // "centre.example"
    EXPECT_EQ(TextOf(GetDlgItem(page, 1094)), L"7000");

    // The device changes centre 3; Refresh reads all and shows centre 3 again.
    m_device.Block(0x3300)[104 * 2 + 3] = 0x59;  // 7001
    PressRefresh();
    EXPECT_EQ(Selected(page, 1933), 2);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1094)), L"7001");
    const Bytes read = m_device.Block(0x3300);

    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].payload, CentreOf(read, 2));

    // A typed address replaces it.
    SendMessageW(GetDlgItem(page, 1658), IPM_SETADDRESS, 0, MAKEIPADDRESS(10, 9, 8, 7));
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    const Bytes sent = m_device.Sets()[0].payload;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[5])), "10.9.8.7");
    EXPECT_EQ(Bytes(sent.begin() + 25, sent.end()), Bytes(read.begin() + 104 * 2 + 25, read.begin() + 104 * 3));
}

TEST_F(TunedeckPanel, DataCentreUncheckedEnableDisablesTheInputsAndStillSendsThemAsShown)
{
    ASSERT_NE(Open(), nullptr);
    const Bytes original = m_device.Block(0x3300);
    SelectPage(kCentrePage);
    HWND page = PageWith(1933);
    ASSERT_NE(page, nullptr);
    ClickCheck(page, 1435);
    for (int id : kCentreInputs)
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << id;
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    Bytes expected = CentreOf(original, 0);
    expected[1] = 0;
    EXPECT_EQ(m_device.Sets()[0].payload, expected);
    ClickCheck(page, 1435);
    for (int id : kCentreInputs)
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, id))) << id;

    // A centre shown disabled comes with its inputs disabled.
    Pick(page, 1933, 1);
    EXPECT_EQ(IsDlgButtonChecked(page, 1435), UINT(BST_UNCHECKED));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1094)));
}

TEST_F(TunedeckPanel, DataCentreChecksItsPortAndUserNumber)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kCentrePage);
    HWND page = PageWith(1933);
    ASSERT_NE(page, nullptr);
    CPromptCloser closer(GetCurrentThreadId());
    const struct {
        const wchar_t* port;
        const wchar_t* user;
        const wchar_t* message;
    } cases[] = {
        {L"99999", L"1", L"Please enter a port number from 1 to 65535"},
        {L"65536", L"1", L"Please enter a port number from 1 to 65535"},
        {L"80", L"70000", L"Please enter a number from 0 to 65535"},
        {L"65535", L"0", nullptr},
    };
    for (const auto& c : cases) {
        SetWindowTextW(GetDlgItem(page, 1094), c.port);
        SetWindowTextW(GetDlgItem(page, 1100), c.user);
        m_device.ClearTranscript();
        PressSet();
        std::vector<std::wstring> texts = closer.Texts();
        if (c.message) {
            EXPECT_TRUE(m_device.Sets().empty()) << c.port << " " << c.user;
            ASSERT_EQ(texts.size(), 1u) << c.port << " " << c.user;
            EXPECT_EQ(texts[0], c.message);
            continue;
        }
        EXPECT_TRUE(texts.empty());
        ASSERT_EQ(m_device.Sets().size(), 1u);
        const Bytes sent = m_device.Sets()[0].payload;
        EXPECT_EQ(sent[3] | sent[4] << 8, 65535);
        EXPECT_EQ(sent[101] | sent[102] << 8, 0);
    }

    // What was taken before a failed check stays: the upload switch, seen after switching centres.
    ClickCheck(page, 1671);
    SetWindowTextW(GetDlgItem(page, 1094), L"99999");
    PressSet();
    EXPECT_EQ(closer.Texts().size(), 1u);
    Pick(page, 1933, 1);
    Pick(page, 1933, 0);
    EXPECT_EQ(IsDlgButtonChecked(page, 1671), UINT(BST_UNCHECKED));
    EXPECT_EQ(TextOf(GetDlgItem(page, 1094)), L"65535");
}

TEST_F(TunedeckPanel, DataCentreRoundTripKeepsATypedPasswordAndNeverShowsIt)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kCentrePage);
    HWND page = PageWith(1933);
    ASSERT_NE(page, nullptr);
    Pick(page, 1933, 1);
    ClickCheck(page, 1435);
    SetWindowTextW(GetDlgItem(page, 1080), L"n3w-secret");
    SendDlgItemMessageW(page, 1639, CB_SETCURSEL, 0, 0);
    SetWindowTextW(GetDlgItem(page, 1094), L"7100");
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    const Bytes sent = m_device.Sets()[0].payload;
    ASSERT_EQ(sent.size(), 104u);
    EXPECT_EQ(sent[0], 1);
    EXPECT_EQ(sent[1], 1);
    EXPECT_EQ(sent[2], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[25])), "n3w-secret");

    DestroyWindow(m_panel);
    ASSERT_NE(Open(), nullptr);
    m_device.ClearTranscript();
    SelectPage(kCentrePage);
    ASSERT_EQ(m_device.Transcript().size(), 1u);
    page = PageWith(1933);
    Pick(page, 1933, 1);
    EXPECT_EQ(IsDlgButtonChecked(page, 1435), UINT(BST_CHECKED));
    EXPECT_EQ(TextOf(GetDlgItem(page, 1094)), L"7100");
    EXPECT_EQ(Entry(page, 1639, Selected(page, 1639)), L"TCP");
    EXPECT_EQ(TextOf(GetDlgItem(page, 1080)), L"n3w-secret");
    EXPECT_TRUE(GetWindowLongW(GetDlgItem(page, 1080), GWL_STYLE) & ES_PASSWORD);
}

}  // namespace

// --- The Wi-Fi and port binding pages ---

namespace {

const int kWifiSlot = 3;
const int kPortBindSlot = 5;

int ReportImage(HWND list, int row)
{
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return item.iImage;
}

// A double-click on a row's label, as the mouse gives it.
void DoubleClickRow(HWND list, int row)
{
    RECT cell = {};
    cell.left = LVIR_LABEL;
    SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageW(list, WM_LBUTTONUP, 0, at);
}

HICON ShownIcon(HWND control) { return reinterpret_cast<HICON>(SendMessageW(control, STM_GETICON, 0, 0)); }

TEST_F(TunedeckPanel, WifiPageShowsItsBlocksAndSearchListsTheDevicesNetworks)
{
    HWND page = OpenOnSlot(kWifiSlot, {0x5700, 0x5900}, 1829);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(IsDlgButtonChecked(page, 1822), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(page, 1066), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(page, 1065), UINT(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(page, 1828), UINT(BST_UNCHECKED));
    EXPECT_EQ(Address(GetDlgItem(page, 1067)), DWORD(MAKEIPADDRESS(192, 168, 8, 20)));
    EXPECT_EQ(Address(GetDlgItem(page, 1069)), DWORD(MAKEIPADDRESS(192, 168, 8, 1)));
    EXPECT_EQ(TextOf(GetDlgItem(page, 1501)), L"00:1A:2B:3C:4D:60");
    EXPECT_EQ(TextOf(GetDlgItem(page, 1818)), L"Depot-AP");
    EXPECT_EQ(TextOf(GetDlgItem(page, 1820)), L"k3y-Depot-77");
    EXPECT_EQ(TextOf(GetDlgItem(page, 1830)), L"Connected");
    EXPECT_TRUE(GetWindowLongW(GetDlgItem(page, 1820), GWL_STYLE) & ES_PASSWORD);

    HWND list = GetDlgItem(page, 1829);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
    m_device.ClearTranscript();
    Click(page, 1839);
    ASSERT_EQ(m_device.Transcript().size(), 1u);
    EXPECT_EQ(m_device.Transcript()[0].command, 0x5600u);
    EXPECT_TRUE(m_device.Transcript()[0].payload.empty());
    const struct {
        const wchar_t* name;
        const wchar_t* security;
        int image;
    } rows[3] = {{L"Yard guest", L"None", 0}, {L"Depot-AP", L"WPA-PSK/WPA2-PSK", 3}, {L"Workshop", L"WEP", 4}};
    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ListCell(i, 0, list), rows[i].name) << i;
        EXPECT_EQ(ListCell(i, 1, list), rows[i].security) << i;
        EXPECT_EQ(ReportImage(list, i), rows[i].image) << i;
    }
    // The list's images are the page's five, 47 x 16.
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageW(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(images), 5);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(images, &cx, &cy);
    EXPECT_EQ(cx, 47);
    EXPECT_EQ(cy, 16);

    // A scan that fails lists the previous one again; an empty one lists nothing.
    m_device.Forget(0x5600);
    Click(page, 1839);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
    m_device.Block(0x5600).clear();
    Click(page, 1839);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(TunedeckPanel, WifiScanReplyWithATrailingPartListsOnlyWholeEntries)
{
    // 3 entries and 20 bytes more: no phantom fourth row.
    Bytes& scan = m_device.Block(0x5600);
    scan.insert(scan.end(), 20, 'Z');
    // An entry name that fills its field without a zero stays within it.
    memset(&scan[36], 'W', 32);
    ASSERT_NE(Open(), nullptr);
    SelectSlot(kWifiSlot);
    HWND page = PageWith(1829);
    Click(page, 1839);
    HWND list = GetDlgItem(page, 1829);
    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(ListCell(1, 0, list), std::wstring(32, L'W'));
    EXPECT_EQ(ListCell(1, 1, list), L"WPA-PSK/WPA2-PSK");
}

TEST_F(TunedeckPanel, WifiPickTakesTheTypeEmptiesTheKeyAndShowsTheState)
{
    ASSERT_NE(Open(), nullptr);
    SelectSlot(kWifiSlot);
    HWND page = PageWith(1829);
    HWND list = GetDlgItem(page, 1829);
    const HICON levelFour = ShownIcon(GetDlgItem(page, 1840));
    ASSERT_NE(levelFour, nullptr);
    Click(page, 1839);
    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);

    // Another network: its type, no key, not connected, the icon as it was.
    DoubleClickRow(list, 2);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1818)), L"Workshop");
    EXPECT_EQ(TextOf(GetDlgItem(page, 1820)), L"");
    EXPECT_EQ(TextOf(GetDlgItem(page, 1830)), L"Not connected");
    EXPECT_EQ(ShownIcon(GetDlgItem(page, 1840)), levelFour);
    m_device.ClearTranscript();
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].command, 0x5800u);
    EXPECT_EQ(sets[1].command, 0x5A00u);
    ASSERT_EQ(sets[1].payload.size(), 99u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&sets[1].payload[0]), "Workshop");
    EXPECT_EQ(sets[1].payload[32], 0);
    EXPECT_EQ(sets[1].payload[98], 1);

    // The device now reports no connection at level 2: the state read is kept, the icon left; a pick
    // of the configured network shows that state and the link's level.
    m_device.Block(0x5900)[96] = 0;
    m_device.Block(0x5900)[97] = 2;
    PressRefresh();
    EXPECT_EQ(TextOf(GetDlgItem(page, 1818)), L"Workshop");
    EXPECT_EQ(ShownIcon(GetDlgItem(page, 1840)), levelFour);
    DoubleClickRow(list, 0);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1830)), L"Not connected");
    DoubleClickRow(list, 2);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1830)), L"Not connected");
    const HICON levelTwo = ShownIcon(GetDlgItem(page, 1840));
    EXPECT_NE(levelTwo, levelFour);
    EXPECT_NE(levelTwo, nullptr);
    // A click below the rows picks nothing.
    SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 300));
    EXPECT_EQ(TextOf(GetDlgItem(page, 1818)), L"Workshop");
}

TEST_F(TunedeckPanel, WifiSetWithoutAPickKeepsTheSecurityTypeAndDhcpWritesOne)
{
    const Bytes net = m_device.Block(0x5700), link = m_device.Block(0x5900);
    ASSERT_NE(Open(), nullptr);
    SelectSlot(kWifiSlot);
    HWND page = PageWith(1829);
    m_device.ClearTranscript();
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].payload, net);
    EXPECT_EQ(sets[1].payload, link);  // byte 98 still 3

    // DHCP chosen, the module off, Wi-Fi the default gateway.
    CheckDlgButton(page, 1066, BST_UNCHECKED);
    CheckDlgButton(page, 1065, BST_CHECKED);
    CheckDlgButton(page, 1822, BST_UNCHECKED);
    CheckDlgButton(page, 1823, BST_CHECKED);
    CheckDlgButton(page, 1828, BST_CHECKED);
    m_device.ClearTranscript();
    PressSet();
    sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 2u);
    Bytes want = net;
    want[88] = 1;
    want[89] = 0;
    want[90] = 1;
    EXPECT_EQ(sets[0].payload, want);
    // Read back, DHCP shows selected and goes out as 1 again.
    PressRefresh();
    EXPECT_EQ(IsDlgButtonChecked(page, 1065), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(page, 1066), UINT(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(page, 1823), UINT(BST_CHECKED));
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 2u);
    EXPECT_EQ(m_device.Sets()[0].payload[88], 1);
}

unsigned PortAt(const Bytes& block, size_t at) { return block[at] | block[at + 1] << 8; }

TEST_F(TunedeckPanel, PortBindingPageListsChannelsAndSessionsAndSendsItsBlock)
{
    const Bytes original = m_device.Block(0x6800);
    HWND page = OpenOnSlot(kPortBindSlot, {0x6800}, 2040);
    ASSERT_NE(page, nullptr);
    // Six inputs: six channels, four sessions.
    ASSERT_EQ(SendDlgItemMessageW(page, 2040, CB_GETCOUNT, 0, 0), 6);
    ASSERT_EQ(SendDlgItemMessageW(page, 2039, CB_GETCOUNT, 0, 0), 4);
    wchar_t item[32] = {};
    SendDlgItemMessageW(page, 2040, CB_GETLBTEXT, 5, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, L"Channel 6");
    SendDlgItemMessageW(page, 2039, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, L"Session 4");
    const struct {
        int id;
        const wchar_t* shown;
    } shown[] = {{2037, L"6000"}, {1440, L"6001"}, {1443, L"6002"}, {1444, L"6003"}, {1441, L"7000"}, {1442, L"7100"},
                 {1445, L"7200"}, {1446, L"8000"}, {1447, L"8100"}, {1448, L"8200"}, {1449, L"8300"}};
    for (const auto& edit : shown)
        EXPECT_EQ(TextOf(GetDlgItem(page, edit.id)), edit.shown) << edit.id;

    // A value typed for a channel is dropped when another is chosen.
    auto pick = [page](int list, int index) {
        SendDlgItemMessageW(page, list, CB_SETCURSEL, index, 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, list)));
    };
    pick(2040, 2);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1441)), L"7002");
    SetWindowTextW(GetDlgItem(page, 1441), L"9002");
    pick(2040, 1);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1441)), L"7001");
    pick(2040, 2);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1441)), L"7002");
    pick(2039, 3);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1449)), L"8303");

    // Typed for channel 3 and session 4, then set.
    SetWindowTextW(GetDlgItem(page, 1441), L"9002");
    SetWindowTextW(GetDlgItem(page, 1448), L"0");
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].command, 0x6700u);
    Bytes want = original;
    want[4 + 4] = 9002 & 0xFF;
    want[4 + 5] = 9002 >> 8;
    want[120 + 6] = 0;
    want[120 + 7] = 0;
    EXPECT_EQ(m_device.Sets()[0].payload, want);

    // Every show shows the block again: a typed value is gone after another page was shown.
    SetWindowTextW(GetDlgItem(page, 1440), L"1234");
    SelectPage(kNormalPage);
    SelectSlot(kPortBindSlot);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1440)), L"6001");
}

TEST_F(TunedeckPanel, PortBindingListsFollowTheDevicesInputs)
{
    const struct {
        uint8_t inputs;
        LRESULT channels, sessions;
    } cases[] = {{2, 2, 2}, {0, 0, 0}, {16, 16, 4}, {20, 16, 4}};
    for (const auto& c : cases) {
        m_device.Reset();
        m_device.Block(0x2000)[145] = c.inputs;
        if (m_panel)
            DestroyWindow(m_panel);
        ASSERT_NE(Open(), nullptr);
        SelectSlot(kPortBindSlot);
        HWND page = PageWith(2040);
        EXPECT_EQ(SendDlgItemMessageW(page, 2040, CB_GETCOUNT, 0, 0), c.channels) << int(c.inputs);
        EXPECT_EQ(SendDlgItemMessageW(page, 2039, CB_GETCOUNT, 0, 0), c.sessions) << int(c.inputs);
        if (c.channels > 0) {
            wchar_t item[32] = {};
            SendDlgItemMessageW(page, 2040, CB_GETLBTEXT, c.channels - 1, reinterpret_cast<LPARAM>(item));
            EXPECT_EQ(std::wstring(item), L"Channel " + std::to_wstring(c.channels));
            SendDlgItemMessageW(page, 2039, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(item));
            EXPECT_STREQ(item, L"Session 2");
        } else {
            // Without a channel or a session their edits stay empty, and the ports all read go back.
            EXPECT_EQ(TextOf(GetDlgItem(page, 1441)), L"");
            EXPECT_EQ(TextOf(GetDlgItem(page, 2037)), L"6000");
            const Bytes read = m_device.Block(0x6800);
            m_device.ClearTranscript();
            PressSet();
            ASSERT_EQ(m_device.Sets().size(), 1u);
            EXPECT_EQ(m_device.Sets()[0].payload, read);
        }
    }
}

TEST_F(TunedeckPanel, PortBindingSetRefusesBadAndDuplicatePorts)
{
    ASSERT_NE(Open(), nullptr);
    SelectSlot(kPortBindSlot);
    HWND page = PageWith(2040);
    CPromptCloser closer(GetCurrentThreadId());
    const struct {
        const char* name;
        int id;
        const wchar_t* typed;
        const wchar_t* message;
    } cases[] = {
        {"sub stream 70000", 1442, L"70000", L"Please enter a number from 0 to 65535"},
        {"talk = session 3 snapshot", 1443, L"8302", L"Invalid data"},
        {"main = channel 6 sub stream", 1441, L"7105", L"Invalid data"},
        {"registration = upgrade", 2037, L"6001", L"Invalid data"},
    };
    for (const auto& c : cases) {
        const std::wstring before = TextOf(GetDlgItem(page, c.id));
        SetWindowTextW(GetDlgItem(page, c.id), c.typed);
        m_device.ClearTranscript();
        PressSet();
        EXPECT_TRUE(m_device.Sets().empty()) << c.name;
        std::vector<std::wstring> texts = closer.Texts();
        ASSERT_EQ(texts.size(), 1u) << c.name;
        EXPECT_EQ(texts[0], c.message) << c.name;
        SetWindowTextW(GetDlgItem(page, c.id), before.c_str());
    }
    // Zeros are never duplicates.
    SetWindowTextW(GetDlgItem(page, 2037), L"0");
    SetWindowTextW(GetDlgItem(page, 1440), L"0");
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(PortAt(m_device.Sets()[0].payload, 0), 0u);
    EXPECT_EQ(PortAt(m_device.Sets()[0].payload, 2), 0u);
    EXPECT_TRUE(closer.Texts().empty());
}

}  // namespace

// --- The video encoding page ---

namespace {

const wchar_t kEncodingPage[] = L"Video Encoding";
const int kTimeRadios[5] = {2009, 2012, 2013, 2014, 2041};
const int kTitleRadios[5] = {2007, 2008, 2010, 2011, 2042};

LRESULT Selection(HWND page, int id) { return SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0); }

std::wstring ItemTextOf(HWND page, int id) { return TextOf(GetDlgItem(page, id)); }

Bytes Slice(const Bytes& block, size_t at, size_t count)
{
    return Bytes(block.begin() + at, block.begin() + at + count);
}

TEST_F(TunedeckPanel, EncodingPageReadsTheChannelAndWritesItsRecordsBack)
{
    const Bytes streams = m_device.Block(0x1700), osd = m_device.Block(0x1100);
    ASSERT_NE(OpenOnPage(kEncodingPage, {0x1700, 0x1100}, 1040), nullptr);
    EXPECT_EQ(m_device.Transcript()[0].payload, Bytes({0, 0}));
    EXPECT_TRUE(m_device.Transcript()[1].payload.empty());

    HWND page = PageWith(1040);
    ASSERT_NE(page, nullptr);
    // Six inputs reported, four in the blocks.
    ASSERT_EQ(SendDlgItemMessageW(page, 1030, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(Selection(page, 1030), 0);
    EXPECT_EQ(ItemTextOf(page, 1040), L"Camera 1");
    const struct {
        int id;
        LRESULT selection;
    } lists[] = {{1031, 0}, {1045, 0}, {1032, 3}, {1034, 1}, {1033, 24}, {1046, 1}, {1381, 0}, {1063, 14}};
    for (const auto& list : lists)
        EXPECT_EQ(Selection(page, list.id), list.selection) << list.id;
    EXPECT_EQ(ItemTextOf(page, 1049), L"1024");
    EXPECT_EQ(ItemTextOf(page, 1060), L"25");
    EXPECT_EQ(ItemTextOf(page, 1048), L"256");
    EXPECT_EQ(ItemTextOf(page, 1061), L"50");
    EXPECT_EQ(ItemTextOf(page, 2006), L"Bus 7");
    EXPECT_EQ(IsDlgButtonChecked(page, 2004), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(page, 2005), UINT(BST_CHECKED));
    // Time top left, title bottom right; neither may take the other's place.
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(IsDlgButtonChecked(page, kTimeRadios[p]), UINT(p == 0 ? BST_CHECKED : BST_UNCHECKED)) << p;
        EXPECT_EQ(IsDlgButtonChecked(page, kTitleRadios[p]), UINT(p == 3 ? BST_CHECKED : BST_UNCHECKED)) << p;
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, kTimeRadios[p])), p != 3) << p;
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, kTitleRadios[p])), p != 0) << p;
    }
    wchar_t item[32] = {};
    SendDlgItemMessageW(page, 1032, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, L"Half D1");
    SendDlgItemMessageW(page, 1034, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, L"Variable bitrate");

    // A new bitrate: channel 1's two stream records and its display record go out, the rest as read.
    SetDlgItemTextW(page, 1049, L"2048");
    m_device.ClearTranscript();
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].command, 0x1800u);
    Bytes expected = Slice(streams, 0, 76);
    expected[73] = 0x00;
    expected[74] = 0x08;
    const Bytes sub = Slice(streams, 304, 76);
    expected.insert(expected.end(), sub.begin(), sub.end());
    EXPECT_EQ(sets[0].payload, expected);
    EXPECT_EQ(sets[1].command, 0x1200u);
    EXPECT_EQ(sets[1].payload, Slice(osd, 0, 81));

    // Read back from the device.
    SetDlgItemTextW(page, 1049, L"");
    PressRefresh();
    EXPECT_EQ(ItemTextOf(page, 1049), L"2048");

    // Channel 2 comes from the blocks without asking; its code 2 shows as CIF and goes back as 1.
    m_device.ClearTranscript();
    PickChannel(page, 1);
    EXPECT_TRUE(m_device.Transcript().empty());
    EXPECT_EQ(ItemTextOf(page, 1040), L"Camera 2");
    EXPECT_EQ(Selection(page, 1032), 1);
    PressSet();
    sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 2u);
    ASSERT_EQ(sets[0].payload.size(), 152u);
    EXPECT_EQ(sets[0].payload[0], 1);
    EXPECT_EQ(sets[0].payload[66], 1);
    EXPECT_EQ(sets[0].payload[76], 1);
    ASSERT_EQ(sets[1].payload.size(), 81u);
    EXPECT_EQ(sets[1].payload[0], 1);
    EXPECT_EQ(m_device.Block(0x1700)[76 + 66], 1);
}

TEST_F(TunedeckPanel, EncodingPageRefusesAndSendsNothing)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kEncodingPage);
    HWND page = PageWith(1040);
    CPromptCloser closer(GetCurrentThreadId());
    struct Case {
        int id;
        const wchar_t* text;
        const wchar_t* reset;
        const wchar_t* message;
    } cases[] = {
        {1049, L"4001", L"1024", L"Please enter a bitrate from 32 to 4000"},
        {1048, L"31", L"512", L"Please enter a bitrate from 32 to 4000"},
        {1060, L"150", L"25", L"Please enter an I-frame interval from 1 to 149"},
        {1061, L"0", L"50", L"Please enter an I-frame interval from 1 to 149"},
    };
    for (const Case& c : cases) {
        SetDlgItemTextW(page, c.id, c.text);
        m_device.ClearTranscript();
        PressSet();
        EXPECT_TRUE(m_device.Transcript().empty()) << c.id;
        EXPECT_EQ(ItemTextOf(page, c.id), c.reset) << c.id;
        EXPECT_EQ(closer.Texts(), std::vector<std::wstring>({c.message})) << c.id;
    }
    // A CIF title that shares the time's line.
    SendDlgItemMessageW(page, 1032, CB_SETCURSEL, 1, 0);
    SendDlgItemMessageW(page, 1046, CB_SETCURSEL, 0, 0);
    SendMessageW(GetDlgItem(page, 2008), BM_CLICK, 0, 0);
    SetDlgItemTextW(page, 2006, std::wstring(23, L'T').c_str());
    m_device.ClearTranscript();
    PressSet();
    EXPECT_TRUE(m_device.Transcript().empty());
    EXPECT_EQ(closer.Texts(),
              std::vector<std::wstring>({L"The title is too long for this resolution: at most 22 characters"}));
    // The same title at the bottom goes out.
    SendMessageW(GetDlgItem(page, 2010), BM_CLICK, 0, 0);
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 2u);
    EXPECT_EQ(m_device.Sets()[1].payload[15] | m_device.Sets()[1].payload[16] << 8, 270);
}

TEST_F(TunedeckPanel, EncodingTimeAndTitleRadiosKeepApart)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kEncodingPage);
    HWND page = PageWith(1040);
    struct Case {
        int click;
        const int* others;  // the group that follows
        int disabled;
    } cases[] = {
        {2010, kTimeRadios, 2},  {2042, kTimeRadios, 4}, {2012, kTitleRadios, 1},
        {2009, kTitleRadios, 0}, {2011, kTimeRadios, 3},
    };
    for (const Case& c : cases) {
        SendDlgItemMessageW(page, c.click, BM_CLICK, 0, 0);
        EXPECT_EQ(IsDlgButtonChecked(page, c.click), UINT(BST_CHECKED)) << c.click;
        for (int p = 0; p < 5; ++p)
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, c.others[p])), p != c.disabled) << c.click << " " << p;
    }
}

// A channel whose stored time and title places match no radio: shown after another channel, no radio
// of either group stays checked, and an untouched Set sends its stored places back.
TEST_F(TunedeckPanel, EncodingPlacesThatMatchNoRadioGoBackAsStored)
{
    Bytes& osd = m_device.Block(0x1100);
    ASSERT_GE(osd.size(), 162u);
    auto put16 = [&osd](size_t at, uint16_t value) {
        osd[at] = static_cast<uint8_t>(value & 0xFF);
        osd[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    put16(81 + 5, 100);
    put16(81 + 7, 40);
    put16(81 + 13, 300);
    put16(81 + 15, 500);
    const Bytes stored = Slice(osd, 81, 81);
    ASSERT_NE(Open(), nullptr);
    SelectPage(kEncodingPage);
    HWND page = PageWith(1040);
    ASSERT_NE(page, nullptr);
    PickChannel(page, 1);
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(IsDlgButtonChecked(page, kTimeRadios[p]), UINT(BST_UNCHECKED)) << p;
        EXPECT_EQ(IsDlgButtonChecked(page, kTitleRadios[p]), UINT(BST_UNCHECKED)) << p;
    }
    m_device.ClearTranscript();
    PressSet();
    const std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 2u);
    ASSERT_EQ(sets[1].payload.size(), 81u);
    EXPECT_EQ(Slice(sets[1].payload, 5, 4), Slice(stored, 5, 4));
    EXPECT_EQ(Slice(sets[1].payload, 13, 4), Slice(stored, 13, 4));
}

TEST_F(TunedeckPanel, EncodingPageWithoutChannelsAsksAndSendsNothing)
{
    m_device.Block(0x2000)[145] = 0;
    ASSERT_NE(Open(), nullptr);
    m_device.ClearTranscript();
    SelectPage(kEncodingPage);
    HWND page = PageWith(1040);
    EXPECT_EQ(SendDlgItemMessageW(page, 1030, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(ItemTextOf(page, 1049), L"");
    PressSet();
    PressRefresh();
    EXPECT_TRUE(m_device.Transcript().empty());
}

}  // namespace

// --- The alarm input page ---

namespace {

const wchar_t kAlarmPage[] = L"Alarm Input";
const int kAfterEnable[21] = {1082, 1266, 1675, 2018, 1008, 1302, 1303, 1304, 1305, 1297, 1299,
                              1300, 1301, 1487, 1488, 1489, 1490, 1290, 2024, 2025, 2026};

void PickInput(HWND page, int index)
{
    SendDlgItemMessageW(page, 1264, CB_SETCURSEL, index, 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(1264, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, 1264)));
}

std::vector<UINT> Boxes(HWND page, std::vector<int> ids)
{
    std::vector<UINT> states;
    for (int id : ids)
        states.push_back(IsDlgButtonChecked(page, id));
    return states;
}

TEST_F(TunedeckPanel, AlarmPageShowsAnInputAndWritesOnlyItsRecord)
{
    const Bytes alarm = m_device.Block(0x2500);
    HWND page = OpenOnPage(kAlarmPage, {0x2500}, 1264);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(m_device.Transcript()[0].payload.empty());
    ASSERT_EQ(SendDlgItemMessageW(page, 1264, CB_GETCOUNT, 0, 0), 4);
    wchar_t item[32] = {};
    SendDlgItemMessageW(page, 1264, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, L"Alarm Input 4");
    SendDlgItemMessageW(page, 1266, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, L"Normally Closed");

    EXPECT_EQ(IsDlgButtonChecked(page, 1294), UINT(BST_CHECKED));
    EXPECT_EQ(ItemTextOf(page, 1082), L"Door 1");
    EXPECT_EQ(Selection(page, 1266), 0);
    EXPECT_EQ(IsDlgButtonChecked(page, 2018), UINT(BST_UNCHECKED));
    EXPECT_EQ(ItemTextOf(page, 2018), L"Arm");
    EXPECT_EQ(ItemTextOf(page, 1675), L"5");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1675)));  // "Enable" has the last word
    const UINT on = BST_CHECKED, off = BST_UNCHECKED;
    EXPECT_EQ(Boxes(page, {1302, 1303, 1304, 1305}), std::vector<UINT>({off, on, off, on}));
    EXPECT_EQ(Boxes(page, {1297, 1299, 1300, 1301}), std::vector<UINT>({on, on, off, off}));
    EXPECT_EQ(Boxes(page, {1487, 1488, 1489, 1490}), std::vector<UINT>({off, on, off, off}));
    EXPECT_EQ(ItemTextOf(page, 2024), L"60");
    EXPECT_EQ(ItemTextOf(page, 2025), L"2");
    EXPECT_EQ(ItemTextOf(page, 2026), L"20");
    EXPECT_EQ(IsDlgButtonChecked(page, 1290), on);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, 1291)));

    // Input 3 from the block; a new name and channels 1 and 3 to record.
    m_device.ClearTranscript();
    PickInput(page, 2);
    EXPECT_TRUE(m_device.Transcript().empty());
    EXPECT_EQ(ItemTextOf(page, 1082), L"Door 3");
    EXPECT_EQ(Selection(page, 1266), 0);
    SetDlgItemTextW(page, 1082, L"Back door");
    for (int id : {1302, 1303, 1304, 1305})
        CheckDlgButton(page, id, id == 1302 || id == 1304 ? BST_CHECKED : BST_UNCHECKED);
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].command, 0x2600u);
    Bytes expected = Slice(alarm, 2 * 248, 248);
    memset(&expected[2], 0, 18);
    memcpy(&expected[2], "Back door", 9);
    expected[233] = 0x05;
    EXPECT_EQ(m_device.Sets()[0].payload, expected);

    SetDlgItemTextW(page, 1082, L"");
    PressRefresh();
    EXPECT_EQ(ItemTextOf(page, 1082), L"Back door");
    EXPECT_EQ(Selection(page, 1264), 2);
}

namespace {
// The text of a schedule bar on Monday (08:00-18:00) lies inside the bar's first quarter, with a margin.
void CheckBarText(HWND page, int barId)
{
    HWND bar = GetDlgItem(page, barId);
    RECT client = {};
    GetClientRect(bar, &client);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    const int quarter = client.right / 4;
    RECT ink = {quarter, client.bottom, -1, -1};
    for (int y = 0; y < client.bottom; ++y) {
        for (int x = 0; x < quarter; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            // The text's yellow, blended or not; neither the fill, the grey nor the black frame is.
            if (GetRValue(c) >= 0xC0 && GetGValue(c) >= 0xC0 && GetBValue(c) < 0x90) {
                ink.left = std::min<LONG>(ink.left, x);
                ink.right = std::max<LONG>(ink.right, x);
                ink.top = std::min<LONG>(ink.top, y);
                ink.bottom = std::max<LONG>(ink.bottom, y);
            }
        }
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ASSERT_GE(ink.right, 0) << "no text drawn";
    EXPECT_GE(ink.left, 1);
    EXPECT_LE(ink.right, quarter - 3);
    EXPECT_GE(ink.top, 1);
    EXPECT_LE(ink.bottom, client.bottom - 2);
}
}  // namespace

TEST_F(TunedeckPanel, ScheduleBarTextsFitTheirBars)
{
    HWND alarm = OpenOnPage(kAlarmPage, {0x2500}, 1264);
    ASSERT_NE(alarm, nullptr);
    {
        SCOPED_TRACE("alarm input 1");
        CheckBarText(alarm, 1479);
    }
    SelectPage(kRecordPage);
    HWND record = PageWith(1030);
    ASSERT_NE(record, nullptr);
    SCOPED_TRACE("record channel 1");
    CheckBarText(record, 1406);
}

TEST_F(TunedeckPanel, AlarmPageRefusesNumbersAboveAByte)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kAlarmPage);
    HWND page = PageWith(1264);
    CPromptCloser closer(GetCurrentThreadId());
    const struct {
        int id;
        size_t at;
    } edits[] = {{2024, 237}, {2025, 232}, {2026, 227}, {1675, 247}};
    for (const auto& edit : edits) {
        const std::wstring before = ItemTextOf(page, edit.id);
        SetDlgItemTextW(page, edit.id, L"300");
        m_device.ClearTranscript();
        PressSet();
        EXPECT_TRUE(m_device.Transcript().empty()) << edit.id;
        EXPECT_EQ(closer.Texts(), std::vector<std::wstring>({L"Please enter a number from 0 to 255"})) << edit.id;
        SetDlgItemTextW(page, edit.id, L"255");
        PressSet();
        ASSERT_EQ(m_device.Sets().size(), 1u) << edit.id;
        EXPECT_EQ(m_device.Sets()[0].payload[edit.at], 255) << edit.id;
        SetDlgItemTextW(page, edit.id, before.c_str());
    }
}

TEST_F(TunedeckPanel, AlarmEnableAndArmingSwitchTheirControls)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kAlarmPage);
    HWND page = PageWith(1264);
    SendMessageW(GetDlgItem(page, 1294), BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(page, 1294), UINT(BST_UNCHECKED));
    for (int id : kAfterEnable)
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << id;
    for (int id : {1294, 1264, 1485, 1479, 1484})
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, id))) << id;
    SendMessageW(GetDlgItem(page, 1294), BM_CLICK, 0, 0);
    for (int id : kAfterEnable)
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, id))) << id;

    // Armed: the scan interval can be set; disarmed it cannot.
    SendMessageW(GetDlgItem(page, 2018), BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(page, 2018), UINT(BST_CHECKED));
    EXPECT_EQ(ItemTextOf(page, 2018), L"Disarm");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1675)));
    SendMessageW(GetDlgItem(page, 2018), BM_CLICK, 0, 0);
    EXPECT_EQ(ItemTextOf(page, 2018), L"Arm");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1675)));
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].payload[246], 0);
}

TEST_F(TunedeckPanel, AlarmWeekEditorWritesTheInputsWeekAndKeepsThePresetBytes)
{
    ASSERT_NE(Open(), nullptr);
    const Bytes alarm = m_device.Block(0x2500);
    SelectPage(kAlarmPage);
    HWND page = PageWith(1264);
    PickInput(page, 1);
    CEditorDriver driver([](HWND editor) {
        SendMessageW(editor, WM_COMMAND, MAKEWPARAM(1194, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(editor, 1194)));
    });
    Click(page, 1008);
    ASSERT_TRUE(driver.Finish());
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    const Bytes sent = m_device.Sets()[0].payload;
    ASSERT_EQ(sent.size(), 248u);
    EXPECT_EQ(sent[0], 1);
    for (int day = 0; day < 7; ++day) {
        for (int k = 0; k < 4; ++k) {
            const Bytes full = {0, 0, 0, 23, 59, 59, uint8_t(0x70 + k)};
            EXPECT_EQ(Slice(sent, 20 + 29 * day + 7 * k, 7), full) << day << k;
        }
        EXPECT_EQ(sent[20 + 29 * day + 28], 1) << day;
    }
    EXPECT_EQ(Slice(sent, 223, 25), Slice(alarm, 248 + 223, 25));
}

TEST_F(TunedeckPanel, AlarmInputsListedUpToFour)
{
    struct Case {
        uint8_t reported;
        LRESULT listed;
    } cases[] = {{0, 0}, {6, 4}, {2, 2}};
    for (const Case& c : cases) {
        m_device.Reset();
        m_device.Block(0x2000)[149] = c.reported;
        if (m_panel)
            DestroyWindow(m_panel);
        ASSERT_NE(Open(), nullptr);
        SelectPage(kAlarmPage);
        HWND page = PageWith(1264);
        EXPECT_EQ(SendDlgItemMessageW(page, 1264, CB_GETCOUNT, 0, 0), c.listed) << int(c.reported);
        m_device.ClearTranscript();
        PressSet();
        EXPECT_EQ(m_device.Sets().size(), c.listed ? 1u : 0u) << int(c.reported);
        if (c.listed == 0) {
            EXPECT_EQ(ItemTextOf(page, 1082), L"") << int(c.reported);
        }
    }
}

// --- The search pages --------------------------------------------------------------------------------

// A recording as the device lists it: path [128], start and end (u16 year, month, day, hour, minute,
// second), a 32-bit size, one spare byte.
Bytes RecordEntry(const std::string& path, int hour, int minute, int endHour, int endMinute, uint32_t size)
{
    Bytes e(147, 0);
    memcpy(&e[0], path.data(), std::min<size_t>(path.size(), 128));
    const uint8_t times[14] = {0xE8, 0x07, 3, 5, uint8_t(hour),    uint8_t(minute),    0,
                               0xE8, 0x07, 3, 5, uint8_t(endHour), uint8_t(endMinute), 59};
    memcpy(&e[128], times, 14);
    memcpy(&e[142], &size, 4);
    e[146] = 0x5A;
    return e;
}

// A picture: path [128], time (u16 year, month, day, hour, minute, second), size, one spare byte.
Bytes SnapshotEntry(const std::string& path, int hour, int minute, uint32_t size)
{
    Bytes e(140, 0);
    memcpy(&e[0], path.data(), std::min<size_t>(path.size(), 128));
    const uint8_t time[7] = {0xE8, 0x07, 3, 5, uint8_t(hour), uint8_t(minute), 15};
    memcpy(&e[128], time, 7);
    memcpy(&e[135], &size, 4);
    e[139] = 0x5A;
    return e;
}

class TunedeckSearchPages : public TunedeckPanel {
protected:
    void FillLists(int records, int pictures)
    {
        char path[128];
        for (int i = 0; i < records; ++i) {
            snprintf(path, sizeof(path), "/mnt/sd1/record/20240305/CH02-%02d%02d00.264", 8 + i / 6, (i % 6) * 10);
            m_device.SearchList(0x2D00).push_back(
                RecordEntry(path, 8 + i / 6, (i % 6) * 10, 8 + i / 6, (i % 6) * 10 + 9, 1048576u * (i + 1)));
        }
        for (int i = 0; i < pictures; ++i) {
            snprintf(path, sizeof(path), "/mnt/sd1/picture/20240305/CH01-%02d1500.jpg", i);
            m_device.SearchList(0x2E00).push_back(SnapshotEntry(path, i, 15, 60000u + i));
        }
    }
    // Shows the page whose tree label is given; its window.
    HWND SelectPageNamed(const wchar_t* label)
    {
        SelectPage(label);
        // Both search pages hold a result list: the shown one.
        for (HWND child = GetWindow(m_panel, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (GetDlgItem(child, 1558) && IsWindowVisible(child))
                return child;
        }
        return nullptr;
    }
    static void SetPicker(HWND page, int id, int year, int month, int day, int hour, int minute, int second)
    {
        SYSTEMTIME t = {};
        t.wYear = WORD(year);
        t.wMonth = WORD(month);
        t.wDay = WORD(day);
        t.wHour = WORD(hour);
        t.wMinute = WORD(minute);
        t.wSecond = WORD(second);
        SendDlgItemMessageW(page, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
    }
    static int Rows(HWND page) { return int(SendDlgItemMessageW(page, 1558, LVM_GETITEMCOUNT, 0, 0)); }
    static std::wstring Cell(HWND page, int row, int column)
    {
        wchar_t text[256] = {};
        LVITEMW item = {};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 256;
        SendDlgItemMessageW(page, 1558, LVM_GETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&item));
        return text;
    }
    std::vector<Bytes> SearchesSent(uint32_t command) const
    {
        std::vector<Bytes> sent;
        for (const Sent& s : m_device.Transcript()) {
            if (s.command == command)
                sent.push_back(s.payload);
        }
        return sent;
    }
};

TEST_F(TunedeckSearchPages, RecordSearchAsksForTheSecondBatchAfterTheFirst)
{
    FillLists(8, 0);
    m_device.SearchList(0x2D00)[3] = RecordEntry("CH02-083000.264", 8, 30, 8, 39, 0xFFFFFFFFu);
    ASSERT_NE(Open(), nullptr);
    m_device.ClearTranscript();
    HWND page = SelectPageNamed(L"Record Search");
    ASSERT_NE(page, nullptr);
    // Shown without asking; the buttons now search and download.
    EXPECT_TRUE(m_device.Transcript().empty());
    EXPECT_EQ(TextOf(GetDlgItem(m_panel, 1004)), L"Query");
    EXPECT_EQ(TextOf(GetDlgItem(m_panel, 2001)), L"Download");
    ASSERT_EQ(SendDlgItemMessageW(page, 1030, CB_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(SendDlgItemMessageW(page, 1554, CB_GETCOUNT, 0, 0), 3);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, 1563)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, 1564)));
    const LRESULT checks = SendDlgItemMessageW(page, 1558, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    EXPECT_EQ(checks & LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);

    SendDlgItemMessageW(page, 1030, CB_SETCURSEL, 1, 0);
    SetPicker(page, 1555, 2024, 3, 5, 12, 0, 0);
    SetPicker(page, 1556, 2024, 3, 5, 8, 0, 0);
    SetPicker(page, 1557, 2024, 3, 5, 9, 30, 0);
    PressRefresh();
    std::vector<Bytes> sent = SearchesSent(0x2D00);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (Bytes{0x01, 0x7F, 0xE8, 0x07, 0x03, 0x05, 0x08, 0x00, 0x00, 0xE8,
                              0x07, 0x03, 0x05, 0x09, 0x1E, 0x00, 0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Bytes(sent[1].begin(), sent[1].begin() + 16), Bytes(sent[0].begin(), sent[0].begin() + 16));
    EXPECT_EQ(Bytes(sent[1].begin() + 16, sent[1].end()), (Bytes{7, 0, 0, 0}));
    // The second batch was asked for once the first had returned: the panel's stack stood where it did.
    ASSERT_EQ(m_device.m_searchStack.size(), 2u);
    EXPECT_EQ(m_device.m_searchStack[1], m_device.m_searchStack[0]);

    ASSERT_EQ(Rows(page), 8);
    EXPECT_EQ(Cell(page, 0, 0), L"CH02-080000.264");
    EXPECT_EQ(Cell(page, 0, 1), L"2024-03-05 08:00:00");
    EXPECT_EQ(Cell(page, 0, 2), L"2024-03-05 08:09:59");
    EXPECT_EQ(Cell(page, 0, 3), L"1048576");
    EXPECT_EQ(Cell(page, 3, 0), L"CH02-083000.264");
    EXPECT_EQ(Cell(page, 3, 3), L"-1");
    EXPECT_EQ(Cell(page, 7, 0), L"CH02-091000.264");

    // Asking again starts a new search with an empty list; Set does nothing here.
    m_device.ClearTranscript();
    m_device.m_searchStack.clear();
    PressRefresh();
    EXPECT_EQ(Rows(page), 8);
    EXPECT_EQ(SearchesSent(0x2D00).size(), 2u);
    EXPECT_EQ(SearchesSent(0x2D00)[0][16], 1);
    PressSet();
    EXPECT_EQ(m_device.Transcript().size(), 2u);
}

TEST_F(TunedeckSearchPages, AHundredBatchesAreAskedForOneAfterAnother)
{
    FillLists(600, 0);
    ASSERT_NE(Open(), nullptr);
    HWND page = SelectPageNamed(L"Record Search");
    ASSERT_NE(page, nullptr);
    m_device.ClearTranscript();
    // The page's own (hidden) button searches as well.
    Click(page, 1563);
    EXPECT_EQ(SearchesSent(0x2D00).size(), 100u);
    ASSERT_EQ(m_device.m_searchStack.size(), 100u);
    for (uintptr_t at : m_device.m_searchStack)
        EXPECT_EQ(at, m_device.m_searchStack[0]);
    EXPECT_EQ(Rows(page), 600);
    EXPECT_EQ(Cell(page, 599, 0), L"CH02-1075000.264");
}

TEST_F(TunedeckSearchPages, SnapshotSearchOfNineAndTheChannelOnReturn)
{
    FillLists(0, 9);
    ASSERT_NE(Open(), nullptr);
    HWND page = SelectPageNamed(L"Snapshot Search");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(TextOf(GetDlgItem(m_panel, 1004)), L"Query");
    EXPECT_EQ(SendDlgItemMessageW(page, 1554, CB_GETCOUNT, 0, 0), 1);
    m_device.ClearTranscript();
    SetPicker(page, 1555, 2024, 3, 5, 0, 0, 0);
    PressRefresh();
    std::vector<Bytes> sent = SearchesSent(0x2E00);
    ASSERT_EQ(sent.size(), 2u);
    // Whole day, channel 1.
    EXPECT_EQ(sent[0], (Bytes{0x00, 0x1F, 0xE8, 0x07, 0x03, 0x05, 0x00, 0x00, 0x00, 0xE8,
                              0x07, 0x03, 0x05, 0x17, 0x3B, 0x3B, 0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Bytes(sent[1].begin() + 16, sent[1].end()), (Bytes{8, 0, 0, 0}));
    ASSERT_EQ(Rows(page), 9);
    EXPECT_EQ(Cell(page, 8, 0), L"CH01-081500.jpg");
    EXPECT_EQ(Cell(page, 8, 1), L"2024-03-05 08:15:15");
    EXPECT_EQ(Cell(page, 8, 2), L"60008");

    // Away and back: channel 1 again.
    SendDlgItemMessageW(page, 1030, CB_SETCURSEL, 3, 0);
    SelectPage(L"Device Information");
    EXPECT_EQ(TextOf(GetDlgItem(m_panel, 1004)), L"Refresh");
    EXPECT_EQ(SelectPageNamed(L"Snapshot Search"), page);
    EXPECT_EQ(SendDlgItemMessageW(page, 1030, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendDlgItemMessageW(page, 1030, CB_GETCOUNT, 0, 0), 6);
}

TEST_F(TunedeckSearchPages, FaultyRepliesEndTheSearch)
{
    struct Case {
        const char* what;
        uint32_t command;
        int listed;  // entries the device holds
        std::function<void(CInlineDevice::SearchReply&)> fault;
        size_t requests;
        int rows;
    } cases[] =
        {
            {"a count beyond the entries sent", 0x2D00, 20, [](CInlineDevice::SearchReply& r) { r.count += 5; }, 4, 20},
            {"no entry before the total", 0x2D00, 8, [](CInlineDevice::SearchReply& r) { r.total = 12; }, 3, 8},
            {"a total of 4,000,000,000", 0x2E00, 9,
             [](CInlineDevice::SearchReply& r) {
        r.total = 4000000000u;
        r.count += 5;
             },
             3, 9},
            {"a count and no entries", 0x2D00, 8,
             [](CInlineDevice::SearchReply& r) {
        r.entries.clear();
        r.count = 5;
             },
             1, 0},
      {"a path filling its field", 0x2D00, 2,
       [](CInlineDevice::SearchReply& r) {
        for (Bytes& e : r.entries)
            memset(&e[0], 'p', 128);
       },
       1, 2},
        };
    for (const Case& c : cases) {
        m_device.Reset();
        m_device.SearchList(0x2D00).clear();
        m_device.SearchList(0x2E00).clear();
        FillLists(c.command == 0x2D00 ? c.listed : 0, c.command == 0x2E00 ? c.listed : 0);
        m_device.m_searchFault = c.fault;
        ASSERT_NE(Open(), nullptr) << c.what;
        HWND page = SelectPageNamed(c.command == 0x2D00 ? L"Record Search" : L"Snapshot Search");
        ASSERT_NE(page, nullptr) << c.what;
        m_device.ClearTranscript();
        PressRefresh();
        EXPECT_EQ(SearchesSent(c.command).size(), c.requests) << c.what;
        EXPECT_EQ(Rows(page), c.rows) << c.what;
        if (std::string(c.what) == "a path filling its field") {
            EXPECT_EQ(Cell(page, 0, 0), std::wstring(128, L'p'));
        }
        DestroyWindow(m_panel);
        m_panel = nullptr;
    }
}

}  // namespace
