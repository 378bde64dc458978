#pragma once
// The configuration of the main window's 16 output buttons and 16 input
// buttons: which connection slot's output or input each stands for, and
// whether it is shown. Kept per settings set below "<set>\gui\appc\gui\client"
// as "watch_motion" (REG_DWORD) and the two tables "output_btn" and
// "input_btn" (REG_BINARY, 16 records of three little-endian 32-bit words:
// enabled, connection, number).
//
// Every getter, setter, Load and Save takes the object's lock, so any thread
// may read the buttons. Setters store without clamping and without notice;
// Load clamps connections to 0..63 and numbers to 0..31 (the enabled word is
// kept as stored; the clamp covers values set since, too). A stored table of any other length than 192 bytes is
// refused whole and logged: the table in memory stays as it was.

#include "platform/base/Types.h"
#include "platform/sync/CriticalSection.h"

#include <array>
#include <string>

class CIoButtonSettings {
public:
    static constexpr int kButtonCount = 16;
    static constexpr int kRecordBytes = 12;
    static constexpr int kTableBytes = kButtonCount * kRecordBytes; // 192

    struct Button {
        int enabled = 1;
        int connection = 0;
        int number = 0;
    };
    using Table = std::array<Button, kButtonCount>;

    // Button i: enabled, connection 0, number i, in both tables.
    CIoButtonSettings();
    CIoButtonSettings(const CIoButtonSettings&) = delete;
    CIoButtonSettings& operator=(const CIoButtonSettings&) = delete;

    // Out-of-range indexes read 0 and change nothing.
    int GetOutputEnabled(int index);
    int GetOutputButtonConnection(int index);
    int GetOutputButtonNumber(int index);
    void SetOutputButtonEnabled(int index, int value);
    void SetOutputButtonConnection(int index, int value);
    void SetOutputButtonNumber(int index, int value);
    int GetInputEnabled(int index);
    int GetInputServer(int index);
    int GetInputNumber(int index);
    void SetInputButtonEnabled(int index, int value);
    void SetInputButtonConnection(int index, int value);
    void SetInputButtonNumber(int index, int value);
    BOOL GetWatchMotion();
    void SetWatchMotion(BOOL value);

    // The key below the current settings root. Missing values keep the
    // current ones.
    void Load(const std::string& key);
    void Save(const std::string& key);

    // The stored image of a table and back, word for word.
    static void ToBytes(const Table& table, BYTE (&out)[kTableBytes]);
    static void FromBytes(const BYTE* bytes, Table& table);
    // Connections into 0..63, numbers into 0..31; enabled words stay.
    static void ClampTable(Table& table);

private:
    static int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }
    static Button* At(Table& table, int index);

    CCriticalSection m_lock;
    // Guarded by m_lock:
    BOOL m_bWatchMotion = FALSE;
    Table m_output;
    Table m_input;
};
