// Echo through the console's input mode; a console control handler puts it back when Ctrl-C,
// Ctrl-Break or the console's closing ends the program at the prompt.
#include "console.h"

#include "win32.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace os {

namespace {

DWORD g_savedMode = 0;
volatile LONG g_echoIsOff = 0;

BOOL WINAPI restoreEcho(DWORD) {
    if (InterlockedCompareExchange(&g_echoIsOff, 0, 0))
        SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), g_savedMode);
    return FALSE; // the next handler, and in the end the default: the program ends
}

} // namespace

void writeStandardStreamsAsBytes() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool inputIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

EchoOff::EchoOff() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    m_active = GetConsoleMode(input, &g_savedMode) != 0;
    if (!m_active)
        return;
    SetConsoleCtrlHandler(restoreEcho, TRUE);
    InterlockedExchange(&g_echoIsOff, 1);
    SetConsoleMode(input, g_savedMode & ~DWORD(ENABLE_ECHO_INPUT));
}

EchoOff::~EchoOff() {
    if (!m_active)
        return;
    SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), g_savedMode);
    InterlockedExchange(&g_echoIsOff, 0);
    SetConsoleCtrlHandler(restoreEcho, FALSE);
}

} // namespace os
