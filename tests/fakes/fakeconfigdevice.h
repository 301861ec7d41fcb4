#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include <memory>
#include "fakefleet.h"
#include "fakerecordings.h"

// One vehicle's configurable device behind the message centre's transparent channel (2/46): it keeps
// one parameter block per read command, answers reads with a reply frame, merges writes into its
// blocks, and logs every request it finds broken. The bytes are written by hand from the frame and
// block tables (never with the panel's own code), so a misreading cannot pass on both sides.
// Not thread-safe: the owner serialises the calls.
class CFakeConfigDevice {
public:
    enum class Fault { Normal, Slow, Silent, Refuse, BadSum, Short, Overcount, LongLen, ManyDisks, UpgradeFail };
    struct FaultSwitch {
        Fault kind = Fault::Normal;
        uint32_t value = 0;  // slow: milliseconds; refuse: the message centre's result; upgradefail: the code
    };
    // "normal", "silent", "badsum", "short", "overcount", "longlen", "slow MS", "refuse CODE", and
    // "disks127" (a status that counts 127 disks; the frames stay normal), "upgradefail CODE" (a firmware
    // upgrade ends with that code; the frames stay normal).
    static bool ParseFault(const std::string& text, FaultSwitch& fault);
    static std::string FaultName(const FaultSwitch& fault);

    // A request as the device took it, for tests.
    struct Request {
        int32_t nMode;
        uint32_t dwCommand;
        std::string payload;
    };
    struct Answer {
        bool bSilent = false;
        uint32_t dwDelayMs = 0;
        uint8_t cResult = 0;  // the message centre's result; the body is sent only with 0
        std::string body;     // 1028 bytes: u32 length, then the reply frame and zeros
        bool bReboot = false;
        bool bChanged = false;         // a block or the clock changed (worth saving)
        std::vector<std::string> log;  // lines for the platform's log
    };

    // Results of the message centre's answer header the device gives.
    static constexpr uint8_t kBadRequest = 3;      // a request that breaks the frame rules
    static constexpr uint8_t kUnknownCommand = 4;  // a well-formed request of a command it lacks

    // The record and picture searches list `recordings` as the device holds them (the platform's own,
    // so both searches agree); without them the device keeps a set of its own dated by the local clock.
    CFakeConfigDevice(const CFakeFleet::Vehicle& vehicle, size_t index, const CFakeRecordings* recordings = nullptr);

    // The transparent request: the value the client passed (the mode) and its 1028-byte block.
    Answer Exchange(uint32_t value, const std::string& block);
    // The names of the broken fields of a request (empty when it is sound).
    std::vector<std::string> Check(uint32_t value, const std::string& block) const;

    void SetFault(const FaultSwitch& fault) { m_fault = fault; }
    const FaultSwitch& GetFault() const { return m_fault; }
    const std::vector<Request>& Transcript() const { return m_transcript; }
    // The block a read command answers (empty for commands without one); the device clock as 7 bytes.
    std::string Block(uint16_t getCommand) const;
    void Reset();
    // Seconds the device clock runs ahead of the computer's.
    int64_t ClockOffset() const { return m_nClockOffset; }

    // One line per block, "block CODE HEX", and "clock SECONDS"; Load takes such lines back.
    std::vector<std::string> SaveState() const;
    bool LoadLine(const std::string& line);
    // The whole state as a configuration file of our own: named fields "device=NUMBER" and
    // "clock=SECONDS", then the block lines above. Apply takes such a file, or any part of it that names
    // the device, whole or not at all: a line it cannot read, or another device's number, and nothing
    // changes. A file for several devices ("device=*") applies too, except the information block (the
    // device's name, serial, hardware and version stay its own).
    std::string ConfFile() const;
    // The 380-byte running status (MC 2/11) made from the device's state: the software version of its
    // information block, machine type 1, an SD card and a hard disk (capacity and free room in
    // hundredths of a gigabyte), its channels, a mobile and (every other device) a Wi-Fi module with
    // their addresses, a transfer count and the channels' two flags; 127 disks when so switched.
    std::string StatusRecord() const;
    bool ApplyConf(const std::string& text);
    // After a firmware upgrade: the information block's software version (at most 40 characters).
    void SetSoftwareVersion(const std::string& version);
    std::string SoftwareVersion() const;

    // The 16 + n byte frame of a command with a payload, big-endian header and checksum.
    static std::string Frame(uint32_t command, const std::string& payload);
    static uint16_t Checksum(const std::string& bytes);
    // A transparent block around a frame: u32 length (little-endian), the frame, zeros up to 1028.
    static std::string TransparentBlock(const std::string& frame, uint32_t lengthField);

    // An access point in the vehicle's range, as the scan lists it; the first is the one the device's
    // link block names.
    struct AccessPoint {
        std::string name;
        uint8_t security;  // 0 none, 1 WEP, 2 WPA with 802.1x, 3 WPA-PSK
        uint8_t level;     // 1 to 5
    };
    // Three to eight of them, the same for the same vehicle every time.
    static std::vector<AccessPoint> AccessPoints(const CFakeFleet::Vehicle& vehicle, size_t index);
    // The few bytes a device's MAC addresses take from its vehicle id.
    static uint32_t VehicleNumber(const std::string& idno);

    // A read command, the write that changes its block (0: none), the block's size, the write's size,
    // and for writes of one record the number of records the block holds (0: the whole block).
    struct Command {
        uint16_t get;
        uint16_t set;
        uint16_t size;
        uint16_t setSize;
        uint8_t records;
    };

private:
    static const Command* Find(uint16_t code, bool& isSet);
    void Defaults();
    std::string ReplyPayload(uint16_t code, const std::string& payload, std::vector<std::string>& log);
    std::string Search(bool pictures, const std::string& criteria) const;
    std::string Scan() const;
    std::string Now() const;
    void ApplyFaultToPayload(uint16_t code, const std::string& request, std::string& payload) const;

    CFakeFleet::Vehicle m_vehicle;
    size_t m_index;
    std::unique_ptr<CFakeRecordings> m_pOwnRecordings;
    const CFakeRecordings* m_pRecordings;
    std::map<uint16_t, std::string> m_blocks;  // by read command
    int64_t m_nClockOffset;
    FaultSwitch m_fault;
    std::vector<Request> m_transcript;
};
