#pragma once

namespace platform {

// Holds back SIGINT and SIGTERM from this thread and the threads it starts
// later, so that one thread can wait for them.
void HoldStopSignals();
// Waits for SIGINT or SIGTERM (held back before); gives its number.
int WaitForStopSignal();
// Sends this process SIGTERM, for a waiting thread to end.
void SendStopSignal();

} // namespace platform
