#pragma once
// The inputs and outputs node ("inout") of a connection: 32 input nodes
// ("input000".."input031") and 32 output nodes (all named "output", so they
// share one settings path; their numbered text is a separate label).
// The nodes' models and requests are added with the input and output code;
// here they hold their place in the tree.

#include "client/core/AppObject.h"

#include <array>
#include <memory>

class CAppcCoreConnection;

class CAppcCoreInput : public CAppNode {
public:
    CAppcCoreInput(int number, IAppObject* inout, CAppcCoreConnection* connection, CAppEnvironment* environment);
    int GetInputNumber() const { return m_number; }
    CAppcCoreConnection* GetConnection() const { return m_pConnection; }

private:
    int m_number;
    CAppcCoreConnection* m_pConnection;
};

class CAppcCoreOutput : public CAppNode {
public:
    CAppcCoreOutput(int number, IAppObject* inout, CAppcCoreConnection* connection, CAppEnvironment* environment);
    int GetOutputNumber() const { return m_number; }
    // "output%03d": the label that tells the outputs apart.
    const std::u16string& GetLabel() const { return m_label; }
    CAppcCoreConnection* GetConnection() const { return m_pConnection; }

private:
    int m_number;
    std::u16string m_label;
    CAppcCoreConnection* m_pConnection;
};

class CAppcCoreInout : public CAppNode {
public:
    static constexpr int kInputCount = 32;
    static constexpr int kOutputCount = 32;

    CAppcCoreInout(IAppObject* state, CAppcCoreConnection* connection, CAppEnvironment* environment);
    ~CAppcCoreInout() override;

    int GetInputCount() const { return kInputCount; }
    int GetOutputCount() const { return kOutputCount; }
    // Null for an index outside 0..31.
    CAppcCoreInput* GetInput(int index);
    CAppcCoreOutput* GetOutput(int index);

private:
    std::array<std::unique_ptr<CAppcCoreInput>, kInputCount> m_inputs;
    std::array<std::unique_ptr<CAppcCoreOutput>, kOutputCount> m_outputs;
};
