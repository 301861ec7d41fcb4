#include "bakedfile.h"

bool CBakedFile::Open(const std::wstring&, const char (&)[8])
{
    Close();
    return false;
}

bool CBakedFile::OpenBytes(std::vector<uint8_t>, const char (&)[8])
{
    Close();
    return false;
}

void CBakedFile::Close()
{
    m_vecBytes.clear();
    m_vecSections.clear();
    m_bOpen = false;
}

const uint8_t* CBakedFile::Section(uint32_t, size_t, uint32_t& count) const
{
    count = 0;
    return nullptr;
}

bool CBakedFile::Check(const char (&)[8])
{
    return false;
}
