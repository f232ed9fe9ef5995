#pragma once

namespace platform {

// Holds back SIGINT, SIGTERM and SIGHUP from this thread and the threads
// it starts later, so that one thread can wait for them; and ignores
// SIGPIPE, so that a closed output (a dropped session) fails a write
// instead of ending the process before its files are written.
void HoldStopSignals();
// Waits for SIGINT, SIGTERM or SIGHUP (held back before); gives its number.
int WaitForStopSignal();
// Sends this process SIGTERM, for a waiting thread to end.
void SendStopSignal();

} // namespace platform
