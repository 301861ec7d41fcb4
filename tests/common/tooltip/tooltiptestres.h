/*
 * Defines two numeric resource identifiers, a bitmap's and a string's.
 */
#pragma once
#define IDB_TIP_GREEN 301
#define IDS_TIP_STRING 4242
