/*
 * Holds the process-wide answers to what the client may show and do, each kind in its own
 * singleton. CFeatureBits is filled from the installation's file, the others from server records.
 * CClientOptions combines them: its display flags count together with rights and edition bits.
 * CFeatureBits::Load must therefore run before CClientOptions::SetFromServer, which reads the
 * edition at that moment to adjust the flags.
 */
#include "core/useroptions.h"
#include <cstring>
#include <string>
#include "messageboxdlg.h"

CFeatureBits& CFeatureBits::GetInstance()
{
    static CFeatureBits bits;
    return bits;
}

void CFeatureBits::Load(LPCWSTR programFolder)
{
    // The file name is appended directly, so programFolder must end with a backslash. A missing
    // file or key gives mask 0, with every feature off; a value of 9 turns on bits 0 and 3.
    m_strPath = CString(programFolder) + L"Versions.ini";
    m_dwMask = GetPrivateProfileIntW(L"VERSIONS", L"Client", 0, m_strPath);
}

CServerSwitches& CServerSwitches::GetInstance()
{
    static CServerSwitches switches;
    return switches;
}

void CServerSwitches::SetFromServer(const void* record, size_t length)
{
    // Until a record arrives the mask is all ones, so every switch reads as on.
    if (record && length >= sizeof(uint32_t))
        memcpy(&m_dwMask, record, sizeof(uint32_t));
}

CRightList& CRightList::GetInstance()
{
    static CRightList rights;
    return rights;
}

void CRightList::SetFromServer(const void* record, size_t length)
{
    CAutoLock guard(&m_lock);
    m_rights.clear();
    if (!record || length < sizeof(int32_t))
        return;
    memcpy(&m_nAllRights, record, sizeof(int32_t));
    // Zero stands for all rights, so the text after it is not read.
    if (m_nAllRights == 0)
        return;
    const char* text = static_cast<const char*>(record) + sizeof(int32_t);
    // The text may lack a terminator, hence the search for its end stops at the record's end.
    std::string ansi(text, strnlen(text, length - sizeof(int32_t)));
    int chars = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
    std::wstring wide(chars > 0 ? chars : 1, L'\0');
    if (chars > 0)
        MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, &wide[0], chars);
    // The converted length includes the terminator; cutting it off keeps the split below to real
    // characters. A failed conversion ends as an empty text.
    wide.resize(wcslen(wide.c_str()));
    size_t start = 0;
    while (start <= wide.size()) {
        size_t comma = wide.find(L',', start);
        std::wstring piece = wide.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
        int value = _wtoi(piece.c_str());
        // Empty or non-numeric pieces convert to 0 and are dropped: "623,,626" yields 623 and 626.
        if (value > 0)
            m_rights.push_back(value);
        if (comma == std::wstring::npos)
            break;
        start = comma + 1;
    }
}

// Before the first download the all-rights value is -1 and the list is empty, so every right is
// refused.
bool CRightList::HasRight(int id)
{
    CAutoLock guard(&m_lock);
    if (m_nAllRights == 0)
        return true;
    for (int32_t right : m_rights)
        if (right == id)
            return true;
    return false;
}

bool CRightList::CheckRight(int id)
{
    // HasRight has released the lock when it returns, so the message box does not hold it while
    // the operator reads.
    bool has = HasRight(id);
    if (!has)
        ShowMessageById(35104, MB_OK);
    return has;
}

int CRightList::GetAllRights()
{
    CAutoLock guard(&m_lock);
    return m_nAllRights;
}

CUserInfoExtra& CUserInfoExtra::GetInstance()
{
    static CUserInfoExtra extra;
    return extra;
}

void CUserInfoExtra::Set(bool hasRecord, const void* record, size_t length)
{
    if (hasRecord && record) {
        // Clearing first keeps the tail of an earlier, longer record from showing through a
        // shorter one.
        memset(m_record, 0, sizeof(m_record));
        memcpy(m_record, record, length < kRecordSize ? length : kRecordSize);
    }
    m_nReceived = 1;
}

int32_t CUserInfoExtra::GetLongitude() const
{
    int32_t v;
    memcpy(&v, m_record + 4, 4);
    return v;
}

int32_t CUserInfoExtra::GetLatitude() const
{
    int32_t v;
    memcpy(&v, m_record + 8, 4);
    return v;
}

uint32_t CUserInfoExtra::GetMapStartValue() const
{
    uint32_t v;
    memcpy(&v, m_record + 12, 4);
    return v;
}

CString CUserInfoExtra::FormatLongitude() const
{
    CString text;
    // The value is in millionths of a degree: 113456789 becomes "113.456789". Zero counts as no
    // position and gives an empty text.
    if (GetLongitude() != 0)
        text.Format(L"%f", GetLongitude() / 1000000.0);
    return text;
}

CString CUserInfoExtra::FormatLatitude() const
{
    CString text;
    if (GetLongitude() != 0)
        text.Format(L"%f", GetLatitude() / 1000000.0);
    return text;
}

CClientOptions::CClientOptions() : m_nLayoutMode(0), m_dwEventList(1), m_dwSwitchC(1), m_dwFourth(1), m_dwFullScreen(0)
{
    // Until the server's flags arrive everything is shown except what flags 11 and 12 control.
    memset(m_flags, 1, sizeof(m_flags));
    m_flags[11] = 0;
    m_flags[12] = 0;
}

CClientOptions& CClientOptions::GetInstance()
{
    static CClientOptions options;
    return options;
}

void CClientOptions::SetFromServer(const void* record, size_t length)
{
    if (record)
        memcpy(m_flags, record, length < sizeof(m_flags) ? length : sizeof(m_flags));
    ApplyServerFlags();
}

// Must follow each copy of the flags, which could set flag 13 again. Flag 5 forces layout mode 3;
// a cleared flag 5 leaves the current mode alone.
void CClientOptions::ApplyServerFlags()
{
    if (m_flags[5])
        m_nLayoutMode = 3;
    if (CFeatureBits::GetInstance().IsStandardEdition())
        m_flags[13] = 0;
}

bool CClientOptions::IsFlagGWithRight626() const { return GetFlag(8) && CRightList::GetInstance().HasRight(626); }
bool CClientOptions::IsFlagHWithRight624() const { return GetFlag(9) && CRightList::GetInstance().HasRight(624); }
bool CClientOptions::IsFlagIWithRight623() const { return GetFlag(10) && CRightList::GetInstance().HasRight(623); }
// Either condition is enough, so the device-call edition stays on even when the standard edition
// has cleared flag 13.
bool CClientOptions::IsFlagHWithBit5() const { return CFeatureBits::GetInstance().IsDeviceCallEdition() || GetFlag(13); }

bool CClientOptions::IsAnyRightFlag() const
{
    return IsFlagGWithRight626() || IsFlagHWithRight624() || IsFlagIWithRight623();
}

bool CClientOptions::AnyShownAndSwitchOn() const
{
    // Switch C gates the whole result: at 0 it is false whatever the flags and rights say.
    return (GetFlag(6) || GetFlag(7) || IsAnyRightFlag()) && m_dwSwitchC != 0;
}
