#include "client/ui/dialogs/alarm/InputAlarmRows.h"

CInputAlarmRows::CInputAlarmRows()
{
    m_open.fill(kNone);
}

int CInputAlarmRows::Key(int connection, int input)
{
    if (connection < 0 || connection >= kConnections || input < 0 || input >= kInputsPerConnection)
        return kNone;
    return connection * kInputsPerConnection + input;
}

int CInputAlarmRows::Append(int connection, int input)
{
    const int row = m_rowCount++;
    const int key = Key(connection, input);
    if (key != kNone)
        m_open[static_cast<size_t>(key)] = m_dropped + row;
    return row;
}

int CInputAlarmRows::Close(int connection, int input)
{
    const int key = Key(connection, input);
    if (key == kNone)
        return kNone;
    int& open = m_open[static_cast<size_t>(key)];
    const int row = open == kNone ? kNone : open - m_dropped;
    open = kNone;
    // A row dropped by the cap or removed by Clear is no longer there.
    return row >= 0 && row < m_rowCount ? row : kNone;
}

bool CInputAlarmRows::DropOverflow()
{
    if (m_rowCount <= kMaxRows)
        return false;
    --m_rowCount;
    ++m_dropped;
    return true;
}

void CInputAlarmRows::Clear()
{
    // The dropped count stays: sequence numbers handed out before the
    // clearing must not match rows added after it.
    m_rowCount = 0;
    m_open.fill(kNone);
}

int CInputAlarmRows::GetOpenSequence(int connection, int input) const
{
    const int key = Key(connection, input);
    return key == kNone ? kNone : m_open[static_cast<size_t>(key)];
}

int CInputAlarmRows::TailSelection(int selected, int rowCount)
{
    if (rowCount <= 0)
        return kNone;
    if (selected < 0 || selected == rowCount - 2)
        return rowCount - 1;
    return kNone;
}
