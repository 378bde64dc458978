#pragma once
// CSynopticView: what the windows see of the reachability table (the
// servers checked in the background for whether they answer): its options,
// whether it runs, and a server's state. The table itself belongs to the
// network node and its sockets; the windows reach it only through this view,
// so that they never depend on the connection code.
//
// A view of no table (the network node without one) answers inactive, 0 and
// the "not tested" state, and ignores changes. GUI thread only, as the table.

#include "platform/base/Types.h"

class CAddress1;
class CSynopticTable;

class CSynopticView {
public:
    explicit CSynopticView(CSynopticTable* table) : m_table(table) {}

    bool IsValid() const { return m_table != nullptr; }
    BOOL IsActive() const;
    void Start();
    void Stop();

    int GetPeriod() const;  // minutes between rounds
    void SetPeriod(int minutes);
    int GetRecheckCount() const;
    void SetRecheckCount(int count);
    int GetRecheckTime() const;  // seconds
    void SetRecheckTime(int seconds);

    // The state of the entry's server (the table's state numbers).
    int GetStateForHost(const CAddress1& record) const;

private:
    CSynopticTable* m_table;
};
