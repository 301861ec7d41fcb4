#pragma once
// Not in the test program's own resources.
#define IDD_DLLONLY 300
