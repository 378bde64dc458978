#pragma once
// CInputAlarmRows: the row bookkeeping of the alarm list, without widgets.
// The list logs one row per input activation and writes the moment the
// input went off into that row; it keeps at most kMaxRows rows, dropping
// the oldest. To find an input's open row after rows were dropped from the
// top, each row gets a sequence number (rows dropped so far + its index at
// insertion), and the open-row table keeps, per input (connection x 32 +
// input), the sequence number of its open row or -1.
//
// The owner mirrors each answer on its list widget: Append adds the last
// row, Close names the row to complete, DropOverflow removes row 0, Clear
// empties it.
//
// GUI thread only (no lock).

#include "platform/base/Types.h"

#include <array>

class CInputAlarmRows {
public:
    static constexpr int kConnections = 64;
    static constexpr int kInputsPerConnection = 32;
    static constexpr int kTableSize = kConnections * kInputsPerConnection;
    static constexpr int kMaxRows = 1000;
    static constexpr int kNone = -1;

    CInputAlarmRows();

    // The input went on: a row is appended and becomes the input's open row
    // (an earlier open row of the input stays as it is). Its index.
    int Append(int connection, int input);
    // The input went off: the index of its open row when that row is still
    // in the list, else kNone; the input has no open row afterwards.
    int Close(int connection, int input);
    // After each notice: true when the list holds more than kMaxRows rows,
    // and row 0 is then counted as dropped (the owner deletes it).
    bool DropOverflow();
    // Every row is gone and no input has an open row.
    void Clear();

    int GetRowCount() const { return m_rowCount; }
    int GetDroppedCount() const { return m_dropped; }
    // The sequence number of the input's open row, kNone when none (also
    // for an input outside the table).
    int GetOpenSequence(int connection, int input) const;

    // Tail follow: the row to select after a notice, or kNone to keep the
    // selection. With no row selected, or the row before the last one, the
    // last row is selected.
    static int TailSelection(int selected, int rowCount);
    // The item data of a row: (connection << 16) | input.
    static DWORD ItemData(int connection, int input)
    {
        return (static_cast<DWORD>(connection) << 16) | static_cast<DWORD>(input & 0xFFFF);
    }
    static int ConnectionOf(DWORD data) { return static_cast<int>(data >> 16); }
    static int InputOf(DWORD data) { return static_cast<int>(data & 0xFFFF); }

private:
    static int Key(int connection, int input);

    std::array<int, kTableSize> m_open;
    int m_rowCount = 0;
    int m_dropped = 0;
};
