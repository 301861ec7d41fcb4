/*
 * Keeps logins in a map by device id and mirrors them to one file. Load remembers the path and
 * picks a reader by the file's first bytes; both readers add through Insert. Set changes the map
 * and has Save rewrite the whole file, while Get answers from memory alone. Load must come before
 * Set for a change to reach the disk, since Save gives up without a path. Loading adds to what the
 * map already holds, so Clear comes first when the logins are to be replaced.
 */
#include "admin/devuserinfostore.h"
#include <wincrypt.h>
#include <cstring>
#include <vector>
#include "paths.h"
#include "textconv.h"

namespace {
// A password field with its clear bytes wiped when it goes.
struct CWipedBytes {
    std::vector<BYTE> bytes;
    ~CWipedBytes()
    {
        if (!bytes.empty())
            SecureZeroMemory(bytes.data(), bytes.size());
    }
};

bool ReadWholeFile(const CString& path, std::string& bytes)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    // A login file is a few kilobytes; anything far larger is not ours to read whole.
    if (!GetFileSizeEx(file, &size) || size.QuadPart > 16 * 1024 * 1024) {
        CloseHandle(file);
        return false;
    }
    bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    // An empty file counts as read, with no bytes, and needs no ReadFile call.
    BOOL ok = bytes.empty() || ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(file);
    // Cut to what was really read, so a file that shrank after its size was taken leaves no tail
    // of zeros.
    bytes.resize(ok ? got : 0);
    return ok != FALSE;
}

void PutU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The caller must have checked that four bytes stand at `at`. The cast to unsigned char keeps a
// byte of 0x80 or more from being sign-extended over the others.
uint32_t GetU32(const std::string& in, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[at + i]);
    return value;
}

// The whole field is protected, zero fill included, because Unprotect accepts exactly 8 bytes
// back. Forbidding UI makes the call fail instead of prompting.
bool Protect(const char (&field)[8], std::string& blob)
{
    DATA_BLOB in{sizeof(field), reinterpret_cast<BYTE*>(const_cast<char*>(field))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    blob.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
    LocalFree(out.pbData);
    return true;
}

bool Unprotect(const char* blob, uint32_t length, char (&field)[8])
{
    DATA_BLOB in{length, reinterpret_cast<BYTE*>(const_cast<char*>(blob))};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    bool fits = out.cbData == sizeof(field);
    if (fits)
        memcpy(field, out.pbData, sizeof(field));
    // The system's buffer holds the clear password, so it is wiped before being freed, even when
    // its size did not fit.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return fits;
}

// wcsncpy adds no terminator once it has copied six characters, so the caller's buffer must be
// zeroed beforehand. The source length is bounded because a field read from a file may fill all 8
// bytes.
void FieldToWide(const char* field, wchar_t* out)
{
    wchar_t wide[16] = {};
    int length = static_cast<int>(BoundedLengthA(field, 8));
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, field, length, wide, 15);
    // Buffers of 8 characters; a 7-byte text written elsewhere comes back as its first 6.
    wcsncpy(out, wide, 6);
    SecureZeroMemory(wide, sizeof(wide));
}
}  // namespace

// Before C++17 a static constexpr array whose address is used, as memcmp does here, needs this
// definition outside the class.
constexpr char CDevUserInfoStore::kMagic[8];

CDevUserInfoStore& CDevUserInfoStore::GetInstance()
{
    static CDevUserInfoStore store;
    return store;
}

void CDevUserInfoStore::Clear()
{
    // Erasing alone would leave the passwords in freed memory.
    for (auto& entry : m_records)
        SecureZeroMemory(&entry.second, sizeof(entry.second));
    m_records.clear();
}

void CDevUserInfoStore::Insert(const DevUserInfoRecord& record)
{
    // Of several records with one id the first one read wins.
    m_records.emplace(record.nDeviceId, record);
}

