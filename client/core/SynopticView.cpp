/*
 * Forwards each call to the table when the view holds one and otherwise gives a neutral answer or
 * does nothing, so callers need no null check of their own. Nothing is cached here: a read after a
 * set returns whatever the table itself then reports.
 */
#include "client/core/SynopticView.h"

#include "client/net/SynopticTable.h"

BOOL CSynopticView::IsActive() const { return m_table ? m_table->IsActive() : FALSE; }

void CSynopticView::Start()
{
    if (m_table)
        m_table->Start();
}

void CSynopticView::Stop()
{
    if (m_table)
        m_table->Stop();
}

int CSynopticView::GetPeriod() const { return m_table ? m_table->GetPeriod() : 0; }

void CSynopticView::SetPeriod(int minutes)
{
    if (m_table)
        m_table->SetPeriod(minutes);
}

int CSynopticView::GetRecheckCount() const { return m_table ? m_table->GetRecheckCount() : 0; }

void CSynopticView::SetRecheckCount(int count)
{
    if (m_table)
        m_table->SetRecheckCount(count);
}

int CSynopticView::GetRecheckTime() const { return m_table ? m_table->GetRecheckTime() : 0; }

void CSynopticView::SetRecheckTime(int seconds)
{
    if (m_table)
        m_table->SetRecheckTime(seconds);
}

int CSynopticView::GetStateForHost(const CAddress1& record) const
{
    // The fallback is one of the table's own state numbers, so callers compare the result the same
    // way with or without a table.
    return m_table ? m_table->GetStateForHost(record) : CSynopticTable::kNotTested;
}
