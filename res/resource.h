// Resource identifiers, named once here and shared by the resource scripts, the program and its
// tests. Plain numbers only: the resource compiler reads this file too.
//
// Control ids belong to their template: the same number names different controls in different
// templates (1003 is the Save button of two pages, 1035 a text of one page and a list of another).
#pragma once

// Application manifest (CREATEPROCESS_MANIFEST_RESOURCE_ID).
#define IDR_MANIFEST 1

// Dialog templates.
#define IDD_MAIN 102
#define IDD_STATUS_PAGE 104
#define IDD_PROFILE_PAGE 105
#define IDD_OPTIONS_PAGE 106
#define IDD_PIN_DIALOG 119
#define IDD_DATA_LIMIT_PAGE 120
#define IDD_UNBLOCK_DIALOG 123
#define IDD_HISTORY_PAGE 130

// Icon groups and the cursor.
#define IDI_APPLICATION_ICON 101  // window, notification area, balloon and problem report
#define IDC_HAND_CURSOR 107       // over the connection button and the links
#define IDI_SIGNAL_5 108          // signal strength, top level
#define IDI_SIGNAL_0 109
#define IDI_SIGNAL_1 110
#define IDI_SIGNAL_2 111
#define IDI_SIGNAL_3 112
#define IDI_SIGNAL_4 113
#define IDI_BUTTON_DISCONNECT 114     // connection button while connected
#define IDI_BUTTON_CONNECT 115        // while disconnected
#define IDI_BUTTON_DISCONNECTING 116
#define IDI_BUTTON_UNAVAILABLE 117    // connecting, or no modem
#define IDI_NO_DEVICE 118             // signal picture without a modem
#define IDI_WARNING_NEARLY 121        // data limit nearly reached
#define IDI_WARNING_REACHED 122       // data limit reached

// Main window (IDD_MAIN).
#define IDC_PAGE_TABS 1004
#define IDC_VENDOR_LINK 1015
#define IDC_CONNECTION_BUTTON 1022
#define IDC_SIGNAL_PICTURE 1023

// Status page (IDD_STATUS_PAGE).
#define IDC_STATUS_CARRIER_LABEL 1016
#define IDC_STATUS_CARRIER 1017
#define IDC_STATUS_LINE_LABEL 1018
#define IDC_STATUS_LINE 1019
#define IDC_STATUS_IMSI_LABEL 1020
#define IDC_STATUS_IMSI 1021
#define IDC_STATUS_DOWNLOAD_LABEL 1022
#define IDC_STATUS_DOWNLOAD 1023
#define IDC_STATUS_UPLOAD_LABEL 1024
#define IDC_STATUS_UPLOAD 1025
#define IDC_STATUS_RESET_COUNTERS 1038
#define IDC_STATUS_WARNING 1040
#define IDC_STATUS_GAUGE 1041
#define IDC_STATUS_WARNING_ICON 1042

// Profile page (IDD_PROFILE_PAGE).
#define IDC_PROFILE_SAVE 1003
#define IDC_PROFILE_NAME 1006
#define IDC_PROFILE_APN 1007
#define IDC_PROFILE_USER 1008
#define IDC_PROFILE_PASSWORD 1009
#define IDC_PROFILE_USE 1012
#define IDC_PROFILE_NAME_LABEL 1028
#define IDC_PROFILE_APN_LABEL 1029
#define IDC_PROFILE_USER_LABEL 1030
#define IDC_PROFILE_PASSWORD_LABEL 1031
#define IDC_PROFILE_TYPE_LABEL 1032
#define IDC_PROFILE_TYPE 1034

// Options page (IDD_OPTIONS_PAGE).
#define IDC_OPTIONS_TOGGLE_PIN 1013
#define IDC_OPTIONS_TEXT 1035

// PIN prompt (IDD_PIN_DIALOG).
#define IDC_PIN_EDIT 1013
#define IDC_PIN_PROMPT 1035
#define IDC_PIN_OK 1036
#define IDC_PIN_CANCEL 1037
#define IDC_PIN_ATTEMPTS 1043
#define IDC_PIN_WARNING 1044

// PUK prompt of a blocked SIM (IDD_UNBLOCK_DIALOG).
#define IDC_UNBLOCK_TEXT 1050
#define IDC_UNBLOCK_PUK_LABEL 1051
#define IDC_UNBLOCK_PUK 1052
#define IDC_UNBLOCK_NEW_PIN_LABEL 1053
#define IDC_UNBLOCK_NEW_PIN 1054
#define IDC_UNBLOCK_CONFIRM_LABEL 1055
#define IDC_UNBLOCK_CONFIRM 1056
#define IDC_UNBLOCK_MISMATCH 1057
#define IDC_UNBLOCK_ATTEMPTS 1058
#define IDC_UNBLOCK_WARNING 1059
#define IDC_UNBLOCK_OK 1060
#define IDC_UNBLOCK_CANCEL 1061

