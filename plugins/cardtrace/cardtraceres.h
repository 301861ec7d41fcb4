/*
 * Numbers the dialog template that CIRfidPanel passes to CDialog.
 */
#pragma once

#define IDD_RFID_PANEL 6000
