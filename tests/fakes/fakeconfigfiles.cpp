/*
 * Serves stored device configurations for download and takes uploaded files, each over its own
 * listener. The first number of an upload connection's block chooses between keeping a file,
 * applying a kept file to a device and upgrading a device from one. An upload ends with a name
 * made up here, and later apply and upgrade requests must quote that name. What happens to the
 * device itself lies behind the hooks. The store, the partial uploads and the holds are shared by
 * the connections under m_mutex, which is released before a wait, a send or a hook call.
 */
#include "fakeconfigfiles.h"
#include <algorithm>
#include "fakewire.h"

using FakeWire::DataSubPacket;
using FakeWire::GetU32;
using FakeWire::PutText;
using FakeWire::PutU32;
using FakeWire::ServerRecord;
using FakeWire::SubPacket;

namespace {
const int kEndPacket = 14;
const uint32_t kConfigData = 16;
const int kResultPacket = 18;
const int kDeviceResultPacket = 19;
const int kDeviceProgressPacket = 20;

// Text of a fixed-width field, cut at its first zero byte; a field without one is taken at full
// width. A block too short to reach the field gives an empty string.
std::string Field(const std::string& bytes, size_t offset, size_t width)
{
    if (bytes.size() <= offset)
        return std::string();
    const std::string field = bytes.substr(offset, width);
    return field.substr(0, field.find('\0'));
}

std::string U32s(uint32_t a, uint32_t b)
{
    std::string s;
    PutU32(s, a);
    PutU32(s, b);
    return s;
}

// The file so far with a connection's pieces laid over it at their offsets: gaps zero-filled, or with
// `contiguous` only the pieces that follow on without a gap.
std::string Joined(std::string file, const std::map<uint32_t, std::string>& pieces, bool contiguous)
{
    // The map runs in ascending offset order, so the first piece that starts beyond the current
    // end proves a gap.
    for (const auto& piece : pieces) {
        if (piece.first > file.size()) {
            if (contiguous)
                break;
            file.resize(piece.first, '\0');
        }
        // The replaced length is capped at what the file has left, so an overhanging piece extends
        // it: 50 bytes at offset 80 of a 100-byte file overwrite 20 and leave 130. A piece exactly
        // at the end replaces nothing and is appended.
        file.replace(piece.first, std::min(piece.second.size(), file.size() - piece.first), piece.second);
    }
    return file;
}
}  // namespace

bool CFakeConfigFiles::Start(Hooks hooks)
{
    // Set before the listeners start, because their handlers call the hooks. The read, apply and
    // log hooks are called without a check and must be set; upgrade may be left empty.
    m_hooks = std::move(hooks);
    return m_download.Start({[this](CFakeDataConn& c) { Download(c); }}) && m_upload.Start({[this](CFakeUploadConn& c) {
        if (GetU32(c.block, 0) == 4)
            Apply(c);
        else if (GetU32(c.block, 0) == 2)
            Upgrade(c);
        else
            Receive(c);
    }});
}

void CFakeConfigFiles::Stop()
{
    m_download.Stop();
    m_upload.Stop();
}

// Returns false and leaves the result and body untouched for requests that are not about
// configuration files. Kind 2 also needs block kind 4, while kind 3 leads to the upload port
// whatever the block kind.
bool CFakeConfigFiles::AnswerAddress(uint32_t requestKind, uint32_t blockKind, uint8_t& result, std::string& body) const
{
    if (requestKind == 2 && blockKind == 4) {
        result = 0;
        body = ServerRecord("127.0.0.1", "", "", m_download.Port());
        return true;
    }
    if (requestKind == 3) {
        result = 0;
        body = ServerRecord("127.0.0.1", "", "", m_upload.Port());
        return true;
    }
    return false;
}

// Makes connections pause at a stage until the event is signalled; a null handle lifts the hold.
// Only the handle is kept, so the event must outlive the connections waiting on it.
void CFakeConfigFiles::Hold(Stage stage, HANDLE release)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_holds[static_cast<int>(stage)] = release;
}

void CFakeConfigFiles::WaitAt(Stage stage, HANDLE stop)
{
    HANDLE release;
    {
        // The handle is copied out so that the wait below runs without the lock and other
        // connections can go on.
        std::lock_guard<std::mutex> g(m_mutex);
        release = m_holds[static_cast<int>(stage)];
    }
    if (!release)
        return;
    HANDLE events[2] = {release, stop};
    // The outcome is not looked at: release, stop or a minute's timeout all let the caller
    // continue.
    WaitForMultipleObjects(2, events, FALSE, 60000);
}

std::string CFakeConfigFiles::Stored(const std::string& name)
{
    std::lock_guard<std::mutex> g(m_mutex);
    auto it = m_store.find(name);
    return it == m_store.end() ? std::string() : it->second;
}

