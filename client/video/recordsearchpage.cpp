/*
 * Builds the page from its dialog template; its other operations have empty bodies.
 */
#include "recordsearchpage.h"
#include "videopanelsres.h"

CRecordSearchPage::CRecordSearchPage(CWnd* pParent) : CDialog(IDD_RECORD_SEARCH, pParent) {}

void CRecordSearchPage::ApplyRights() {}

void CRecordSearchPage::PausePlayback() {}

void CRecordSearchPage::ResumePlayback() {}
