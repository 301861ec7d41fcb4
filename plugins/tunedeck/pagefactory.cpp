/*
 * Turns a slot number of the page table into a new page object of the matching class, handed over
 * as a CConfigPage. One switch holds the whole mapping, so the caller needs no page class of its
 * own.
 */
#include "pagefactory.h"
#include "configpagetable.h"
#include "page3gdlg.h"
#include "pagealarmdlg.h"
#include "pagecomdlg.h"
#include "pageencodeaudio.h"
#include "pageencodesetdlg.h"
#include "pageenergydlg.h"
#include "pagemaintendlg.h"
#include "pagemidwaredtu.h"
#include "pagenetwork.h"
#include "pagenormalsetdlg.h"
#include "pageportbind.h"
#include "pagequeryrecorddlg.h"
#include "pagequerysnapshot.h"
#include "pagerecorddlg.h"
#include "pagesysinfodlg.h"
#include "pagewifidlg.h"

// Each call allocates a fresh object that the caller owns; two calls for one slot give two
// separate pages with separate blocks. The object is deleted through its base class, which
// therefore needs a virtual destructor.
std::unique_ptr<CConfigPage> MakeConfigPage(int slot)
{
    switch (slot) {
    case kPageSysInfo: return std::unique_ptr<CConfigPage>(new CPageSysInfoDlg());
    case kPageNormal: return std::unique_ptr<CConfigPage>(new CPageNormalSetDlg());
    case kPageNetwork: return std::unique_ptr<CConfigPage>(new CPageNetWork());
    case kPageWifi: return std::unique_ptr<CConfigPage>(new CPageWifiDlg());
    case kPage3g: return std::unique_ptr<CConfigPage>(new CPage3gDlg());
    case kPagePortBind: return std::unique_ptr<CConfigPage>(new CPagePortBind());
    case kPageEncode: return std::unique_ptr<CConfigPage>(new CPageEncodeSetDlg());
    case kPageRecord: return std::unique_ptr<CConfigPage>(new CPageRecordDlg());
    case kPageRecordSearch: return std::unique_ptr<CConfigPage>(new CPageQueryRecordDlg());
    case kPageAlarm: return std::unique_ptr<CConfigPage>(new CPageAlarmDlg());
    case kPageSnapshotSearch: return std::unique_ptr<CConfigPage>(new CPageQuerySnapshot());
    case kPageSerial: return std::unique_ptr<CConfigPage>(new CPageComDlg());
    case kPageDataCenter: return std::unique_ptr<CConfigPage>(new CPageMidwareDtu());
    case kPageMainten: return std::unique_ptr<CConfigPage>(new CPageMaintenDlg());
    case kPageEncodeAudio: return std::unique_ptr<CConfigPage>(new CPageEncodeAudio());
    case kPageEnergy: return std::unique_ptr<CConfigPage>(new CPageEnergyDlg());
    // A slot added to the table without a case here ends up as null, so callers test the result
    // before using it.
    default: return nullptr;
    }
}
