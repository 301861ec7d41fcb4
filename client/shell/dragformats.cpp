/*
 * Turns drag format names into system clipboard format ids on first request and caches them.
 */
#include "dragformats.h"

namespace {
// Keep in the order of the header's enum: Get uses one index for both arrays.
const wchar_t* const kNames[] = {L"V_DEV_NODE_DRAG", L"V_DEV_CHN_DRAG", L"V_VIDEO_DRAG", L"V_CHN_GROUP_DRAG"};
}

CDragFormats::CDragFormats(RegisterFn registerFormat)
    : m_pRegister(registerFormat ? registerFormat : &RegisterClipboardFormatW), m_formats()
{
}

CDragFormats& CDragFormats::GetInstance()
{
    static CDragFormats formats;
    return formats;
}

UINT CDragFormats::Get(int which)
{
    // A registration that failed (0) is tried again on the next request.
    if (m_formats[which] == 0)
        m_formats[which] = m_pRegister(kNames[which]);
    return m_formats[which];
}
