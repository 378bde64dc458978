#include "client/core/AppcCoreInout.h"

CAppcCoreInput::CAppcCoreInput(int number, IAppObject* inout, CAppcCoreConnection* connection,
                               CAppEnvironment* environment)
    : CAppNode(inout, environment, NumberedNodeName("input", number)), m_number(number), m_pConnection(connection)
{
}

CAppcCoreOutput::CAppcCoreOutput(int number, IAppObject* inout, CAppcCoreConnection* connection,
                                 CAppEnvironment* environment)
    : CAppNode(inout, environment, u"output"), m_number(number), m_label(NumberedNodeName("output", number)),
      m_pConnection(connection)
{
}

CAppcCoreInout::CAppcCoreInout(IAppObject* state, CAppcCoreConnection* connection, CAppEnvironment* environment)
    : CAppNode(state, environment, u"inout")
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

CAppcCoreInout::~CAppcCoreInout() { m_children.Clear(); }

CAppcCoreInput* CAppcCoreInout::GetInput(int index)
{
    return index < 0 || index >= kInputCount ? nullptr : m_inputs[index].get();
}

CAppcCoreOutput* CAppcCoreInout::GetOutput(int index)
{
    return index < 0 || index >= kOutputCount ? nullptr : m_outputs[index].get();
}
