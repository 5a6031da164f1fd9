// The framework log and its error texts.
#include "u_error.h"

#include "win32/win32.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// Checks the framework log: the text for each error code, the silence of a log that was not
// opened, and the lines, message box and window close of an open one. Message boxes go to a sink,
// so no test waits for a click. The order of calls matters in the last test, where the log is
// opened, given a window, written to and finally closed by a fatal entry without a window.
TEST(Protokoll, ErrorTextTable) {
    // Umlauts are single Latin-1 bytes. Some literals are split after the escape because a hex
    // escape swallows following hex digits: "\xFC" directly before "fen" would take in the f and
    // the e. The last three rows share the general text.
    const std::pair<std::uint32_t, const char*> rows[] = {
        {0x8007000Eu, "Nicht genug Speicher."},
        {0x82000001u, "Kann Direct3D nicht starten. Auf korrekt installierte DirectX Version pr\xFC" "fen."},
        {0x82000003u, "Keine kompatiblen Devices gefunden."},
        {0x82000006u, "Das Programm erfordert spezielle Features, die die Grafikkarte nicht unterst\xFC" "tzt."},
        {0x82000009u, "Das Programm erfordert spezielle Features, die unter den aktuellen Desktopeinstellungen "
                      "nicht zur Verf\xFC" "gung stehen."},
        {0x8200000Au, "NONZEROREFCOUNT"},
        {0x8200000Cu, "Das Direct3D Device konnte nicht vergr\xF6\xDF" "ert/verkleinert werden."},
        {0x8200000Du, "Es wird der Referenztreiber benutzt, der allerdings nichts rendern kann."},
        {0x82000002u, "Allgemeiner Programmfehler"},
        {0u, "Allgemeiner Programmfehler"},
        {0x80004005u, "Allgemeiner Programmfehler"},
    };
    // The codes have their top bit set, so they are kept unsigned and cast to the signed HRESULT
    // only here.
    for (const auto& [code, text] : rows)
        EXPECT_EQ(TProtokoll::ErrorText(static_cast<HRESULT>(code)), text) << std::hex << code;
}

TEST(Protokoll, ClosedLogWritesNothingAndShowsNoBox) {
    win32::ResetForTests();
    int boxes = 0;
    // The comma expression counts the call and then answers IDOK, as if the user had confirmed the
    // box.
    win32::SetMessageBoxSink([&](const std::string&, const std::string&, UINT) { return ++boxes, IDOK; });
    testing_support::TempDir dir;
    TProtokoll log;
    log.Write("x", 1);
    // The code comes back unchanged even from a closed log, so a caller can log and return it in
    // one statement.
    EXPECT_EQ(log.LogError(QDERR_RESIZEFAILED, 0), QDERR_RESIZEFAILED);
    EXPECT_EQ(boxes, 0);
    EXPECT_FALSE(log.Opened());
    win32::ResetForTests();
}

LRESULT CountClose(HWND, UINT msg, WPARAM, LPARAM);
// At file scope because a window procedure is a plain function and cannot capture a local counter.
int closes = 0;
// Answers each message itself and calls no default procedure, so WM_CLOSE is counted but does not
// destroy the window.
LRESULT CountClose(HWND, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_CLOSE)
        ++closes;
    return 0;
}

TEST(Protokoll, OpenLogLinesAndTheFatalBox) {
    win32::ResetForTests();
    win32::SetOffscreenWindows(true);
    std::string caption, text;
    // The sink receives the text first and the caption second.
    win32::SetMessageBoxSink([&](const std::string& t, const std::string& c, UINT) {
        text = t;
        caption = c;
        return IDOK;
    });
    WNDCLASSA wc;
    wc.lpfnWndProc = CountClose;
    wc.lpszClassName = "LogTest";
    RegisterClassA(&wc);
    HWND h = CreateWindowA("LogTest", "", 0, 0, 0, 10, 10, nullptr, 0, nullptr, nullptr);
    testing_support::TempDir dir;
    TProtokoll log;
    ASSERT_TRUE(log.Open(dir.Host("log.html")));
    log.SetWindow(h);
    // Level 1 writes a plain line and level 2 a blue one marked (!). Empty text writes a bare line
    // break without a time. Level 0 is fatal: a red line, the message box and a close for the
    // window.
    log.Write("plain", 1);
    log.Write("careful", 2);
    log.Write("", 1);
    EXPECT_EQ(log.LogError(QDERR_NOCOMPATIBLEDEVICES, 0), QDERR_NOCOMPATIBLEDEVICES);
    // Read while the log is still open, so each entry must have reached the file by the time its
    // call returns.
    const std::string out = dir.Read("log.html");
    // Only the digits of the time are left open. regex_match has to cover the whole file, so an
    // extra or missing line fails too.
    const std::regex expected(
        "\\d\\d:\\d\\d:\\d\\d plain\r\n"
        "\\d\\d:\\d\\d:\\d\\d <font color=blue><b>\\(!\\) careful</b></font>\r\n"
        "\r\n"
        "\\d\\d:\\d\\d:\\d\\d <font color=red>ERROR \\(HALT\\): Keine kompatiblen Devices gefunden\\.</font>\r\n");
    EXPECT_TRUE(std::regex_match(out, expected)) << out;
    EXPECT_EQ(caption, "Fataler Fehler");
    EXPECT_EQ(text, "Es ist ein schwerwiegender Fehler aufgetreten, weshalb die Anwendung nun beendet werden muss."
                    "\r\n\r\nDie Protokolldatei sollte weitere Informationen liefern.");
    // The test runs no message loop, so the close must have reached the window procedure before
    // LogError returned.
    EXPECT_EQ(closes, 1);
    // Without a window the fatal error closes the log.
    log.SetWindow(nullptr);
    // Level 0 passed to Write is as fatal as LogError with level 0.
    log.Write("again", 0);
    EXPECT_FALSE(log.Opened());
    win32::ResetForTests();
}

} // namespace
