/// \file
/// The identifiers of the Windows window's resources (Zelkarin.rc), shared
/// by the resource script and the code.
#pragma once

#define IDI_ZELKARIN 1
#define IDR_MAINMENU 100
#define IDD_INPUTBOX 200
#define IDC_INPUT_PROMPT 201
#define IDC_INPUT_TEXT 202

/// The menu items, one command identifier each, in the menu's order
/// (zelkarin::Item in the same order, from IDM_FIRST).
#define IDM_FIRST 1000
#define IDM_FILE_EXIT 1000
#define IDM_FSO_GETFILE 1001
#define IDM_FSO_GETFOLDER 1002
#define IDM_FSO_FILEEXISTS 1003
#define IDM_FSO_FOLDEREXISTS 1004
#define IDM_FSO_CREATEFOLDER 1005
#define IDM_TS_READFILE 1006
#define IDM_TS_WRITEFILE 1007
#define IDM_HELP_ONLINEDOC 1008
#define IDM_HELP_QEX 1009
#define IDM_LAST 1009

/// The text box's control identifier.
#define IDC_TXTMAIN 300