// Data limit page (IDD_DATA_LIMIT_PAGE).
#define IDC_LIMIT_SAVE 1003
#define IDC_LIMIT_TYPE_LABEL 1032
#define IDC_LIMIT_RESET_DAY_LABEL 1033
#define IDC_LIMIT_TYPE 1034
#define IDC_LIMIT_RESET_DAY 1035
#define IDC_LIMIT_DAYS_UNTIL_LABEL 1036
#define IDC_LIMIT_DAYS_UNTIL 1037
#define IDC_LIMIT_UNIT 1038
#define IDC_LIMIT_AMOUNT 1039
#define IDC_LIMIT_AMOUNT_LABEL 1040

// History page (IDD_HISTORY_PAGE).
#define IDC_HISTORY_CHART 1100
#define IDC_HISTORY_DAY 1101
#define IDC_HISTORY_PERIOD 1102
#define IDC_HISTORY_PREVIOUS 1103
#define IDC_HISTORY_FORECAST 1104

// String table (ids 10 and 23 are not used).
#define IDS_TAB_STATUS 1
#define IDS_TAB_PROFILE 2
#define IDS_TAB_OPTIONS 3
#define IDS_CARRIER 4
#define IDS_STATUS 5
#define IDS_IMSI 6
#define IDS_SEARCHING 7
#define IDS_ROAMING 8
#define IDS_HOME_NETWORK 9
#define IDS_CONNECTED 11
#define IDS_CONNECTING 12
#define IDS_DISCONNECTED 13
#define IDS_DISCONNECTING 14
#define IDS_NO_DEVICE 15
#define IDS_DOWNLOAD 16
#define IDS_UPLOAD 17
#define IDS_PROFILE_NAME 18
#define IDS_APN 19
#define IDS_USER_NAME 20
#define IDS_PASSWORD 21
#define IDS_SIGN_IN_TYPE 22
#define IDS_SAVE 24
#define IDS_ENTER_USER 25
#define IDS_ENTER_APN 26
#define IDS_USE_PROFILE 27
#define IDS_PROFILE_SAVED 28
#define IDS_PROFILE_NOT_SAVED 29
#define IDS_LOCKED 30
#define IDS_REMOVE_PIN_EXPLANATION 31
#define IDS_USE_PIN_EXPLANATION 32
#define IDS_REMOVE_PIN 33
#define IDS_USE_PIN 34
#define IDS_OK 35
#define IDS_CANCEL 36
#define IDS_ENTER_PIN 37
#define IDS_CANNOT_REMOVE_PIN 38
#define IDS_CANNOT_ENABLE_PIN 39
#define IDS_PIN_NOT_CORRECT 40
#define IDS_RESET_COUNTERS 41
#define IDS_TAB_DATA_LIMIT 42
#define IDS_MB 43
#define IDS_GB 44
#define IDS_LIMIT_UNLIMITED 45
#define IDS_LIMIT_MONTHLY 46
#define IDS_LIMIT_ONE_TIME 47
#define IDS_LIMIT_TYPE 48
#define IDS_LIMIT_RESET_DATE 49
#define IDS_LIMIT_DAYS_UNTIL 50
#define IDS_DATA_LIMIT 51
#define IDS_LIMIT_REACHED 52
#define IDS_LIMIT_NEARLY_REACHED 53
#define IDS_CONNECT_NO_SERVICE 54
#define IDS_CONNECT_NO_PROFILES 55
#define IDS_CONNECT_OWN_PROFILE_MISSING 56  // takes the profile name
#define IDS_CONNECT_MODEM_PROFILE_MISSING 57
#define IDS_CONNECT_REFUSED 58
#define IDS_CONNECT_NOT_CONNECTED 59
#define IDS_NO_SIM 60
#define IDS_SIM_BLOCKED 61
#define IDS_SIM_NOT_READY 62
#define IDS_LIMIT_AMOUNT_INVALID 63
#define IDS_AMOUNT_UNKNOWN 64  // a count not read yet
#define IDS_ATTEMPTS_LEFT 65    // takes the count
#define IDS_ONE_ATTEMPT_LEFT 66
#define IDS_PIN_LAST_ATTEMPT 67
#define IDS_SIM_BLOCKED_EXPLANATION 68
#define IDS_PUK_LABEL 69
#define IDS_NEW_PIN_LABEL 70
#define IDS_CONFIRM_NEW_PIN_LABEL 71
#define IDS_PUK_LAST_ATTEMPT 72
#define IDS_NEW_PINS_DIFFER 73
#define IDS_PIN_NO_ANSWER 74
#define IDS_UNBLOCK_SIM 75
#define IDS_UNBLOCK_EXPLANATION 76
#define IDS_UNBLOCK_NOT_STARTED 77
#define IDS_PUK_NOT_CORRECT 78
#define IDS_CONNECT_SIM_UNUSABLE 79  // takes the SIM's state
#define IDS_SIM_UNBLOCKED 80
#define IDS_SIM_DEAD 81

