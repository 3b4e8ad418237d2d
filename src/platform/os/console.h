// The console or terminal of standard input: whether there is one, and typing on it unseen.
#pragma once

namespace os {

// Standard output and standard error written as the bytes given: on Windows the C runtime would
// otherwise turn every LF into CR LF. Call first thing; on POSIX there is nothing to change.
void writeStandardStreamsAsBytes();

// True when standard input is a terminal (a console on Windows) rather than a pipe or a file.
bool inputIsTerminal();

// Typed characters are not shown on the terminal of standard input for as long as it lives; they
// are shown again when it ends and also when the program is ended meanwhile (Ctrl-C, Ctrl-\, a
// termination signal or console event), so the shell that comes back echoes. Without a terminal
// it does nothing.
class EchoOff {
public:
    EchoOff();
    ~EchoOff();
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    bool m_active = false;
};

} // namespace os
