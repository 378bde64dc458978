/*
 * Binds each member to a key, its limits and a help text in a single Exchange routine, which
 * serves loading and saving alike: the store passed in decides the direction. The defaults all lie
 * within their limits, so saving an untouched object clamps nothing.
 */
#pragma once
// A settings object that exchanges one value of every kind, for the tests of
// the text store and the registry store.

#include "framework/BaseObject.h"

#include <string>
#include <vector>

class CSampleSettings : public CBaseObject {
public:
    std::string GetName() const override { return m_name; }
    std::string GetDescription() const override { return "Sample settings."; }
    void Exchange(CStorage& store) override
    {
        // The name selects the group that the values below belong to, so it is set before the
        // first exchange.
        store.SetName(GetName());
        store.ExchangeDword("dword", m_dword, 1, 10, "a dword");
        store.ExchangeWord("word", m_word, 5, 9, "a word");
        store.ExchangeLong("long", m_long, -50, 50, "a long");
        store.ExchangeInt("int", m_int, 0, 100, "an int");
        store.ExchangeUInt("uint", m_uint, 5, 9, "an unsigned");
        store.ExchangeDouble("double", m_double, -1.5, 2.5, "a double");
        store.ExchangeBool("flag", m_flag, "a flag");
        store.ExchangeString("text", m_text, 1, 8, "a text");
        store.ExchangeString("note", m_note, 0, 8, "an optional text");
        store.ExchangeBitMask("mask8", m_mask8, 8, "eight bits");
        store.ExchangeBitMask("mask32", m_mask32, 32, "all bits");
        store.ExchangeList("list", m_list, 4, "a list");
        store.ExchangeBinary("blob", m_blob, "a blob");
        store.ExchangeBinaryChecked("sealed", m_sealed, "a sealed blob");
        store.ExchangeIntArray("array", m_array, 3, -10, 10, "three ints");
    }

    // Tests change this to move the same values to another group.
    std::string m_name = "sample";
    DWORD m_dword = 3;
    WORD m_word = 6;
    LONG m_long = -7;
    int m_int = 42;
    unsigned m_uint = 7;
    double m_double = 0.5;
    BOOL m_flag = FALSE;
    std::string m_text = "abc";
    std::string m_note = "n";
    DWORD m_mask8 = 0x05;
    // Bits 0 and 31, the two ends of a 32-bit mask.
    DWORD m_mask32 = 0x80000001u;
    std::vector<DWORD> m_list{1, 2, 3};
    std::vector<BYTE> m_blob{0x00, 0x0A, 0xFF};
    std::vector<BYTE> m_sealed{9, 8, 7};
    // The length must match the count of 3 that Exchange passes.
    int m_array[3] = {1, -2, 3};
};