size_t CFakeConfigFiles::StoredCount()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_store.size();
}

// Block: 4, device id [32].
void CFakeConfigFiles::Download(CFakeDataConn& conn)
{
    const std::string idno = Field(conn.block, 4, 32);
    std::string conf;
    const uint8_t result = m_hooks.read(idno, conf);
    if (result != 0) {
        m_hooks.log("configuration download of " + idno + ": refused (" + std::to_string(result) + ")");
        conn.Answer(result);
        return;
    }
    m_hooks.log("configuration download of " + idno + ": " + std::to_string(conf.size()) + " bytes");
    if (!conn.Answer(0))
        return;
    WaitAt(Stage::Download, conn.StopEvent());
    int breaks = m_nDownloadBreaks;
    // Takes one break from the counter without going below zero, even with several downloads at
    // once. A failed exchange reloads breaks; a successful one leaves the old value in it, so with
    // 2 pending the counter becomes 1 and breaks stays 2, which marks this download as broken.
    while (breaks > 0 && !m_nDownloadBreaks.compare_exchange_weak(breaks, breaks - 1)) {
    }
    // A broken download carries the first half of the bytes, and the connection goes without its end.
    const size_t size = breaks > 0 ? conf.size() / 2 : conf.size();
    std::string out;
    for (size_t at = 0; at < size; at += kPieceBytes)
        out += DataSubPacket(static_cast<uint32_t>(at), kConfigData, conf.substr(at, std::min(kPieceBytes, size - at)));
    if (breaks > 0) {
        conn.Send(out);
        m_hooks.log("configuration download of " + idno + ": broken at " + std::to_string(size));
        return;
    }
    conn.Send(out + SubPacket(kEndPacket));
    conn.WaitClientClose(10000);
}

// Block: kind (1 upgrade file, 3 parameter file), device id [32], value, then the size or the upgrade
// file's information. The whole file is kept under a name of the server's own.
void CFakeConfigFiles::Receive(CFakeUploadConn& conn)
{
    const uint32_t kind = GetU32(conn.block, 0);
    const uint8_t refusal = m_nUploadRefusal;
    if (refusal) {
        m_hooks.log("upload of kind " + std::to_string(kind) + ": refused (" + std::to_string(refusal) + ")");
        conn.Answer(refusal, 0);
        return;
    }
    // A send broken earlier goes on where its bytes end.
    const std::string key = conn.head.session + '\0' + conn.block;
    std::string file;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        auto it = m_partial.find(key);
        if (it != m_partial.end())
            file = it->second;
        // Every accepted upload adds its starting offset, 0 for a fresh one.
        m_uploadOffsets.push_back(static_cast<uint32_t>(file.size()));
    }
    const uint32_t resume = static_cast<uint32_t>(file.size());
    if (resume)
        m_hooks.log("upload of kind " + std::to_string(kind) + ": resumed at " + std::to_string(resume));
    if (!conn.Answer(0, resume))
        return;
    // The limit counts from the start of the file, not of the connection: with a limit of 1000 and
    // a resume at 600, the break is due once more than 400 new bytes are in.
    auto breakDue = [&] {
        const uint32_t at = m_nBreakAt;
        return at != 0 && resume + conn.DataBytes() > at;
    };
    if (!conn.ReadUntil([&] { return conn.bEnd || breakDue(); }))
        return;
    uint32_t at = m_nBreakAt;
    // The exchange to 0 makes the break happen once: of two uploads over the limit, one is dropped
    // and the other reads on to its end below. An upload whose end has already arrived is not
    // broken.
    if (!conn.bEnd && at != 0 && m_nBreakAt.compare_exchange_strong(at, 0)) {
        // Only whole pieces that follow on count; the connection is dropped without a word.
        file = Joined(std::move(file), conn.data, true);
        m_hooks.log("upload of kind " + std::to_string(kind) + ": broken at " + std::to_string(file.size()));
        std::lock_guard<std::mutex> g(m_mutex);
        m_partial[key] = file;
        return;
    }
    if (!conn.bEnd && !conn.ReadUntilEnd())
        return;
    WaitAt(Stage::Receive, conn.StopEvent());
    file = Joined(std::move(file), conn.data, false);
    std::string name;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        // The finished file no longer counts as partial, so the same request starts again at 0.
        m_partial.erase(key);
        name = std::string(kind == 1 ? "/store/upgrade_" : "/store/param_") + std::to_string(m_nNextName++) +
               (kind == 1 ? ".bin" : ".conf");
        m_store[name] = file;
    }
    m_hooks.log("upload of kind " + std::to_string(kind) + ": " + std::to_string(file.size()) + " bytes as " + name);
    std::string block;
    PutU32(block, 0);
    PutU32(block, 0);
    PutText(block, name, 260);
    conn.Send(SubPacket(kResultPacket, block));
    // The condition is never true, so this only keeps the connection open for a while for the
    // client to read the result.
    conn.ReadUntil([] { return false; }, 2000);
}

