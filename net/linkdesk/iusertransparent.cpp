/*
 * Hands the host the whole answer body in one callback and clears the end-notice flag in the
 * constructor.
 */
#include "iusertransparent.h"
#include <cstring>
#include <vector>
#include "ldglobals.h"
#include "linkdeskrecords.h"
#include "packhead.h"

CIUserTransparent::CIUserTransparent() : CIDirDown(6, 50) { m_bEndNotice = false; }

void CIUserTransparent::OnAnswer(const uint8_t* body, uint32_t length)
{
    CallUserTrans(LINKDESK_USERTRANS_DATA, body, static_cast<int>(length), false);
}
