// Resource identifiers shared by KvInstallKQ5.rc and the code. Only #define
// lines: the resource compiler reads this file too.
#pragma once

#define IDS_APP_TITLE 103
#define IDI_KVINSTALL 107
#define IDI_SMALL 108
#define IDS_WINDOW_CLASS 109
#define IDB_WATERMARK 129
#define IDD_WELCOME 130
#define IDD_INSTALLING 131
#define IDD_FINISH 132
#define IDD_UNINSTALLING 138
#define IDB_HEADER 149

#define IDC_WELCOME_TEXT 1000
#define IDC_PROGRESS_TEXT 1001
#define IDC_INSTALL 1002
#define IDC_UNINSTALL 1003
#define IDC_FINISH_TEXT 1004
#define IDC_DELETE_SOFTWARE 1005