// Block: 4, device id [32], the server's value, the stored file's name [260].
void CFakeConfigFiles::Apply(CFakeUploadConn& conn)
{
    const std::string idno = Field(conn.block, 4, 32);
    // The name follows the kind (4 bytes), the device id (32) and the server's value (4), hence
    // offset 40.
    const std::string name = Field(conn.block, 40, 260);
    if (!conn.Answer(0, 0) || !conn.ReadUntilEnd())
        return;
    bool known;
    std::string conf;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        auto it = m_store.find(name);
        known = it != m_store.end();
        if (known)
            conf = it->second;
    }
    uint32_t result = kNoSuchFile;
    if (known) {
        conn.Send(SubPacket(kDeviceProgressPacket, U32s(100, 37)));
        WaitAt(Stage::Apply, conn.StopEvent());
        result = m_hooks.apply(idno, conf);
        // A silent device gets no result packet; the connection is just held open, for up to ten
        // minutes.
        if (result == kNoAnswer) {
            m_hooks.log("configuration set of " + idno + " from " + name + ": silent");
            conn.ReadUntil([] { return false; }, 600000);
            return;
        }
        conn.Send(SubPacket(kDeviceProgressPacket, U32s(100, 100)));
    }
    m_hooks.log("configuration set of " + idno + " from " + name + ": " +
                (result == 0 ? std::string("applied") : "refused (" + std::to_string(result) + ")"));
    // Only the first of the two numbers is sent, as the result is a single 4-byte value.
    conn.Send(SubPacket(kDeviceResultPacket, U32s(result, 0).substr(0, 4)));
    conn.ReadUntil([] { return false; }, 2000);
}

std::vector<uint32_t> CFakeConfigFiles::UploadOffsets()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_uploadOffsets;
}

int CFakeConfigFiles::UpgradeRequests()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_nUpgrades;
}

// Block: 2, device id [32], the server's value, the stored file's name [260], then at 300 the file's
// 40-byte information: name [32], kind, size. Progress comes over a couple of seconds, then the result.
void CFakeConfigFiles::Upgrade(CFakeUploadConn& conn)
{
    const std::string idno = Field(conn.block, 4, 32);
    const std::string name = Field(conn.block, 40, 260);
    const std::string fileName = Field(conn.block, 300, 32);
    // The kind follows the 32-byte file name at 300, so it needs a block of at least 336 bytes; a
    // shorter one counts as kind 0.
    const uint32_t fileKind = conn.block.size() >= 336 ? GetU32(conn.block, 332) : 0;
    if (!conn.Answer(0, 0) || !conn.ReadUntilEnd())
        return;
    bool known;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        // Requests naming an unknown file are counted too.
        ++m_nUpgrades;
        known = m_store.count(name) != 0;
    }
    uint32_t result = kNoSuchFile;
    if (known) {
        for (int step = 1; step <= kUpgradeSteps; ++step) {
            // Reports the steps already done, starting at 0; the full count is sent only after the
            // hook has succeeded.
            conn.Send(SubPacket(kDeviceProgressPacket, U32s(kUpgradeSteps, static_cast<uint32_t>(step - 1))));
            if (step == 2)
                WaitAt(Stage::Upgrade, conn.StopEvent());
            // A client that stopped the upgrade has closed the connection: the device is left as it was.
            if (conn.WaitClientClose(kUpgradeStepMs)) {
                m_hooks.log("device upgrade of " + idno + ": stopped by the client");
                return;
            }
            // A zero timeout only polls the event, so a stopping server leaves before the upgrade
            // hook changes the device.
            if (WaitForSingleObject(conn.StopEvent(), 0) == WAIT_OBJECT_0)
                return;
        }
        result = m_hooks.upgrade ? m_hooks.upgrade(idno, fileKind, fileName) : kNoSuchFile;
        if (result == 0)
            conn.Send(SubPacket(kDeviceProgressPacket, U32s(kUpgradeSteps, kUpgradeSteps)));
    }
    m_hooks.log("device upgrade of " + idno + " from " + name + " (" + fileName + "): " +
                (result == 0 ? std::string("upgraded") : "refused (" + std::to_string(result) + ")"));
    conn.Send(SubPacket(kDeviceResultPacket, U32s(result, 0).substr(0, 4)));
    conn.ReadUntil([] { return false; }, 2000);
}
