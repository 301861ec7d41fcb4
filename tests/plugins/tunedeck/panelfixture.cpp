#include "panelfixture.h"

void CInlineDevice::Reset()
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
                  {1, "Custom-9", 6, 2, 2, 2, 17},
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

void CInlineDevice::ResetWifiAndPorts()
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

int CInlineDevice::Answer(int mode, TransparentData* in, TransparentData* out)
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
        if (Searches(command) > m_searchLimit || length != 20)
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

Bytes CInlineDevice::SearchPage(uint32_t command, const uint8_t* criteria)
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

void ExpectRect(const RECT& r, int x, int y, int w, int h, const char* what)
{
    EXPECT_EQ(r.left, x) << what;
    EXPECT_EQ(r.top, y) << what;
    EXPECT_EQ(r.right - r.left, w) << what;
    EXPECT_EQ(r.bottom - r.top, h) << what;
}

DWORD Address(HWND control)
{
    DWORD address = 0;
    SendMessageW(control, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
    return address;
}

std::wstring ComboText(HWND page, int id)
{
    wchar_t text[64] = {};
    int selected = int(SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0));
    if (selected >= 0)
        SendDlgItemMessageW(page, id, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(text));
    return text;
}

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

bool IsFileDialog(HWND window)
{
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgItem(child, 1002) && GetDlgItem(child, 1001))
            return true;
    }
    return false;
}
std::function<void(HWND)> ChooseFile(const std::wstring& name)
{
    return [name](HWND dialog) {
        const int nameId = GetDlgItem(dialog, 1148) ? 1148 : 1152;
        SendMessageW(dialog, CDM_SETCONTROLTEXT, nameId, reinterpret_cast<LPARAM>(name.c_str()));
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    };
}
std::function<void(HWND)> Answer(int button, std::wstring* message)
{
    return [button, message](HWND box) {
        if (message)
            *message = MessageOf(box);
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
    };
}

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

void ClickCheck(HWND page, int id)
{
    CheckDlgButton(page, id, IsDlgButtonChecked(page, id) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

LRESULT Selection(HWND page, int id) { return SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0); }

std::wstring ItemTextOf(HWND page, int id) { return TextOf(GetDlgItem(page, id)); }

Bytes Slice(const Bytes& block, size_t at, size_t count)
{
    return Bytes(block.begin() + at, block.begin() + at + count);
}

void PickChannel(HWND page, int index)
{
    SendDlgItemMessageW(page, 1030, CB_SETCURSEL, index, 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(1030, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, 1030)));
}
