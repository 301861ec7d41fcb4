#pragma once
#include <windows.h>
#include <cstdint>
#include <map>
#include <string>
#include "cstring.h"

#pragma pack(push, 1)
// One device's login as the store keeps it: ANSI texts of at most 7 bytes, zero-filled.
struct DevUserInfoRecord {
    int32_t nDeviceId;
    char szUser[8];
    char szPassword[8];
};
#pragma pack(pop)
static_assert(sizeof(DevUserInfoRecord) == 20, "DevUserInfoRecord is 20 bytes");

// The per-device logins (user name and password on the device itself), kept in the file
// "DevUserInfo" of the session's folder. Passwords reach the disk only protected for the current
// Windows user: the file starts with a header and holds each password as a length-prefixed
// protected blob. A file of bare 20-byte records with clear passwords (an older client's) is still
// read, and the next save writes it protected. A save is written beside the file and then replaces
// it, so a failed save leaves the old file as it was. No password is ever logged.
// Main thread only; no lock.
class CDevUserInfoStore {
public:
    CDevUserInfoStore() = default;
    static CDevUserInfoStore& GetInstance();

    // The folder ends in a backslash. A file that cannot be read leaves the store as it is.
    void Load(const CString& folder);
    // Texts cut to 7 ANSI bytes; replaces or inserts, then saves.
    void Set(int deviceId, const CString& user, const CString& password);
    // Every record in ascending id; false (and the old file kept) when it could not be written.
    bool Save();
    // 0 without a record (buffers untouched); else 1 and at most 6 characters of each text copied
    // into buffers of 8 zero-filled characters.
    int Get(int deviceId, wchar_t* user, wchar_t* password) const;

    const CString& GetPath() const { return m_strPath; }
    size_t GetCount() const { return m_records.size(); }
    void Clear();

    // The file's header: the magic, then a little-endian 32-bit version.
    static constexpr char kMagic[8] = {'V', 'X', 'D', 'E', 'V', 'U', 'S', 'R'};
    static constexpr uint32_t kVersion = 1;
    // A blob longer than this is not a protected password of ours.
    static constexpr uint32_t kMaxBlob = 4096;

private:
    void ReadPlain(const std::string& bytes);
    void ReadProtected(const std::string& bytes);
    void Insert(const DevUserInfoRecord& record);

    std::map<int32_t, DevUserInfoRecord> m_records;
    CString m_strPath;
};
