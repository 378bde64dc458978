// A second program for the storage tests, run as another local user: reads
// the address book and the event receiver's settings where the storage mode
// puts them, as the client does, and prints what it found.
//   SettingsReader MODE SERVER_PASSWORD RECEIVER_PASSWORD
// prints "servers N", then "name|login|password-ok" per server, then
// "receiver enabled|port|password-ok". Passwords are checked, never printed.
#include "client/core/AddressBook1.h"
#include "client/core/EventReceiverSettings.h"
#include "framework/Md5.h"
#include "framework/RegStorage.h"
#include "framework/SettingsRoot.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: SettingsReader MODE SERVER_PASSWORD RECEIVER_PASSWORD\n");
        return 64;
    }
    // The storage mode is the user's own choice, in his own hive.
    CRegStorage(HKEY_CURRENT_USER, kClientSettingsKey, std::string()).WriteDword("settings_key", std::atoi(argv[1]));
    SelectSettingsRoot(1);
    CAddressBook1 book;
    book.Load();
    std::printf("servers %d\n", book.GetCount());
    const std::string serverDigest = Md5HexA(argv[2]);
    for (int i = 0; i < book.GetCount(); ++i) {
        const CAddress1& server = book.GetAt(i);
        std::printf("%s|%s|%d\n", server.m_name.c_str(), server.m_login.c_str(),
                    PasswordMd5Hex(server.m_password) == serverDigest ? 1 : 0);
    }
    CEventReceiverSettings receiver;
    receiver.Load("appc\\core\\network\\network_events");
    std::printf("receiver %d|%u|%d\n", receiver.GetEnabled() ? 1 : 0, receiver.GetPort(),
                receiver.PasswordMatches(argv[3]) ? 1 : 0);
    return 0;
}
