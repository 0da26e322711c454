#pragma once
// Dialog templates and control ids of the production cycle: the lot question, the serial-number
// counter, the cycle start, the preset display, the command and KTY senders and the report.

// Templates.
constexpr int IDD_CYCLE_INIT = 160;
constexpr int IDD_SHOW_SETTINGS = 161;
constexpr int IDD_SEND_KTY = 164;
constexpr int IDD_SEND_COMMAND = 165;
constexpr int IDD_REPORT = 166;
constexpr int IDD_LOT_STATE = 167;
constexpr int IDD_SERIAL_NUMBER = 168;
constexpr int IDD_READ_EEPROM = 169;

// Shared by the progress dialogs (164, 165, 166, 169) and the two small ones (167, 168).
constexpr int IDC_PROD_GROUP = 1154;
constexpr int IDC_PROD_MESSAGE = 1155;
constexpr int IDC_PROD_PROGRESS = 1156;
constexpr int IDC_KTY_PROGRESS = 1153;  // dialog 164's bar
constexpr int IDC_PROD_CANCEL = 1152;

// Lot question (167).
constexpr int IDC_LOT_YES = 1157;
constexpr int IDC_LOT_NO = 1158;
constexpr int IDC_LOT_SERIAL = 1159;

// Serial-number counter (168).
constexpr int IDC_SN_OK = 1161;
constexpr int IDC_SN_LABEL = 1162;
constexpr int IDC_SN_EDIT = 1163;

// Cycle start (160).
constexpr int IDC_INIT_OUTPUT_COMBO = 1083;
constexpr int IDC_INIT_EXIT = 1136;
constexpr int IDC_INIT_CONTINUE = 1137;
constexpr int IDC_INIT_LOT_LABEL = 1138;
constexpr int IDC_INIT_KIND_LABEL = 1139;
constexpr int IDC_INIT_KIND = 1140;
constexpr int IDC_INIT_LOT = 1141;
constexpr int IDC_INIT_OUTPUT_LABEL = 1142;

// Preset display (161).
constexpr int IDC_SHOW_LOT_LABEL = 1138;
constexpr int IDC_SHOW_SENSOR_LABEL = 1139;
constexpr int IDC_SHOW_SENSOR = 1140;
constexpr int IDC_SHOW_MIN_LABEL = 1141;
constexpr int IDC_SHOW_OUTPUT_LABEL = 1142;
constexpr int IDC_SHOW_MAX_LABEL = 1143;
constexpr int IDC_SHOW_LOT = 1144;
constexpr int IDC_SHOW_OUTPUT = 1145;
constexpr int IDC_SHOW_MAX = 1146;
constexpr int IDC_SHOW_ACTION_LABEL = 1147;
constexpr int IDC_SHOW_MIN = 1148;
constexpr int IDC_SHOW_ACTION = 1149;
constexpr int IDC_SHOW_STOP = 1150;
constexpr int IDC_SHOW_ACCEPT = 1151;
constexpr int IDC_SHOW_EMERGENCY_LABEL = 1152;
constexpr int IDC_SHOW_EMERGENCY = 1153;
