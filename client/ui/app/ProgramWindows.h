#pragma once
// The program's windows behind the main dialog's commands: the settings
// guard with the program's password dialogs, the connect dialog (a
// connection group and its servers), and the modal dialogs of the
// settings, address book, connection list, event receiver, reachability
// list, layout manager, about box, microphone, input reactions and the
// input and output buttons. The program plugs them in when it makes its
// main dialog; a dialog made without them (tests) offers those commands
// grayed.
//
// GUI thread only.

class CAppc;
class CZemora_CDlg;

void PlugProgramWindows(CZemora_CDlg& dialog, CAppc* root);
