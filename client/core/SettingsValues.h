#pragma once
// Readers of the registry values that the per-set settings of cameras and
// inputs share: values written by older installations may have another type
// or length than the ones this client writes, so each reader says what it
// accepts. A value that is missing or not accepted leaves the field as it was.

#include "framework/RegStorage.h"

#include <string>

// The first four bytes of a value of any type (at least four bytes long).
bool ReadFirstFourBytes(CRegStorage& store, const char* name, int& out);
// A flag reduced to 0 or 1.
void ReadFlag(CRegStorage& store, const char* name, BOOL& field);
// A text, from a REG_SZ value only.
void ReadPath(CRegStorage& store, const char* name, std::string& field);
