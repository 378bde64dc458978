#pragma once
// Texts and icons of the connection, address-book, group, password, event
// receiver and reachability dialogs, by number, and what the program's own
// resource table adds for them (English texts, plain icons that a branding
// or language library may replace).

#include "platform/base/Types.h"

class CResourceModule;

// Texts.
inline constexpr UINT IDS_FORM_NOT_FILLED = 102;
inline constexpr UINT IDS_REMOVE_SELECTED = 105;
inline constexpr UINT IDS_BREAK_CONNECTION = 127;
inline constexpr UINT IDS_CLOSE = 455;
inline constexpr UINT IDS_SYNOPTIC_TITLE = 162;
inline constexpr UINT IDS_SYNOPTIC_ACTIVE = 163;
inline constexpr UINT IDS_SYNOPTIC_CHECKING = 164;
inline constexpr UINT IDS_SYNOPTIC_INACTIVE = 165;
inline constexpr UINT IDS_SYNOPTIC_NOT_TESTED = 166;
inline constexpr UINT IDS_SYNOPTIC_COL_NR = 167;
inline constexpr UINT IDS_SYNOPTIC_COL_NAME = 168;
inline constexpr UINT IDS_SYNOPTIC_COL_STATE = 169;
inline constexpr UINT IDS_COL_SERVER_NAME = 202;
inline constexpr UINT IDS_COL_LOGIN = 203;
inline constexpr UINT IDS_SERVER_EVENTS = 5208;
inline constexpr UINT IDS_ADDRESS_BOOK = 10004;
inline constexpr UINT IDS_CONNECTION = 10008;
inline constexpr UINT IDS_ENTER_PASSWORD = 10200;
inline constexpr UINT IDS_CHOOSE_PASSWORD = 10201;
inline constexpr UINT IDS_PASSWORDS_DIFFER = 10202;
inline constexpr UINT IDS_PASSWORD_EMPTY = 10203;
inline constexpr UINT IDS_PASSWORD_WRONG = 10204;
inline constexpr UINT IDS_TAB_SERVERS = 10300;
inline constexpr UINT IDS_TAB_OPTIONS = 10301;
inline constexpr UINT IDS_TAB_CONNECTIONS = 10302;
inline constexpr UINT IDS_SLOT_SERVER = 10310;
inline constexpr UINT IDS_CHOOSE_SERVER = 10312;
inline constexpr UINT IDS_NEW_ITEM = 10350;
// The editor's refusals: a name that is empty or used twice, a failed save,
// a stored settings set that could not be deleted (each with "%s").
inline constexpr UINT IDS_SERVER_NAME_INVALID = 10380;
inline constexpr UINT IDS_GROUP_NAME_INVALID = 10381;
inline constexpr UINT IDS_ADDRESS_SAVE_FAILED = 10382;
inline constexpr UINT IDS_SETTINGS_SET_NOT_DELETED = 10383;
// The event receiver may not listen without a password.
inline constexpr UINT IDS_EVENT_PASSWORD_REQUIRED = 10384;
inline constexpr UINT IDS_STATE_DISCONNECTED = 10900;
inline constexpr UINT IDS_STATE_CONNECTING = 10901;
inline constexpr UINT IDS_STATE_CONNECTED = 10902;
inline constexpr UINT IDS_STATE_ERROR = 10903;
inline constexpr UINT IDS_ROW_CONNECT = 10910;
inline constexpr UINT IDS_ROW_DISCONNECT = 10911;
inline constexpr UINT IDS_NO_DIALUP = 11150;
inline constexpr UINT IDS_CONNECTION_LIST = 11210;
inline constexpr UINT IDS_CONNECTIONS_TAB = 11211;
inline constexpr UINT IDS_GO_TO_CONNECTION_LIST = 12202;

// Icons ("#<n>" in the resource modules).
inline constexpr UINT IDI_CONNECTION = 3701;
inline constexpr UINT IDI_ADDRESS_BOOK = 3702;
inline constexpr UINT IDI_KEY = 3703;
inline constexpr UINT IDI_CONNECTION_LIST = 3704;
inline constexpr UINT IDI_ADDRESS_MOVE_UP = 3705;
inline constexpr UINT IDI_ADDRESS_MOVE_DOWN = 3706;
inline constexpr UINT IDI_SERVER_EVENTS = 3707;
// Reachability states 0..4: not tested, active, checking, checking, inactive.
inline constexpr UINT IDI_SYNOPTIC_STATE0 = 3710;

void AddConnectionDialogResources(CResourceModule& module);
