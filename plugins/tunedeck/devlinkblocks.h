#pragma once
// The device's serial ports and its data-centre servers (payloads, byte for byte).
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)

// One serial port: the RS485 bus of a video channel (with the PTZ camera on it) or the RS232 port.
struct SerialPortEntry {
    uint8_t byChannel;  // counted from 0
    char szProtocol[32];
    uint32_t dwBaudIndex;  // into 110 ... 115200
    uint8_t byDataBits;    // 0 = 5 bits ... 3 = 8 bits
    uint8_t byStopBits;    // 1 or 2
    uint8_t byParity;      // none, odd, even
    uint8_t byAddress;
    uint8_t reserved;
};

const int kSerialRs485Count = 4;
const int kSerialRs232Entry = 4;

// GET 0x0B00, SET 0x0C00: the RS485 entries of channels 1 to 4, then the RS232 port.
struct DevSerialBlock {
    SerialPortEntry entries[5];
};

// One data-centre server.
struct DataCenterEntry {
    uint8_t byNumber;  // counted from 0
    uint8_t byEnable;
    uint8_t byTransport;  // 0 TCP, 1 UDP
    uint16_t wPort;
    char szAddress[20];  // dotted text
    char szPassword[76];
    uint16_t wUser;
    uint8_t byUpload;
};

const int kDataCenterCount = 7;

// GET 0x3300 (all servers); SET 0x3200 carries one entry.
struct DevCenterBlock {
    DataCenterEntry entries[kDataCenterCount];
};

#pragma pack(pop)

static_assert(sizeof(SerialPortEntry) == 42, "serial port entry");
static_assert(offsetof(SerialPortEntry, dwBaudIndex) == 33, "baud rate");
static_assert(offsetof(SerialPortEntry, byAddress) == 40, "PTZ address");
static_assert(sizeof(DevSerialBlock) == 210, "serial block");
static_assert(sizeof(DataCenterEntry) == 104, "data-centre entry");
static_assert(offsetof(DataCenterEntry, szPassword) == 25, "password");
static_assert(offsetof(DataCenterEntry, wUser) == 101, "user number");
static_assert(sizeof(DevCenterBlock) == 728, "data-centre block");
