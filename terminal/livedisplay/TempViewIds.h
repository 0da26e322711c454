#pragma once
// Resource and control ids of the live display (dialog 131) and its string-table texts.

constexpr int IDD_TEMP_VIEW = 131;

// String table: the connection-time warning and the MIN/MAX warning, Italian and other languages.
constexpr int IDS_CONNECT_WARNING_ITA = 131;
constexpr int IDS_LIMITS_WARNING_ITA = 132;
constexpr int IDS_CONNECT_WARNING_OTHER = 133;
constexpr int IDS_LIMITS_WARNING_OTHER = 134;

// Controls.
constexpr int IDC_TV_GAUGE = 1000;    // gauge control
constexpr int IDC_TV_HEADING = 1001;  // "TEMPERATURA RILEVATA"
constexpr int IDC_TV_SENSOR_CAPTION = 1010;
constexpr int IDC_TV_OUTPUT_CAPTION = 1011;
constexpr int IDC_TV_ALARM_CAPTION = 1012;
constexpr int IDC_TV_EXIT = 1013;   // Forms button
constexpr int IDC_TV_VALUE = 1014;  // Forms label in the LCD face
constexpr int IDC_TV_SENSOR = 1017;
constexpr int IDC_TV_OUTPUT = 1018;
constexpr int IDC_TV_ALARM = 1019;
constexpr int IDC_TV_SETTINGS_GROUP = 1023;
constexpr int IDC_TV_MAX_CAPTION = 1027;
constexpr int IDC_TV_MIN_CAPTION = 1028;
constexpr int IDC_TV_MAX = 1029;  // edit
constexpr int IDC_TV_ACTION_CAPTION = 1030;
constexpr int IDC_TV_MIN = 1031;     // edit
constexpr int IDC_TV_ACTION = 1032;  // drop list
constexpr int IDC_TV_TC_TYPE_CAPTION = 1033;
constexpr int IDC_TV_TC_TYPE = 1034;  // drop list, hidden
constexpr int IDC_TV_WRITE = 1035;    // Forms button
constexpr int IDC_TV_HOLD_CAPTION = 1036;
constexpr int IDC_TV_EMERGENCY = 1037;  // drop list
constexpr int IDC_TV_PROGRESS = 1038;
constexpr int IDC_TV_LOT_CAPTION = 1039;
constexpr int IDC_TV_LOT = 1040;
constexpr int IDC_TV_SERIAL_CAPTION = 1041;
constexpr int IDC_TV_SERIAL = 1042;
constexpr int IDC_TV_HOLD = 1044;  // drop list
constexpr int IDC_TV_LAMP = 1086;  // activity lamp
constexpr int IDC_TV_EMERGENCY_CAPTION = 1152;
