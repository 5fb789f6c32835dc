#pragma once
// SIGTERM and SIGINT end a program the way its own "close" does: the windows
// are closed (so their close path runs: the user's state, the login's exit
// time) and the event loop ends with 128 + the signal's number.
//
// The database client library puts handlers of its own on these signals at
// its first call (they drop every connection and leave the program open):
// install these after db::startClient(); the last installation wins.

namespace os {

// While the program starts (no event loop yet, nothing of the user to keep):
// a signal ends the process at once with 128 + the signal.
void exitOnTermination();

// Once the program runs its event loop: a signal closes every window and
// ends the loops. Needs the application object; may be called again.
void closeOnTermination();

// `code`, or 128 + the signal when one has asked the program to end.
int exitCode(int code);

}  // namespace os