// Screen reader names of the main window's pictures, the Mobile Broadband service's state, the
// amounts, the profile fields' problems and the problem report (ids 90-139).
#define IDS_BUTTON_CONNECT 90
#define IDS_BUTTON_DISCONNECT 91
#define IDS_BUTTON_CONNECTING 92
#define IDS_BUTTON_DISCONNECTING 93
#define IDS_SIGNAL_STRENGTH 94  // takes the level shown, 0-5
#define IDS_NO_MODEM 95
#define IDS_SERVICE_NOT_RUNNING 96
#define IDS_SERVICE_MISSING 97
#define IDS_AMOUNT_BELOW_ONE_MB 98
#define IDS_AMOUNT_MB 99  // takes the whole mebibytes (64-bit)
#define IDS_PROFILE_NAME_EMPTY 100
#define IDS_PROFILE_NAME_TOO_LONG 101
#define IDS_PROFILE_NAME_CHARACTERS 102
#define IDS_PROFILE_APN_TOO_LONG 103
#define IDS_PROFILE_APN_CHARACTERS 104
#define IDS_PROFILE_USER_TOO_LONG 105
#define IDS_PROFILE_USER_CHARACTERS 106
#define IDS_PROFILE_PASSWORD_TOO_LONG 107
#define IDS_PROFILE_PASSWORD_CHARACTERS 108
#define IDS_PROFILE_TYPE_UNKNOWN 109
#define IDS_PROFILE_SUBSCRIBER_INVALID 110
#define IDS_REPORT_SENDING 111
#define IDS_REPORT_BAD_EMAIL 112
#define IDS_REPORT_BAD_SERVER 113
#define IDS_REPORT_SENT 114
#define IDS_REPORT_SERVER_ERROR 115  // takes the HTTP status
#define IDS_REPORT_UNREACHABLE 116
#define IDS_REPORT_TIMED_OUT 117
#define IDS_REPORT_CANCELLED 118
#define IDS_REPORT_UNTRUSTED 119
#define IDS_REPORT_NOT_PREPARED 120
#define IDS_REPORT_CONNECTION_FAILED 121  // takes the error number
#define IDS_REPORT_NOT_SENT 122           // takes the reason and the folder
#define IDS_REPORT_THEIR_FOLDER 123
#define IDS_REPORT_ALSO_SENT 124  // takes the program's name, its version and the identifier
#define IDS_REPORT_STOPPED_WORKING 125  // takes the program's name
#define IDS_REPORT_TELL 126             // takes the maker's name
#define IDS_REPORT_TELL_SITE_LINK 127   // the maker, the site's address and its shown text
#define IDS_REPORT_TELL_SITE 128        // the maker and the site's shown text
#define IDS_REPORT_FILES_LINKS 129      // the report's path and name, the dump's path and name
#define IDS_REPORT_FILE_LINK 130        // the report's path and name
#define IDS_REPORT_FILES 131            // the report's name, the dump's name
#define IDS_REPORT_FILE 132             // the report's name
#define IDS_REPORT_DESCRIBE 133
#define IDS_REPORT_OPTIONAL 134
#define IDS_REPORT_EMAIL 135
#define IDS_REPORT_SEND 136
#define IDS_REPORT_DONT_SEND 137
#define IDS_REPORT_CLOSE 138
#define IDS_REPORT_US 139  // the maker when the version block names none

// The History tab (ids 140-150).
#define IDS_TAB_HISTORY 140
#define IDS_FORECAST_REACHED_ON 141          // takes the date
#define IDS_FORECAST_LASTS_UNTIL_RESET 142   // takes the date
#define IDS_FORECAST_LASTS_UNTIL_EXPIRY 143  // takes the date
#define IDS_FORECAST_DATE_PICTURE 144        // GetDateFormatEx picture of the forecast's date
#define IDS_HISTORY_DAY 145                  // takes the date, the download and the upload
#define IDS_HISTORY_DAY_PICTURE 146          // GetDateFormatEx picture of the selected day
#define IDS_HISTORY_PERIOD_TOTAL 147         // takes the download and the upload
#define IDS_HISTORY_PREVIOUS_TOTAL 148       // takes the download and the upload
#define IDS_HISTORY_NO_PREVIOUS 149
#define IDS_HISTORY_CHART_NAME 150
