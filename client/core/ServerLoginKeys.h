#pragma once
// The passwords of address-book servers that log in with the credential
// login, which carries the password itself, kept for the next sessions.
//
// The book keeps only the digest of a server's password (Md5.h), which the
// challenge login needs; a server that answers the empty login with the
// credential request needs the password as typed, which the digest cannot
// give back. So a password typed in the dialogs (or found as typed in an old
// book) is also kept here, per entry id, out of both hives: in
// "<folder of HKEY_CURRENT_USER>/logins/servers", 0600 in a 0700 folder, each
// password XORed with a key stream made from a random per-file key
// ("servers.key", 0600) and a random per-entry nonce.
//
// What the scrambling protects against: casual reading of the file, greps of
// the disk and backups for a password, a copy of one file without the other.
// Not against a local attacker with the user's rights, who can read both
// files, as the program does. Nothing here is logged.
//
// File: one line per entry, "<id text>\t<nonce hex>\t<scrambled hex>". A file
// that does not read is moved aside (SafeFile.h) and started afresh.
//
// Thread-safe (one lock around each read-modify-write in this process).

#include "client/core/Address1.h"

#include <string>
#include <vector>

// Records the passwords of the book's entries that hold one as typed. With
// `prune`, entries whose password was cleared or that left the book are
// removed (the book was saved as the user edited it).
void KeepServerLoginPasswords(const std::vector<CAddress1>& book, bool prune);

// The password the credential login sends for an entry: the kept one when the
// entry holds the digest of exactly that password, else the entry's own.
std::string ServerLoginPassword(const CAddress1& record);

// The store's file and folder (tests).
std::string ServerLoginKeysPath();
