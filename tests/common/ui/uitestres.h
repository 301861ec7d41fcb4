/*
 * Numeric resource ids for a test dialog and its field.
 */
#pragma once
#define IDD_SKINTEST 9100
#define IDC_FIELD 9101
