#include "gazetteer.h"

bool CGazetteer::Load(const std::wstring&)
{
    Clear();
    return false;
}

bool CGazetteer::LoadBytes(std::vector<uint8_t>)
{
    Clear();
    return false;
}

void CGazetteer::Clear()
{
    m_file.Close();
    m_bLoaded = false;
    m_nPlaceCount = 0;
}

bool CGazetteer::Nearest(double, double, double, GazetteerHit&) const
{
    return false;
}

bool CGazetteer::Describe(const wchar_t*, const wchar_t*, std::wstring& text) const
{
    text.clear();
    return false;
}

void CGazetteer::PlacesIn(double, double, double, double, size_t, std::vector<uint32_t>& places) const
{
    places.clear();
}

GazetteerPlace CGazetteer::Place(uint32_t) const
{
    return GazetteerPlace();
}

bool CGazetteer::ParseDegrees(const wchar_t*, double, double, double&)
{
    return false;
}

double CGazetteer::GreatCircleKm(double, double, double, double)
{
    return 0;
}

double CGazetteer::BearingDegrees(double, double, double, double)
{
    return 0;
}

const wchar_t* CGazetteer::CompassPoint(double)
{
    return L"";
}

std::wstring CGazetteer::Text(uint32_t, uint32_t) const
{
    return std::wstring();
}
