/*
 * Numbers naming the bitmap, icon, menu and commands the resource tests use.
 */
#pragma once
#define IDB_STRIP 200
#define IDI_SQUARE 201
#define IDR_POPUP 202
#define ID_PREVIEW 32818
#define ID_TALK 32821
#define ID_RECORD 32880
#define ID_VIEW_ONE 32910