void CDevUserInfoStore::Load(const CString& folder)
{
    // Set before reading, so Save has its target even when there was no file to load.
    m_strPath = folder + L"DevUserInfo";
    std::string bytes;
    if (!ReadWholeFile(m_strPath, bytes))
        return;
    if (bytes.size() >= sizeof(kMagic) + 4 && memcmp(bytes.data(), kMagic, sizeof(kMagic)) == 0 &&
        GetU32(bytes, sizeof(kMagic)) == kVersion)
        ReadProtected(bytes);
    else
        ReadPlain(bytes);
    // A plain file's bytes include clear passwords; they are wiped before the string frees them.
    SecureZeroMemory(&bytes[0], bytes.size());
}

void CDevUserInfoStore::ReadPlain(const std::string& bytes)
{
    // A trailing partial record is ignored.
    for (size_t at = 0; at + sizeof(DevUserInfoRecord) <= bytes.size(); at += sizeof(DevUserInfoRecord)) {
        // A file of 45 bytes gives two records, at 0 and 20, and its last 5 bytes are left.
        DevUserInfoRecord record;
        memcpy(&record, bytes.data() + at, sizeof(record));
        Insert(record);
        SecureZeroMemory(&record, sizeof(record));
    }
}

void CDevUserInfoStore::ReadProtected(const std::string& bytes)
{
    // Each entry: id (4), user name (8), blob length (4), the protected password field.
    const size_t fixed = 4 + 8 + 4;
    size_t at = sizeof(kMagic) + 4;
    while (at + fixed <= bytes.size()) {
        DevUserInfoRecord record = {};
        record.nDeviceId = static_cast<int32_t>(GetU32(bytes, at));
        memcpy(record.szUser, bytes.data() + at + 4, sizeof(record.szUser));
        const uint32_t length = GetU32(bytes, at + 12);
        at += fixed;
        // After a bad length the start of the next entry is unknown, so reading stops and keeps
        // the records found so far. The loop's test leaves `at` no larger than the size, so the
        // subtraction cannot wrap.
        if (length > kMaxBlob || length > bytes.size() - at)
            break;
        // A password protected for another Windows user cannot be read here: that device has no login.
        if (Unprotect(bytes.data() + at, length, record.szPassword))
            Insert(record);
        SecureZeroMemory(&record, sizeof(record));
        // The blob is passed over even when it could not be unprotected, so the entries after it
        // are still read.
        at += length;
    }
}

void CDevUserInfoStore::Set(int deviceId, const CString& user, const CString& password)
{
    DevUserInfoRecord record = {};
    record.nDeviceId = deviceId;
    WideToAnsi(user, record.szUser, sizeof(record.szUser));
    WideToAnsi(password, record.szPassword, sizeof(record.szPassword));
    // Assignment replaces an existing login, unlike Insert, which keeps the first.
    m_records[deviceId] = record;
    SecureZeroMemory(&record, sizeof(record));
    Save();
}

bool CDevUserInfoStore::Save()
{
    if (m_strPath.IsEmpty())
        return false;
    std::string out(kMagic, sizeof(kMagic));
    PutU32(out, kVersion);
    for (const auto& entry : m_records) {
        const DevUserInfoRecord& record = entry.second;
        std::string blob;
        // Without protection nothing is written at all: never a clear password on disk.
        if (!Protect(record.szPassword, blob))
            return false;
        PutU32(out, static_cast<uint32_t>(record.nDeviceId));
        // All 8 bytes are written, zeros included, because the reader expects the blob length 12
        // bytes into the entry. An entry takes 16 bytes plus its blob.
        out.append(record.szUser, sizeof(record.szUser));
        PutU32(out, static_cast<uint32_t>(blob.size()));
        out += blob;
    }
    return WriteFileReplacing(m_strPath, out.data(), out.size());
}

int CDevUserInfoStore::Get(int deviceId, wchar_t* user, wchar_t* password) const
{
    auto found = m_records.find(deviceId);
    if (found == m_records.end())
        return 0;
    if (user)
        FieldToWide(found->second.szUser, user);
    if (password)
        FieldToWide(found->second.szPassword, password);
    return 1;
}
