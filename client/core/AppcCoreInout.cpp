/*
 * Builds the input and output nodes of one connection, sends their requests and commands, and
 * spreads 32-bit masks over their states. OnConnected asks for names, and a node asks for its own
 * only if its state is already available, so the available masks have to be applied first. An
 * input's settings take two steps: Load hands over the key, and OnConnected triggers the read.
 * Commands leave through the connection's queues and change no node state here.
 */
#include "client/core/AppcCoreInout.h"

#include "client/core/AppcCoreConnection.h"

namespace {

// The index must stay in 0..31, because shifting a 32-bit value by 32 or more is undefined. Mask 5
// gives true for 0 and 2, false for 1.
bool Bit(DWORD mask, int i)
{
    return ((mask >> i) & 1u) != 0;
}

// The body is kind, then number, so input 7 sends {2, 7}. The result of SendVideo is dropped: a
// request that could not be queued is not repeated from here.
void RequestNames(CAppcCoreConnection* connection, BYTE kind, int number)
{
    if (connection == nullptr)
        return;
    const BYTE body[2] = {kind, static_cast<BYTE>(number)};
    connection->SendVideo(CAppcCoreInout::kVideoRequestNames, body, sizeof(body));
}

} // namespace

CAppcCoreInput::CAppcCoreInput(int number, IAppObject* inout, CAppcCoreConnection* connection,
                               CAppEnvironment* environment)
    : CAppNode(inout, environment, NumberedNodeName("input", number)), m_number(number), m_pConnection(connection),
      m_settings(number)
{
}

std::string CAppcCoreInput::SettingsKey(const WCHAR* path)
{
    std::string chain;
    BuildAppObjectPath(chain, this);
    return NodePathToKey(path) + chain;
}

BOOL CAppcCoreInput::Load(const WCHAR* path)
{
    // The default pass skips the settings but still returns TRUE, so skipping does not count as a
    // failure.
    if (IsSettingsSetPath(path))
        m_settings.Load(SettingsKey(path), FALSE);
    return TRUE;
}

BOOL CAppcCoreInput::Save(const WCHAR* path)
{
    if (IsSettingsSetPath(path))
        m_settings.Save(SettingsKey(path), FALSE);
    return TRUE;
}

CAppcCoreOutput::CAppcCoreOutput(int number, IAppObject* inout, CAppcCoreConnection* connection,
                                 CAppEnvironment* environment)
    : CAppNode(inout, environment, u"output"), m_number(number), m_label(NumberedNodeName("output", number)),
      m_pConnection(connection)
{
}

CAppcCoreInout::CAppcCoreInout(IAppObject* state, CAppcCoreConnection* connection, CAppEnvironment* environment)
    : CAppNode(state, environment, u"inout"), m_pConnection(connection)
{
    for (int i = 0; i < kInputCount; ++i) {
        m_inputs[i] = std::make_unique<CAppcCoreInput>(i, this, connection, environment);
        m_children.Add(m_inputs[i].get());
    }
    for (int i = 0; i < kOutputCount; ++i) {
        m_outputs[i] = std::make_unique<CAppcCoreOutput>(i, this, connection, environment);
        m_children.Add(m_outputs[i].get());
    }
}

// The list holds plain pointers to nodes the arrays own. It belongs to the base class and outlives
// the arrays, so it is emptied before they go.
CAppcCoreInout::~CAppcCoreInout() { m_children.Clear(); }

CAppcCoreInput* CAppcCoreInout::GetInput(int index)
{
    return index < 0 || index >= kInputCount ? nullptr : m_inputs[index].get();
}

CAppcCoreOutput* CAppcCoreInout::GetOutput(int index)
{
    return index < 0 || index >= kOutputCount ? nullptr : m_outputs[index].get();
}

void CAppcCoreInput::OnConnected()
{
    if (!m_state.IsAvailable())
        return;
    m_settings.LoadPending();
    RequestNames(m_pConnection, 2, m_number);
}

BOOL CAppcCoreInput::ConfirmAlarm()
{
    if (m_pConnection == nullptr)
        return FALSE;
    // A byte array keeps the message at exactly 5 bytes; a struct of a BYTE and a DWORD would
    // normally be padded to 8. Input 3 sends 3, 0, 0, 0, 0.
    const BYTE body[5] = {static_cast<BYTE>(m_number), 0, 0, 0, 0};
    return m_pConnection->SendControl(CAppcCoreInout::kControlConfirmAlarm, body, sizeof(body));
}

void CAppcCoreOutput::OnConnected()
{
    if (!m_state.IsAvailable())
        return;
    RequestNames(m_pConnection, 3, m_number);
}

BOOL CAppcCoreOutput::SetOutput(BYTE value)
{
    if (m_pConnection == nullptr)
        return FALSE;
    // The value goes out as given, not reduced to 0 or 1. TRUE means the command was queued, not
    // that the output has switched.
    const BYTE body[2] = {static_cast<BYTE>(m_number), value};
    return m_pConnection->SendControl(CAppcCoreInout::kControlSetOutput, body, sizeof(body));
}

void CAppcCoreInout::OnConnected()
{
    // With inputs 0 and 2 and output 1 available, the requests are {4, 0}, {2, 0}, {2, 2}, {3, 1},
    // in that order.
    RequestNames(m_pConnection, 4, 0);
    for (auto& input : m_inputs)
        input->OnConnected();
    for (auto& output : m_outputs)
        output->OnConnected();
}

void CAppcCoreInout::Reset()
{
    for (auto& input : m_inputs)
        input->Reset();
    for (auto& output : m_outputs)
        output->Reset();
}

// Every input is written, so a clear bit also withdraws one that an earlier mask had made
// available.
void CAppcCoreInout::SetInputAvailableMask(DWORD mask)
{
    for (int i = 0; i < kInputCount; ++i)
        m_inputs[i]->GetState()->SetAvailable(Bit(mask, i));
}

void CAppcCoreInout::SetOutputAvailableMask(DWORD mask)
{
    for (int i = 0; i < kOutputCount; ++i)
        m_outputs[i]->GetState()->SetAvailable(Bit(mask, i));
}

void CAppcCoreInout::SetInputActiveMask(DWORD mask)
{
    // The second bound protects the shift in Bit should the input count ever grow past the mask's
    // width.
    for (int i = 0; i < kInputCount && i < 32; ++i)
        m_inputs[i]->GetState()->SetActive(Bit(mask, i));
}

void CAppcCoreInout::SetOutputStateMask(DWORD mask)
{
    for (int i = 0; i < kOutputCount; ++i)
        m_outputs[i]->GetState()->SetState(Bit(mask, i));
}
